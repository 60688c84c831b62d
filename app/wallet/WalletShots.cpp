// The screenshots of the wallet: the coin shop in Brazil and abroad, the pay
// sheet, the Pix page, the card form, the boleto page, the wallet, a
// statement and the platform's withdrawal, with the stand-in's demo data.
#include "App.h"
#include "core/Api.h"
#include "core/Session.h"
#include "Shots.h"
#include "ui/Navigator.h"
#include "wallet/BoletoPayment.h"
#include "wallet/BuyCoins.h"
#include "wallet/CardPayment.h"
#include "wallet/PaySheet.h"
#include "wallet/PixPayment.h"
#include "wallet/Statement.h"
#include "wallet/Wallet.h"
#include "wallet/Withdraw.h"

#include <QJsonArray>
#include <QPointer>

namespace tamvo::app {

namespace {

// Returns the page so that a shot can go on to wait for it. Without a navigator the page is not
// pushed and nobody owns it, which is why the shots test App::navigator() before they build one.
template <typename T> T *pushWalletShot(T *page)
{
    if (Navigator *nav = App::navigator())
        nav->push(page);
    return page;
}

// The locale is set before the shop is built, so that the page finds it from its first request on.
// Returns null without a navigator or a demo sign-in, and a caller that goes on to use the shop
// has to test for that.
BuyCoins *walletShotShop(const QString &locale)
{
    BuyCoins::setSystemLocale([locale] { return locale; });
    if (!App::navigator() || !shots::signInDemo())
        return nullptr;
    auto *shop = pushWalletShot(new BuyCoins);
    // Waits for the offer, as the shop has no packages to show before it.
    shots::settle([shop] { return shop->offer().has_value(); }, 8000);
    return shop;
}

// A purchase made through the API, for the payment pages.
QJsonObject walletShotPurchase(const QJsonObject &body)
{
    QJsonObject out;
    bool done = false;
    Api::post(QStringLiteral("/wallet/purchase/site"), body)->then(Session::instance(), [&](const ApiResult &r) {
        out = r.value().toObject();
        done = true;
    });
    shots::settle([&] { return done; }, 8000);
    return out;
}

} // namespace

TAMVO_SHOT("wallet-shop")
{
    walletShotShop(QStringLiteral("pt_BR"));
}

TAMVO_SHOT("wallet-shop-abroad")
{
    walletShotShop(QStringLiteral("en_US"));
}

TAMVO_SHOT("wallet-paysheet")
{
    if (BuyCoins *shop = walletShotShop(QStringLiteral("pt_BR"))) {
        // Index 2 is the third package of the offer.
        shop->choose(shop->offer()->value(QStringLiteral("rows")).toArray().at(2).toObject());
        // The condition never holds, so this is a plain wait of up to 400 ms that gives the sheet
        // time to appear. The other shots use the same form for short waits.
        shots::settle([] { return false; }, 400);
    }
}

// The purchase is made first, since the Pix page shows an existing purchase and does not create
// one from a package.
TAMVO_SHOT("wallet-pix")
{
    if (!App::navigator() || !shots::signInDemo())
        return;
    pushWalletShot(new PixPayment(walletShotPurchase({{QStringLiteral("CreditPackageId"), 2}, {QStringLiteral("method"), QStringLiteral("PIX")}})));
    shots::settle([] { return false; }, 300);
}

TAMVO_SHOT("wallet-card")
{
    if (!App::navigator() || !shots::signInDemo())
        return;
    // Unlike the Pix and boleto pages, this one receives the package to buy and no finished
    // purchase, so no request is made beforehand.
    auto *page = pushWalletShot(new CardPayment({{QStringLiteral("CreditPackageId"), 2}}, 350, 2241));
    shots::settle([page] { return page->isLoaded(); }, 8000);
    // The selection is cleared only after the page has loaded, and the short wait lets the change
    // be drawn.
    page->select(std::nullopt);
    shots::settle([] { return false; }, 200);
}

TAMVO_SHOT("wallet-boleto")
{
    if (!App::navigator() || !shots::signInDemo())
        return;
    // A boleto purchase carries the payer's name and cpf in its body, which the Pix request above
    // does without.
    pushWalletShot(new BoletoPayment(walletShotPurchase(
        {{QStringLiteral("CreditPackageId"), 3},
         {QStringLiteral("method"), QStringLiteral("BOLETO")},
         {QStringLiteral("payer"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Ana Souza")},
                                               {QStringLiteral("cpf"), QStringLiteral("52998224725")}}}})));
    shots::settle([] { return false; }, 300);
}

TAMVO_SHOT("wallet-home")
{
    // Chooses the demo account, so it has to be set before signInDemo() is called.
    qputenv("TAMVO_SHOT_LOGIN", "luna@tamvo.test");
    if (!App::navigator() || !shots::signInDemo())
        return;
    auto *page = pushWalletShot(new Wallet);
    // A balance that is present is enough here, even if its amounts are zero.
    shots::settle([page] { return page->balance().has_value(); }, 8000);
}

TAMVO_SHOT("wallet-statement")
{
    if (!App::navigator() || !shots::signInDemo())
        return;
    auto *page = pushWalletShot(new Statement(QStringLiteral("Extrato das moedas"), QStringLiteral("/wallet/statement"),
                                              QStringLiteral("COIN"), true));
    // Waits for the first row, so an account with an empty statement would use up the whole time
    // limit.
    shots::settle([page] { return !page->rows().isEmpty(); }, 8000);
}

TAMVO_SHOT("wallet-withdraw-platform")
{
    qputenv("TAMVO_SHOT_LOGIN", "admin@tamvo.test");
    if (!App::navigator() || !shots::signInDemo())
        return;
    auto *page = pushWalletShot(new Withdraw(QStringLiteral("PLATFORM"), QString(), QStringLiteral("Saque da plataforma")));
    // Waits for an amount above zero, not just for an answer; the shot therefore needs an account
    // whose platform balance is positive.
    shots::settle([page] { return page->balance() > 0; }, 8000);
}

} // namespace tamvo::app

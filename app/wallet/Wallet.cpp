/*
 * Builds two pages from JSON the service returns: the balance with its actions, and the list of
 * purchases. Each page keeps the last data in a member and rebuilds its whole content from it in
 * redraw(), first with a spinner and again when the request answers. Buying, withdrawing and
 * converting do not adjust the balance locally; they end in load(), which fetches it anew. The
 * purchases list is fetched once, and a purchase paid from it is marked in memory instead.
 * Callbacks hold a QPointer because a page can close before its answer comes.
 */
#include "wallet/Wallet.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/BoletoPayment.h"
#include "wallet/BuyCoins.h"
#include "wallet/PixPayment.h"
#include "wallet/Statement.h"
#include "wallet/StorePurchase.h"
#include "wallet/Withdraw.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

// redraw() runs while m_balance is still empty and so puts up the spinner; load() replaces it once
// the balance arrives. A successful store event fetches the balance again, a failed one leaves the
// page as it is.
Wallet::Wallet(QWidget *parent) : WalletPage(t(QStringLiteral("Carteira")), parent)
{
    setObjectName(QStringLiteral("wallet"));
    StorePurchase::instance()->init();
    connect(StorePurchase::instance(), &StorePurchase::event, this, [this](bool success, const QString &) {
        if (success)
            load();
    });
    // The desktop's pull to refresh.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &Wallet::load);
    redraw();
    load();
}

// The division drops the remainder: 1000 centavos at 7 a coin give 142 coins, and 6 centavos are
// not converted.
qint64 Wallet::convertibleCoins(qint64 earningCentavos, qint64 coinPriceCentavos)
{
    if (coinPriceCentavos <= 0 || earningCentavos <= 0)
        return 0;
    return earningCentavos / coinPriceCentavos;
}

// A failed request changes nothing: the former balance, or the spinner if there was none, stays on
// screen and loaded is not emitted. It can be called repeatedly, since each success replaces
// m_balance as a whole.
void Wallet::load()
{
    QPointer<Wallet> self(this);
    Message::guard(this, Api::get(QStringLiteral("/wallet")), [self](bool ok, const QJsonValue &v) {
        if (!self || !ok)
            return;
        // toObject() turns a reply that is not an object into an empty one, so after any
        // successful request m_balance counts as present and the spinner is gone.
        self->m_balance = v.toObject();
        self->redraw();
        emit self->loaded();
    });
}

// The result of the shop page is ignored: the balance is fetched again however the page closes.
void Wallet::buy()
{
    QPointer<Wallet> self(this);
    openWalletPage(this, new BuyCoins, [self](const QVariant &) {
        if (self)
            self->load();
    });
}

// Works from the balance already on the page, so it does nothing before the first load. The
// figures in the question are computed here, but the request only says to convert everything, and
// the final message shows the number of coins the service returned. The two can differ if the
// earnings changed in between. With 1000 centavos, a price of 7 and a bonus of 10 percent, the
// question offers 994 centavos for 156 coins.
void Wallet::convert()
{
    if (!m_balance)
        return;
    const qint64 earnings = Json::amount(m_balance->value(QStringLiteral("earningCentavos")), 0);
    const qint64 price = Json::amount(m_balance->value(QStringLiteral("coinPriceCentavos")), 7);
    const QJsonValue b = m_balance->value(QStringLiteral("convertBonusPercent"));
    // The percentage may come as a number or as numeric text; a missing value or text that is no
    // number counts as no bonus.
    const double bonusPercent = b.isDouble() ? b.toDouble() : b.isString() ? b.toString().toDouble() : 0;
    const qint64 coins = convertibleCoins(earnings, price);
    // Earnings below the price of one coin end here, without a question.
    if (coins <= 0)
        return;
    // The bonus is rounded down to whole coins: 10 percent of 142 is 14.2, which gives 14.
    const qint64 bonus = qint64(std::floor(double(coins) * bonusPercent / 100.0));
    QPointer<Wallet> self(this);
    Message::confirm(this, t(QStringLiteral("Trocar por moedas")),
                     t(QStringLiteral("Trocar {0} dos seus ganhos por {1} moedas?"),
                       {Format::money(price * coins), Format::coins(double(coins + bonus))}),
                     t(QStringLiteral("Trocar por moedas")), [self](bool yes) {
                         // The page can be gone by the time the question is answered, and again
                         // when the request is; both callbacks test for it.
                         if (!yes || !self)
                             return;
                         Message::guard(self, Api::post(QStringLiteral("/wallet/convert"), {{QStringLiteral("all"), true}}),
                                        [self](bool ok, const QJsonValue &v) {
                                            if (!ok || !self)
                                                return;
                                            Message::show(self, t(QStringLiteral("{0} moedas entraram na sua carteira."),
                                                                  {Format::coins(v.toObject().value(QStringLiteral("converted")))}));
                                            // The reload brings the new coins and the earnings
                                            // left over, which are not worked out here.
                                            self->load();
                                        });
                     });
}

// Wraps the icon, label and chevron in a tappable panel that the caller must place in a layout.
// The name becomes the panel's object name and, with "Label" added, that of its text, so it has to
// differ between links.
QWidget *Wallet::link(const QString &name, char16_t icon, const QString &label, Action tap)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Tokens::spaceMd);
    h->addWidget(new IconView(icon, 22, ColorRole::orange));
    h->addWidget(walletText(name + QStringLiteral("Label"), label, AppTheme::body(Tokens::textMd, QFont::Bold)), 1);
    h->addWidget(new IconView(WalletIcons::chevron, 22, ColorRole::muted));
    auto *panel = new Panel(row);
    panel->setObjectName(name);
    panel->setTapAction(std::move(tap));
    return panel;
}

// Rebuilds everything from m_balance and hands it to setContent(), which disposes of the previous
// widgets. No pointer to a widget built here may be kept beyond the next call.
void Wallet::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("walletContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    if (!m_balance) {
        col->addSpacing(200);
        col->addWidget(new Spinner(28), 0, Qt::AlignHCenter);
        col->addStretch(1);
        setContent(content);
        return;
    }
    const QJsonObject &b = *m_balance;
    const qint64 earnings = Json::amount(b.value(QStringLiteral("earningCentavos")), 0);
    const qint64 price = Json::amount(b.value(QStringLiteral("coinPriceCentavos")), 7);
    // Only a JSON true allows withdrawal; the number 1, the text "true" or a missing key do not.
    const bool canWithdraw = b.value(QStringLiteral("canWithdraw")) == QJsonValue(true);
    // Somebody who can withdraw sees the earnings card even at zero; others see it only once they
    // have earned something. The link to the earnings statement further down follows the same
    // flag, so card and link appear together.
    const bool earningsShown = canWithdraw || earnings > 0;

    auto *coinBox = new QWidget;
    auto *cc = new QVBoxLayout(coinBox);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->addWidget(walletText(QStringLiteral("walletCoinsLabel"), t(QStringLiteral("Minhas moedas")),
                             AppTheme::body(Tokens::textMd, QFont::DemiBold), ColorRole::muted));
    auto *coinRow = new QHBoxLayout;
    coinRow->addWidget(new IconView(WalletIcons::coin, 30, ColorRole::orange));
    auto *coins = walletText(QStringLiteral("walletCoins"), Format::coins(b.value(QStringLiteral("coins"))), AppTheme::display(32));
    coins->setMaxLines(1);
    coinRow->addWidget(coins, 1);
    cc->addLayout(coinRow);
    auto *buyButton = new GradientButton(t(QStringLiteral("Comprar moedas")), [this] { buy(); });
    buyButton->setObjectName(QStringLiteral("walletBuy"));
    buyButton->setIconGlyph(WalletIcons::add);
    buyButton->setExpand(true);
    cc->addWidget(buyButton);
    auto *coinCard = new Panel(coinBox);
    coinCard->setObjectName(QStringLiteral("walletCoinCard"));
    coinCard->setGradient(TamvoGradient{{{0, QColor(255, 45, 61, 46)}, {1, QColor(255, 154, 74, 46)}}});
    col->addWidget(coinCard);

    if (earningsShown) {
        auto *earnBox = new QWidget;
        auto *ec = new QVBoxLayout(earnBox);
        ec->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        row->addWidget(new IconView(WalletIcons::savings, 26, ColorRole::green));
        auto *texts = new QVBoxLayout;
        texts->addWidget(walletText(QStringLiteral("walletEarnLabel"), t(QStringLiteral("Meus ganhos")), AppTheme::body(Tokens::textMd),
                                    ColorRole::muted));
        texts->addWidget(walletText(QStringLiteral("walletEarnings"), Format::money(earnings), AppTheme::display(20)));
        row->addLayout(texts, 1);
        if (canWithdraw) {
            auto *withdraw = new GhostButton(t(QStringLiteral("Sacar")), [this] {
                // The balance is fetched again when the withdrawal page closes, whatever its
                // result.
                QPointer<Wallet> self(this);
                openWalletPage(this, new Withdraw(QStringLiteral("USER"), QString(), t(QStringLiteral("Sacar meus ganhos"))),
                               [self](const QVariant &) {
                                   if (self)
                                       self->load();
                               });
            });
            withdraw->setObjectName(QStringLiteral("walletWithdraw"));
            row->addWidget(withdraw);
        }
        ec->addLayout(row);
        // Without the right to withdraw, the card says why there is no button and points to the
        // conversion instead.
        if (!canWithdraw)
            ec->addWidget(walletText(QStringLiteral("walletOnlyStreamers"),
                                     t(QStringLiteral("Só streamers sacam. Troque seus ganhos por moedas para enviar presentes.")),
                                     AppTheme::body(Tokens::textSm), ColorRole::muted));
        // A coin price of 0 or less offers no conversion (nothing divides by it).
        if (price > 0 && earnings >= price) {
            // The condition is the same as convertibleCoins() giving at least 1, so the button is
            // not offered where convert() would return at once for the balance shown. With a price
            // of 7, earnings of 6 hide it and 7 show it.
            auto *conv = new GhostButton(t(QStringLiteral("Trocar por moedas")), [this] { convert(); });
            conv->setObjectName(QStringLiteral("walletConvert"));
            conv->setIconGlyph(WalletIcons::exchange);
            ec->addWidget(conv, 0, Qt::AlignLeft);
        }
        auto *earnCard = new Panel(earnBox);
        earnCard->setObjectName(QStringLiteral("walletEarnCard"));
        col->addWidget(earnCard);
    }

    col->addWidget(new SectionTitle(t(QStringLiteral("Extratos"))));
    col->addWidget(link(QStringLiteral("linkCoins"), WalletIcons::coin, t(QStringLiteral("Extrato das moedas")), [this] {
        openWalletPage(this, new Statement(t(QStringLiteral("Extrato das moedas")), QStringLiteral("/wallet/statement"),
                                           QStringLiteral("COIN"), true));
    }));
    if (earningsShown)
        col->addWidget(link(QStringLiteral("linkEarnings"), WalletIcons::savings, t(QStringLiteral("Extrato dos ganhos")), [this] {
            openWalletPage(this, new Statement(t(QStringLiteral("Extrato dos ganhos")), QStringLiteral("/wallet/statement"),
                                               QStringLiteral("EARNING"), false));
        }));
    col->addWidget(link(QStringLiteral("linkPurchases"), WalletIcons::bag, t(QStringLiteral("Minhas compras")),
                        [this] { openWalletPage(this, new Purchases); }));
    col->addStretch(1);
    setContent(content);
}

// The only place that requests the list. Success and failure both end the loading state, redraw
// and emit loaded, unlike Wallet::load(), which signals success alone. After a failure the rows
// stay empty, so the page shows the same empty state as for a user without purchases.
Purchases::Purchases(QWidget *parent) : WalletPage(t(QStringLiteral("Minhas compras")), parent)
{
    setObjectName(QStringLiteral("purchases"));
    redraw();
    QPointer<Purchases> self(this);
    Message::guard(this, Api::get(QStringLiteral("/wallet/purchases")), [self](bool ok, const QJsonValue &v) {
        if (!self)
            return;
        self->m_loading = false;
        // Entries that are not objects are skipped, so the later code can read each row by key.
        if (ok)
            for (const QJsonValue &r : v.toObject().value(QStringLiteral("rows")).toArray())
                if (r.isObject())
                    self->m_rows.append(r.toObject());
        self->redraw();
        emit self->loaded();
    });
}

// The provider is looked at before the method, so a purchase with provider GOOGLE reads "Google"
// even if its method is CARD. When neither is recognised the text falls back to "Tamvo".
QString Purchases::paidWith(const QJsonObject &p)
{
    const QString provider = textOf(p.value(QStringLiteral("provider")));
    if (provider == QLatin1String("GOOGLE"))
        return QStringLiteral("Google");
    if (provider == QLatin1String("APPLE"))
        return QStringLiteral("Apple");
    const QString method = textOf(p.value(QStringLiteral("method")));
    if (method == QLatin1String("PIX"))
        return QStringLiteral("Pix");
    if (method == QLatin1String("CARD"))
        return t(QStringLiteral("Cartão"));
    if (method == QLatin1String("BOLETO"))
        return t(QStringLiteral("Boleto"));
    if (method == QLatin1String("GOOGLE_PAY"))
        return QStringLiteral("Google Pay");
    if (method == QLatin1String("APPLE_PAY"))
        return QStringLiteral("Apple Pay");
    if (method == QLatin1String("WALLET"))
        return t(QStringLiteral("Google Pay ou Apple Pay"));
    return QStringLiteral("Tamvo");
}

// A status without a translation is shown as the service sent it, so FAILED appears as "FAILED".
QString Purchases::statusLabel(const QString &status)
{
    if (status == QLatin1String("PENDING"))
        return t(QStringLiteral("Aguardando pagamento"));
    if (status == QLatin1String("PAID"))
        return t(QStringLiteral("Pago"));
    if (status == QLatin1String("REFUNDED"))
        return t(QStringLiteral("Reembolsado"));
    return status;
}

// An index outside the list, or a purchase that is not pending, is ignored, so a call from
// elsewhere than a row's tap does no harm to the list.
void Purchases::open(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The payment page gets this copy, so it does not depend on the row staying in the list.
    const QJsonObject copy = m_rows.at(index);
    if (textOf(copy.value(QStringLiteral("status"))) != QLatin1String("PENDING"))
        return;
    const QString method = textOf(copy.value(QStringLiteral("method")));
    QWidget *page = nullptr;
    // The page needs the code it has to show, so a boleto without a barcode or a Pix purchase
    // without its text opens nothing, nor does a pending purchase of another method.
    if (method == QLatin1String("BOLETO") && !textOf(copy.value(QStringLiteral("barcode"))).isEmpty())
        page = new BoletoPayment(copy);
    else if (method == QLatin1String("PIX") && !textOf(copy.value(QStringLiteral("pixCopiaECola"))).isEmpty())
        page = new PixPayment(copy);
    if (!page)
        return;
    QPointer<Purchases> self(this);
    const QString id = textOf(copy.value(QStringLiteral("id")));
    // A page closed without a result passes an empty QVariant, which toBool() reads as false, so
    // the row then stays pending. Only a true result marks it paid.
    openWalletPage(this, page, [self, id](const QVariant &result) {
        if (!self || !result.toBool())
            return;
        // The row is found by id, so the callback does not rely on the index it was opened with.
        // The change is made in memory only, without asking the service again.
        for (QJsonObject &row : self->m_rows)
            if (textOf(row.value(QStringLiteral("id"))) == id)
                row.insert(QStringLiteral("status"), QStringLiteral("PAID"));
        self->redraw();
    });
}

void Purchases::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("purchasesContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(10);
    // The stretch here and the one at the end centre the spinner. The loop over the rows is
    // skipped while loading, so spinner, empty state and rows exclude one another.
    if (m_loading) {
        col->addStretch(1);
        col->addWidget(new Spinner(28), 0, Qt::AlignCenter);
    } else if (m_rows.isEmpty()) {
        col->addWidget(new EmptyState(WalletIcons::bag, t(QStringLiteral("Nenhuma compra ainda"))));
    }
    for (int i = 0; i < m_rows.size() && !m_loading; ++i) {
        const QJsonObject &p = m_rows.at(i);
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        // A purchase without a coin amount is shown as credit in money. The test is for null or
        // missing, so an amount of 0 still reads as coins.
        const QJsonValue coins = p.value(QStringLiteral("coins"));
        left->addWidget(walletText(QStringLiteral("purchaseWhat"),
                                   coins.isNull() || coins.isUndefined()
                                       ? t(QStringLiteral("Crédito {0}"), {Format::money(p.value(QStringLiteral("creditCentavos")))})
                                       : WalletUi::coinsText(coins),
                                   AppTheme::body(Tokens::textMd, QFont::Bold)));
        left->addWidget(walletText(QStringLiteral("purchaseHow"),
                                   paidWith(p) + QStringLiteral(" · ") + Format::dateTime(p.value(QStringLiteral("createdAt"))),
                                   AppTheme::body(Tokens::textSm), ColorRole::muted));
        h->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        right->addWidget(walletText(QStringLiteral("purchasePrice"), Format::money(p.value(QStringLiteral("priceCentavos"))),
                                    AppTheme::body(Tokens::textMd, QFont::Bold), ColorRole::text, Qt::AlignRight));
        const QString status = textOf(p.value(QStringLiteral("status")));
        // Only PAID is green; pending, refunded and unrecognised statuses share yellow.
        right->addWidget(walletText(QStringLiteral("purchaseStatus"), statusLabel(status), AppTheme::body(Tokens::textSm, QFont::Bold),
                                    status == QLatin1String("PAID") ? ColorRole::green : ColorRole::yellow, Qt::AlignRight));
        h->addLayout(right);
        auto *panel = new Panel(row);
        panel->setObjectName(QStringLiteral("purchase_") + QString::number(i));
        // The captured index stays right because rows are added only before a redraw and are not
        // removed or reordered. A pending row whose method or code open() cannot use still takes
        // the tap, without effect.
        if (status == QLatin1String("PENDING"))
            panel->setTapAction([this, i] { open(i); });
        col->addWidget(panel);
    }
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app

/*
 * Builds the bottom sheet that asks how to pay for a coin package and reports the choice as a
 * string. ask creates the sheet and presents it; the constructor turns the offer into a column of
 * buttons, and a click closes the sheet with that button's method name, which travels through
 * present's callback to the caller. Nothing is charged here: the caller acts on the returned name.
 */
#include "wallet/PaySheet.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Stacks a button over its caption in a box that has no parent yet; the layout it is added to
// gives it one. The method string serves both as the suffix of the object names and as the value
// the sheet closes with, so changing it changes what callers of ask receive.
QWidget *payOption(PaySheet *sheet, PillButton *button, const QString &method, const QString &caption)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("payOption_") + method);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, Tokens::spaceXs, 0, Tokens::spaceXs);
    col->setSpacing(Tokens::spaceXs);
    button->setObjectName(QStringLiteral("pay_") + method);
    button->setExpand(true);
    button->setAction([sheet, method] { sheet->closeWith(method); });
    col->addWidget(button);
    col->addWidget(walletText(QStringLiteral("payCaption_") + method, caption, AppTheme::body(Tokens::textSm),
                              ColorRole::muted, Qt::AlignHCenter));
    return box;
}
} // namespace

PaySheet::PaySheet(QWidget *context, const Offer &offer) : BottomSheet(context)
{
    setObjectName(QStringLiteral("paySheet"));
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(WalletIcons::coin, 26, ColorRole::orange));
    head->addWidget(walletText(QStringLiteral("paySheetCoins"), WalletUi::coinsText(double(offer.coins)),
                               AppTheme::display(19)),
                    1);
    body()->addLayout(head);
    body()->addWidget(walletText(QStringLiteral("paySheetAsk"), t(QStringLiteral("Como você prefere pagar?")),
                                 AppTheme::body(Tokens::textMd), ColorRole::muted));
    // This price labels the choices paid through Tamvo. The store button shows the product's own
    // price text instead, so the two amounts may differ.
    const QString price = Format::money(offer.priceCentavos);
    if (offer.product) {
        auto *store = new GhostButton(t(QStringLiteral("Comprar com a {0} · {1}"), {QStringLiteral("Google"), offer.product->price}));
        body()->addWidget(payOption(this, store, QStringLiteral("store"), t(QStringLiteral("Pagamento pela loja do celular"))));
        // This line heads the options below it, so it appears only when there is a store option to
        // set them apart from. The discount only picks the wording: the price is printed as the
        // offer gives it, with nothing deducted here.
        body()->addWidget(walletText(QStringLiteral("paySheetTamvo"),
                                     offer.discount > 0 ? t(QStringLiteral("Pela Tamvo, com {0} de desconto · {1}"),
                                                            {Format::percent(offer.discount), price})
                                                        : t(QStringLiteral("Pela Tamvo · {0}"), {price}),
                                     AppTheme::body(Tokens::textMd, QFont::Bold)));
    }
    // A fixed order, whatever the order of the list.
    if (offer.methods.contains(QLatin1String("PIX")))
        body()->addWidget(payOption(this, new GradientButton(t(QStringLiteral("Pix · {0}"), {price})), QStringLiteral("PIX"),
                                    t(QStringLiteral("As moedas entram na hora"))));
    // The match is exact and case-sensitive. A method name that is not tested here adds no button,
    // and a repeated name still adds just one.
    if (offer.methods.contains(QLatin1String("CARD")))
        body()->addWidget(payOption(this, new GhostButton(t(QStringLiteral("Cartão de crédito à vista · {0}"), {price})),
                                    QStringLiteral("CARD"),
                                    t(QStringLiteral("Pague aqui mesmo. Dá para guardar o cartão para a próxima."))));
    if (offer.methods.contains(QLatin1String("BOLETO")))
        body()->addWidget(payOption(this, new GhostButton(t(QStringLiteral("Boleto · {0}"), {price})), QStringLiteral("BOLETO"),
                                    t(QStringLiteral("As moedas entram quando o boleto compensar (1 a 3 dias úteis)"))));
}

void PaySheet::ask(QWidget *context, const Offer &offer, std::function<void(const QString &)> done)
{
    auto *sheet = new PaySheet(context, offer);
    // The callback is moved into the lambda so that it can outlive this call. An invalid QVariant
    // becomes an empty string, so the caller has to treat empty as no choice. done is called
    // without a test and must hold a callable.
    sheet->present([done = std::move(done)](const QVariant &value) { done(value.toString()); });
}

} // namespace tamvo::app

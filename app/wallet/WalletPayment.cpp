/*
 * Sends the user to the purchase's payment address in the browser and follows the payment through
 * a WaitPurchase. The constructor draws the page, then polling starts and the browser opens on the
 * next turn of the event loop. Later changes of the purchase redraw the page from p(), and the end
 * of the pending state goes to settlePurchase().
 */
#include "wallet/WalletPayment.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/BoletoPayment.h"
#include "wallet/WaitPurchase.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

WalletPayment::WalletPayment(const QJsonObject &purchase, QWidget *parent)
    : WalletPage(t(QStringLiteral("Google Pay ou Apple Pay")), parent), m_opened(purchase)
{
    setObjectName(QStringLiteral("walletPayment"));
    m_wait = new WaitPurchase(this);
    // redraw() takes no argument and reads p() instead; this works because the waiter stores the
    // purchase before it emits changed.
    connect(m_wait, &WaitPurchase::changed, this, &WalletPayment::redraw);
    connect(m_wait, &WaitPurchase::done, this, [this](const QJsonObject &p) { settlePurchase(this, p); });
    redraw();
    // Waiting for the event loop lets the caller push the page first, so a message from open() has
    // a page on screen. With this as context, the call is dropped if the page is destroyed before.
    QTimer::singleShot(0, this, [this] {
        m_wait->start(m_opened);
        open();
    });
}

// Until start() has run the waiter watches nothing, and the purchase given to the constructor is
// used.
QJsonObject WalletPayment::p() const
{
    return m_wait->watched().value_or(m_opened);
}

// Read from m_opened because payUrl is not among the keys the waiter carries over: a poll reply
// without it would leave the watched purchase without an address.
QString WalletPayment::payUrl() const
{
    return textOf(m_opened.value(QStringLiteral("payUrl")));
}

// Runs once by itself and again from the button. A purchase without an address is passed over
// silently; the message is for an address that could not be opened.
void WalletPayment::open()
{
    if (payUrl().isEmpty())
        return;
    if (!WalletUi::openOutside(payUrl()))
        Message::show(this, t(QStringLiteral("Não foi possível abrir o navegador")), true);
}

void WalletPayment::redraw()
{
    const QJsonObject p = this->p();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("walletPayContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    col->addWidget(WalletUi::priceHeader(Format::money(p.value(QStringLiteral("priceCentavos"))),
                                         WalletUi::coinsText(p.value(QStringLiteral("coins"))), 34));
    // FAILED leaves only the way back, and finish(false) tells the opener that nothing was paid.
    // Any other status gets the payment view with its waiting line.
    if (p.value(QStringLiteral("status")).toString() == QLatin1String("FAILED")) {
        col->addWidget(new EmptyState(WalletIcons::timer, t(QStringLiteral("Esta compra não está mais aberta. Volte e escolha o pacote de novo."))));
        auto *back = new GhostButton(t(QStringLiteral("Voltar")), [this] { finish(false); });
        back->setObjectName(QStringLiteral("walletPayBack"));
        col->addWidget(back, 0, Qt::AlignHCenter);
    } else {
        col->addWidget(walletText(QStringLiteral("walletPayHelp"),
                                  t(QStringLiteral("O pagamento abre numa página do Tamvo no navegador. Pague com Google Pay (no Chrome) ou Apple Pay (no Safari). Quando passar, as moedas entram aqui sozinhas.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted, Qt::AlignHCenter));
        auto *again = new GradientButton(t(QStringLiteral("Abrir de novo o pagamento")), [this] { open(); });
        again->setObjectName(QStringLiteral("walletPayOpen"));
        again->setIconGlyph(WalletIcons::openOutside);
        again->setExpand(true);
        col->addWidget(again);
        col->addWidget(WalletUi::waitingLine());
        col->addWidget(walletText(QStringLiteral("walletPayNote"), t(QStringLiteral("Valor em reais. O banco do seu cartão faz a conversão.")),
                                  AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter));
    }
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app

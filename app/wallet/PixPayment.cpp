/*
 * Shows a Pix purchase while it waits to be paid. The latest purchase object is kept in m_p;
 * WaitPurchase replaces it when a reply changes it, and redraw builds the whole content from it. A
 * timer calls tick every second, which normally rewrites only the countdown label and rebuilds the
 * page when the view has to switch between payable and expired. The page finishes with true on
 * payment and with false from the back button of the expired view.
 */
#include "wallet/PixPayment.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/PixCode.h"
#include "wallet/WaitPurchase.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

PixPayment::PixPayment(const QJsonObject &purchase, QWidget *parent)
    : WalletPage(t(QStringLiteral("Pagar com Pix")), parent), m_p(purchase)
{
    setObjectName(QStringLiteral("pixPayment"));
    m_wait = new WaitPurchase(this, {QStringLiteral("pixCopiaECola")});
    // Both handlers are connected before start is called, so a signal emitted from inside start
    // would still be received.
    connect(m_wait, &WaitPurchase::changed, this, [this](const QJsonObject &p) {
        m_p = p;
        redraw();
    });
    // Only an id-matching, sane reply reaches here (WaitPurchase), and only
    // a changed one redraws.
    connect(m_wait, &WaitPurchase::done, this, [this](const QJsonObject &p) {
        // Another status leaves the page open. This handler does not touch m_p, so what is drawn
        // keeps following the object last received through changed.
        if (p.value(QStringLiteral("status")).toString() == QLatin1String("PAID")) {
            Message::show(this, t(QStringLiteral("Pagamento confirmado! As moedas já estão na sua carteira.")));
            finish(true);
        }
    });
    // Both timers start with the page: the poll (first check one period
    // later) and the countdown, which keeps running after the poll stops.
    m_wait->start(m_p);
    auto *countdown = new QTimer(this);
    connect(countdown, &QTimer::timeout, this, &PixPayment::tick);
    countdown->start(1000);
}

std::optional<QDateTime> PixPayment::expiresAt(const QJsonObject &purchase)
{
    return Format::parseDate(purchase.value(QStringLiteral("expiresAt")));
}

QString PixPayment::remaining(const std::optional<QDateTime> &expires, const QDateTime &now)
{
    if (!expires)
        return {};
    const qint64 ms = now.msecsTo(*expires);
    // Zero still counts as valid, which matches the strict comparison in isExpiredView: the label
    // and the view change over at the same instant.
    if (ms < 0)
        return t(QStringLiteral("Pix vencido"));
    // Whole seconds are cut, not rounded: 125999 ms gives 125 s, shown as "2:05". Minutes are not
    // split into hours, so one hour reads "60:00".
    const qint64 seconds = ms / 1000;
    return t(QStringLiteral("Vence em {0}"),
             {QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'))});
}

bool PixPayment::isExpiredView() const
{
    // A failed purchase gets the expired view whatever its date. Otherwise only a pending one can
    // expire, and without a readable date it stays payable.
    const QString status = m_p.value(QStringLiteral("status")).toString();
    if (status == QLatin1String("FAILED"))
        return true;
    const auto expires = expiresAt(m_p);
    return status == QLatin1String("PENDING") && expires && *expires < QDateTime::currentDateTime();
}

void PixPayment::tick()
{
    // m_shownExpired records which view is on screen, so the page is rebuilt once when the answer
    // flips and the QR code is not drawn again every second. The label is null while the expired
    // view is shown.
    if (isExpiredView() != m_shownExpired)
        redraw();
    else if (m_countdown)
        m_countdown->setText(remaining(expiresAt(m_p), QDateTime::currentDateTime()));
}

void PixPayment::redraw()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pixContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceLg);
    col->setSpacing(Tokens::spaceMd);
    const QJsonValue coins = m_p.value(QStringLiteral("coins"));
    // Only a missing or null coin count falls back to the credit in money; a count of 0 is still
    // shown as coins.
    const QString line = coins.isUndefined() || coins.isNull()
                             ? t(QStringLiteral("Crédito de {0}"), {Format::money(m_p.value(QStringLiteral("creditCentavos")))})
                             : WalletUi::coinsText(coins);
    col->addWidget(WalletUi::priceHeader(Format::money(m_p.value(QStringLiteral("priceCentavos"))), line, 34));
    m_shownExpired = isExpiredView();
    // Cleared before the content is replaced, because the expired branch creates no label and tick
    // would otherwise write to the one from the old content.
    m_countdown = nullptr;
    if (m_shownExpired) {
        col->addWidget(new EmptyState(WalletIcons::timer, t(QStringLiteral("Este Pix venceu. Volte e faça a compra de novo."))));
        auto *back = new GhostButton(t(QStringLiteral("Voltar")), [this] { finish(false); });
        back->setObjectName(QStringLiteral("pixBack"));
        col->addWidget(back, 0, Qt::AlignHCenter);
    } else {
        // PixCode::of returns empty for a code that must not be shown. The QR is then left out and
        // the copy button gets an empty action, while the rest of the layout stays.
        const QString code = PixCode::of(m_p);
        if (!code.isEmpty())
            col->addWidget(new QrView(code, 240), 0, Qt::AlignHCenter);
        col->addWidget(walletText(QStringLiteral("pixHelp"),
                                  t(QStringLiteral("Abra o app do seu banco, escolha pagar com Pix e leia o QR Code, ou copie o código abaixo.")),
                                  AppTheme::body(Tokens::textMd), ColorRole::muted, Qt::AlignHCenter));
        auto *codeText = WalletUi::selectableCode(QStringLiteral("pixCode"), code, 3);
        auto *panel = new Panel(codeText);
        panel->setObjectName(QStringLiteral("pixCodePanel"));
        col->addWidget(panel);
        auto *copy = new GradientButton(t(QStringLiteral("Copiar código Pix")),
                                        code.isEmpty() ? Action() : Action([this, code] {
                                            // The lambda keeps its own copy of the code, so the
                                            // button copies the same text that this redraw put in
                                            // the QR and the panel.
                                            WalletUi::copy(this, code, t(QStringLiteral("Código Pix copiado")));
                                        }));
        copy->setObjectName(QStringLiteral("pixCopy"));
        copy->setIconGlyph(WalletIcons::copy);
        copy->setExpand(true);
        col->addWidget(copy);
        col->addWidget(WalletUi::waitingLine());
        m_countdown = walletText(QStringLiteral("pixCountdown"), remaining(expiresAt(m_p), QDateTime::currentDateTime()),
                                 AppTheme::body(Tokens::textSm), ColorRole::dim, Qt::AlignHCenter);
        col->addWidget(m_countdown);
    }
    col->addStretch(1);
    setContent(content);
}

} // namespace tamvo::app

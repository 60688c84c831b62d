#pragma once

#include "wallet/WalletUi.h"

#include <QDateTime>
#include <QJsonObject>
#include <optional>

namespace tamvo::app {

class TextView;
class WaitPurchase;

// "Pagar com Pix": the QR code and the copy code of a pending purchase, a
// countdown to its expiry and the poll that closes the page with true once
// the purchase is paid ("Voltar" of the expired view closes it with false).
class PixPayment : public WalletPage {
    Q_OBJECT
public:
    explicit PixPayment(const QJsonObject &purchase, QWidget *parent = nullptr);

    const QJsonObject &purchase() const { return m_p; }
    WaitPurchase *waiter() const { return m_wait; }
    bool isExpiredView() const;

    // The purchase's expiry in local time, when readable.
    static std::optional<QDateTime> expiresAt(const QJsonObject &purchase);
    // "Vence em m:ss", "Pix vencido", or empty without an expiry.
    static QString remaining(const std::optional<QDateTime> &expires, const QDateTime &now);

private:
    void redraw();
    void tick();

    QJsonObject m_p;
    WaitPurchase *m_wait = nullptr;
    TextView *m_countdown = nullptr;
    bool m_shownExpired = false;
};

} // namespace tamvo::app

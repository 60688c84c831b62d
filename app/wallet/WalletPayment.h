#pragma once

#include "wallet/WalletUi.h"

#include <QJsonObject>

namespace tamvo::app {

class WaitPurchase;

// "Google Pay ou Apple Pay": opens the service's checkout page of a purchase
// in the browser and waits for the payment.
class WalletPayment : public WalletPage {
    Q_OBJECT
public:
    explicit WalletPayment(const QJsonObject &purchase, QWidget *parent = nullptr);
    QJsonObject p() const;
    // Always the first reply's address.
    QString payUrl() const;
    void open();
    WaitPurchase *waiter() const { return m_wait; }

private:
    void redraw();
    QJsonObject m_opened;
    WaitPurchase *m_wait = nullptr;
};

} // namespace tamvo::app

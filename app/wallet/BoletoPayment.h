#pragma once

#include "ui/BottomSheet.h"
#include "wallet/WalletUi.h"

#include <QJsonObject>
#include <functional>
#include <optional>

namespace tamvo::app {

class Field;
class WaitPurchase;

// "Quem vai pagar o boleto?": full name and CPF, prefilled from the last
// payer the service remembers. Answers {name, cpf} or nothing.
void askBoletoPayer(QWidget *context, std::function<void(const std::optional<QJsonObject> &payer)> done);

class BoletoPayerSheet : public BottomSheet {
    Q_OBJECT
public:
    BoletoPayerSheet(QWidget *context, const QString &name, const QString &cpf);
    void submit();
    Field *nameField() const { return m_name; }
    Field *cpfField() const { return m_cpf; }

private:
    Field *m_name = nullptr;
    Field *m_cpf = nullptr;
};

// "Boleto": the due date, the typeable line, the PDF and an optional Pix
// code of a boleto purchase, waiting for its payment.
class BoletoPayment : public WalletPage {
    Q_OBJECT
public:
    explicit BoletoPayment(const QJsonObject &purchase, QWidget *parent = nullptr);
    // The watched purchase once waiting started, else the one given.
    QJsonObject p() const;
    WaitPurchase *waiter() const { return m_wait; }

private:
    void redraw();
    QJsonObject m_opened;
    WaitPurchase *m_wait = nullptr;
};

// The rule the boleto and checkout pages share when a purchase ends: paid
// closes the page with true after the notice; anything else only redraws.
void settlePurchase(WalletPage *page, const QJsonObject &purchase);

} // namespace tamvo::app

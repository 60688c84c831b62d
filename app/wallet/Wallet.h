#pragma once

#include "ui/UiButtons.h"
#include "wallet/WalletUi.h"

#include <QJsonObject>
#include <optional>

namespace tamvo::app {

// "Carteira": coins with the way to the shop, earnings with withdrawal and
// conversion into coins, and the statements and purchases.
class Wallet : public WalletPage {
    Q_OBJECT
public:
    explicit Wallet(QWidget *parent = nullptr);

    void load();
    void buy();
    void convert();
    const std::optional<QJsonObject> &balance() const { return m_balance; }
    // Whole coins the earnings buy at the coin price; 0 when the price is
    // not above 0 (nothing is divided by it then).
    static qint64 convertibleCoins(qint64 earningCentavos, qint64 coinPriceCentavos);

signals:
    void loaded();

private:
    void redraw();
    QWidget *link(const QString &name, char16_t icon, const QString &label, Action tap);
    std::optional<QJsonObject> m_balance;
};

// "Minhas compras": the user's coin purchases; a pending Pix or boleto
// purchase reopens its payment page.
class Purchases : public WalletPage {
    Q_OBJECT
public:
    explicit Purchases(QWidget *parent = nullptr);
    bool isLoading() const { return m_loading; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    void open(int index);
    static QString paidWith(const QJsonObject &purchase);
    static QString statusLabel(const QString &status);

signals:
    void loaded();

private:
    void redraw();
    bool m_loading = true;
    QList<QJsonObject> m_rows;
};

} // namespace tamvo::app

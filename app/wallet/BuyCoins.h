#pragma once

#include "wallet/StorePurchase.h"
#include "wallet/WalletUi.h"

#include <QJsonObject>
#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace tamvo::app {

class GradientButton;
class TextView;

// "Comprar moedas": the service's coin packages and custom amount, the way
// of paying by region, the pay sheet and the start of a purchase. Closes
// with true once a payment page reports coins credited.
class BuyCoins : public WalletPage {
    Q_OBJECT
public:
    explicit BuyCoins(QWidget *parent = nullptr);
    ~BuyCoins() override;

    const std::optional<QJsonObject> &offer() const { return m_offer; }
    bool isBusy() const { return m_busy; }
    bool abroad();
    bool siteOn();
    bool walletOn();
    bool mobile() const;
    std::optional<QJsonObject> custom();
    double discount() const;
    qint64 customCoins() const;

    void choose(const QJsonObject &package);
    void chooseCustom();
    void regionSwitch();

    // Price of a custom amount in centavos, at least 1, halves rounded away
    // from zero; whole-number arithmetic, so no amount loses centavos. 0
    // (no price, nothing to buy) without a coin price.
    static qint64 customPrice(qint64 coins, qint64 coinPriceCentavos, double discountPercent);
    static QStringList customMethods(qint64 priceCentavos, std::optional<qint64> boletoMinCentavos);
    // In Brazil by the locale's country ("pt_BR", "en-br"), else by its
    // language ("pt").
    static bool inBrazil(const QString &localeName);
    // Where the region comes from: the system's locale (LC_ALL, LC_MESSAGES,
    // LANG), not the app's language. Tests put another name in place; an
    // empty source brings the system's back.
    static void setSystemLocale(std::function<QString()> source);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void redraw();
    void refreshCustom();
    void setBusy(bool busy);
    void buySite(const QJsonObject &body, const QString &method, qint64 coins, qint64 priceCentavos);
    void buyWallet(const QJsonObject &package);
    void buyStore(const StoreProduct &product);
    void afterPayment(const QVariant &result);
    std::optional<StoreProduct> productOf(const QJsonObject &package) const;
    QWidget *packageCard(const QJsonObject &package);
    QWidget *customPanel(const QJsonObject &custom);

    std::optional<QJsonObject> m_offer;
    QMap<QString, StoreProduct> m_products;
    std::optional<bool> m_abroad;
    bool m_busy = false;
    QString m_amount;
    QLineEdit *m_field = nullptr;
    TextView *m_total = nullptr;
    GradientButton *m_customButton = nullptr;
    QWidget *m_cover = nullptr;
    QTimer *m_resume = nullptr;
};

} // namespace tamvo::app

#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tamvo::app {

// A product of the platform's app store: its id and its price as the store
// writes it.
struct StoreProduct {
    QString id;
    QString price;
};

// One purchase update of the store.
struct StoreUpdate {
    enum class Status { pending, purchased, restored, error, canceled, other };
    Status status = Status::other;
    QString transactionId;
    // The store waits for the app to complete the purchase.
    bool pendingCompletion = false;
};

// The platform's app-store client, behind an interface so a fake store can
// stand in for it.
class StoreClient {
public:
    virtual ~StoreClient() = default;
    // Whether this platform buys coins through its store (false here).
    virtual bool platformTest() const = 0;
    virtual void subscribe(std::function<void(const QList<StoreUpdate> &)> onUpdates) = 0;
    virtual void products(const QStringList &ids, std::function<void(const QMap<QString, StoreProduct> &)> done) = 0;
    // Asks the store to buy; `done` gets an error text when it refused.
    virtual void buy(const StoreProduct &product, const QString &accountTag,
                     std::function<void(const std::optional<QString> &error)> done) = 0;
    virtual void complete(const StoreUpdate &update) = 0;
};

// Buys coin packages as the store's consumable products and hands each
// completed purchase to the service. Switched off in the desktop client: its
// platform test is false, so it subscribes to nothing and has no products.
class StorePurchase : public QObject {
    Q_OBJECT
public:
    static StorePurchase *instance();
    // Tests put a fake store in place (the default is the desktop's).
    void setClient(std::unique_ptr<StoreClient> client);

    void init();
    bool isSubscribed() const { return m_subscribed; }
    void products(const QStringList &ids, std::function<void(const QMap<QString, StoreProduct> &)> done);
    void buy(const StoreProduct &product, const QString &accountTag,
             std::function<void(const std::optional<QString> &error)> done);

signals:
    // The result of a store purchase: success, and the notice (may be empty).
    void event(bool success, const QString &text);

private:
    explicit StorePurchase(QObject *parent = nullptr);
    void onPurchases(QList<StoreUpdate> updates);

    std::unique_ptr<StoreClient> m_client;
    bool m_subscribed = false;
};

} // namespace tamvo::app

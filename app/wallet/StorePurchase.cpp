/*
 * Connects coin purchases made in an app store with the wallet service. StorePurchase is one
 * shared object that passes calls to a replaceable StoreClient, by default a desktop one that
 * offers nothing. After init, each batch of store updates enters onPurchases, which works through
 * it one update at a time, posts bought transactions to the service and tells the store they are
 * complete once the service accepts them. Results reach the interface through the event signal.
 */
#include "wallet/StorePurchase.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"

#include <QCoreApplication>
#include <QPointer>

namespace tamvo::app {

namespace {
// The desktop has no app store for coins.
class DesktopStoreClient : public StoreClient {
public:
    bool platformTest() const override { return false; }
    void subscribe(std::function<void(const QList<StoreUpdate> &)>) override {}
    void products(const QStringList &, std::function<void(const QMap<QString, StoreProduct> &)> done) override
    {
        // Answers at once with an empty map, so a caller waiting for the product list still gets
        // its callback.
        done({});
    }
    void buy(const StoreProduct &, const QString &, std::function<void(const std::optional<QString> &)> done) override
    {
        done(QStringLiteral("not supported"));
    }
    void complete(const StoreUpdate &) override {}
};
} // namespace

StorePurchase::StorePurchase(QObject *parent) : QObject(parent), m_client(std::make_unique<DesktopStoreClient>()) {}

StorePurchase *StorePurchase::instance()
{
    // The object belongs to the application and is destroyed with it. The QPointer then turns
    // null, so a later application object gets a new instance instead of a dangling pointer.
    static QPointer<StorePurchase> one;
    if (!one)
        one = new StorePurchase(QCoreApplication::instance());
    return one;
}

void StorePurchase::setClient(std::unique_ptr<StoreClient> client)
{
    // Passing null brings the desktop client back. The flag is cleared because the new client has
    // no subscription, so init must be called again after a change.
    m_client = client ? std::move(client) : std::make_unique<DesktopStoreClient>();
    m_subscribed = false;
}

void StorePurchase::init()
{
    if (!m_client->platformTest() || m_subscribed)
        return;
    // Set before subscribing, so calling init again, even from inside subscribe, does not register
    // a second listener.
    m_subscribed = true;
    QPointer<StorePurchase> self(this);
    m_client->subscribe([self](const QList<StoreUpdate> &updates) {
        if (self)
            self->onPurchases(updates);
    });
}

void StorePurchase::products(const QStringList &ids, std::function<void(const QMap<QString, StoreProduct> &)> done)
{
    // In these cases done runs before this function returns, so callers must not count on a later
    // callback.
    if (!m_client->platformTest() || ids.isEmpty()) {
        done({});
        return;
    }
    m_client->products(ids, std::move(done));
}

void StorePurchase::buy(const StoreProduct &product, const QString &accountTag,
                        std::function<void(const std::optional<QString> &)> done)
{
    // There is no platform test here: on the desktop the client itself answers with its error
    // text.
    m_client->buy(product, accountTag, std::move(done));
}

// One update after the other, in the order the store gave them.
void StorePurchase::onPurchases(QList<StoreUpdate> updates)
{
    if (updates.isEmpty())
        return;
    const StoreUpdate u = updates.takeFirst();
    QPointer<StorePurchase> self(this);
    // Carries the rest of the batch by value, since the call that made it may have returned by the
    // time the service answers. With updates A and B, B is not looked at until A's request has
    // ended.
    auto next = [self, updates] {
        if (self)
            self->onPurchases(updates);
    };
    switch (u.status) {
    case StoreUpdate::Status::pending:
        emit event(false, t(QStringLiteral("Pagamento pendente. As moedas entram quando a loja aprovar.")));
        break;
    case StoreUpdate::Status::error:
    case StoreUpdate::Status::canceled:
        // Nothing was bought, so there is nothing to credit first and the store can be told at
        // once. A cancellation emits an empty text, while an error carries a notice.
        if (u.pendingCompletion)
            m_client->complete(u);
        emit event(false, u.status == StoreUpdate::Status::error ? t(QStringLiteral("A compra não foi concluída.")) : QString());
        break;
    case StoreUpdate::Status::purchased:
    case StoreUpdate::Status::restored:
        // Signed out: the store delivers it again later.
        if (Session::instance()->token().isEmpty())
            break;
        // Completion has to wait for the service's answer: completing first would end the store's
        // redelivery even if the coins were never credited.
        Api::post(QStringLiteral("/wallet/purchase/apple"), {{QStringLiteral("transactionId"), u.transactionId}})
            ->then(this, [self, u, next](const ApiResult &r) {
                if (!self)
                    return;
                if (r.ok()) {
                    if (u.pendingCompletion)
                        self->m_client->complete(u);
                    emit self->event(true, t(QStringLiteral("Moedas na sua carteira! Agora é só enviar presentes.")));
                } else {
                    // Not completed, so the store delivers it again.
                    emit self->event(false, r.error().message());
                }
                next();
            });
        // Skips the next call after the switch, because the reply handler makes it. Running both
        // would process the rest of the batch twice.
        return;
    case StoreUpdate::Status::other:
        break;
    }
    next();
}

} // namespace tamvo::app

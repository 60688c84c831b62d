#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <optional>

class QTimer;

namespace tamvo::app {

// Follows a pending coin purchase: every 4 seconds, one request at a time,
// asks the service for it until its status is no longer "PENDING". A poll
// reply that is still pending keeps the codes (`carried`) the page shows
// when it lacks them. Poll errors are silent; the next tick tries again, as
// after a reply about another purchase or with amounts below zero.
class WaitPurchase : public QObject {
    Q_OBJECT
public:
    explicit WaitPurchase(QObject *owner, QStringList carried = {QStringLiteral("pixCopiaECola"),
                                                                  QStringLiteral("barcode"),
                                                                  QStringLiteral("boletoUrl")});
    // Keeps the purchase and (re)starts the period; the first check comes
    // one period later.
    void start(const QJsonObject &purchase);
    void stop();
    // Forgets the watched purchase (the card page's form comes back).
    void forget();
    const std::optional<QJsonObject> &watched() const { return m_watched; }
    bool isChecking() const { return m_checking; }
    bool isRunning() const;
    // One poll step (the timer's tick).
    void check();

    // The period of the poll; tests shorten it through Timers.
    static constexpr int periodMs = 4000;

signals:
    // A poll reply that changed what the page shows, as it should now show it.
    void changed(const QJsonObject &purchase);
    // Once, when the status is no longer "PENDING".
    void done(const QJsonObject &purchase);

private:
    static bool sane(const QJsonObject &reply, const QJsonObject &watched);
    QStringList m_carried;
    std::optional<QJsonObject> m_watched;
    QTimer *m_timer = nullptr;
    bool m_checking = false;
};

} // namespace tamvo::app

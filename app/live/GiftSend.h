#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tamvo::app {

// The running combo of one gift: repeated to the same recipient in the same
// broadcast, counted from 1.
struct GiftCombo {
    QJsonObject gift;
    QString to;
    QString liveId;
    int count = 1;

    // The app-wide running combo; every new value tells its listeners.
    static class GiftComboValue *current();
    // A new combo of the gift with count 1.
    static void start(const QJsonObject &gift, const QString &liveId, const QString &to);
};

class GiftComboValue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<GiftCombo> &value() const { return m_value; }
    void set(std::optional<GiftCombo> value);

signals:
    void changed();

private:
    std::optional<GiftCombo> m_value;
};

// Asks once more before coins are spent, unless the user told the service
// never to ask again.
class GiftConfirm {
public:
    // `done(true)` when the gift may be sent; `toName` names a guest.
    static void confirm(QWidget *context, const QJsonObject &gift, const QString &toName,
                        std::function<void(bool)> done);
    // Whether the signed-in user is asked; the answer is remembered per user.
    static void shouldAsk(QObject *context, std::function<void(bool)> done);
    // Forgets the remembered answer (tests).
    static void forget();
};

namespace LiveExtras {
// Sends one gift to `toId` in the broadcast; `done(true)` on success. A lack
// of coins shows the recharge notice and runs `onBuyCoins`.
void sendGift(QWidget *context, const QJsonObject &gift, const QString &liveId, std::function<void()> onBuyCoins,
              const QString &toId, std::function<void(bool)> done = {});
// The sender's new gifter level from a send's reply, kept in the session.
void afterGift(const QJsonValue &reply);
} // namespace LiveExtras

// Opens the coin shop over the broadcast, which counts as covered meanwhile.
void openBuyCoins(QWidget *context, std::function<void()> closed = {});

} // namespace tamvo::app

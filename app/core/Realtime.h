#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace tamvo::app {

namespace sio {
class SocketIoClient;
}

// The app's one realtime connection to the service (Socket.IO over a
// websocket), authenticated with the session token and the language. Server
// events reach their subscribers only through here; asks always answer.
class Realtime : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonValue &payload)>;
    using Answer = std::function<void(const QJsonObject &answer)>;

    static Realtime *instance();

    // Builds the connection when there is none or the token changed.
    void connect();
    // A handler living until off() or until `context` is destroyed; it moves
    // to every later connection (a new token, signing in again).
    int on(const QString &event, QObject *context, Handler handler);
    void off(int subscription);
    // A permanent handler: attached now and to every later connection.
    void always(const QString &event, Handler handler);

    // Asks; `done` runs once (only while `context` lives) with the answer,
    // or ok false with the no-connection message after the waits.
    void join(const QString &liveId, bool ghost, QObject *context, Answer done);
    void leave(const QString &liveId);
    void peek(const QString &liveId, QObject *context, Answer done);
    void unpeek(const QString &liveId);
    void chat(const QString &liveId, const QString &text, QObject *context, Answer done);
    // An empty message id unpins.
    void pin(const QString &liveId, const QString &messageId, QObject *context, Answer done);

    // Moments: sent only while connected, dropped otherwise.
    void like(const QString &liveId, int count);
    void shared(const QString &liveId);
    void fx(const QString &liveId, const QJsonObject &state);
    void chatTyping(const QString &conversationId);

    // An empty id closes the open conversation.
    void chatOpen(const QString &conversationId);

    // Forgets joins, previews and the open conversation and drops the link;
    // handlers stay.
    void close();

    bool isConnected() const;
    bool hasConnection() const { return m_socket != nullptr; }
    QStringList joined() const { return m_joined; }
    QStringList peeks() const { return m_peeks; }

    void ask(const QString &event, const QJsonObject &payload, QObject *context, Answer done);

signals:
    void connectedChanged(bool connected);

private:
    Realtime();
    sio::SocketIoClient *socket();
    void drop();
    void rejoin();
    void emitNow(const QString &event, const QJsonObject &payload);

    sio::SocketIoClient *m_socket = nullptr;
    QString m_token;
    bool m_hasToken = false;
    QStringList m_joined;
    QStringList m_ghosts;
    QStringList m_peeks;
    QString m_conversation;
    QList<std::pair<QString, Handler>> m_always;
    struct Subscription {
        int id;
        QString event;
        QPointer<QObject> context;
        bool hasContext;
        Handler handler;
        int socketId;
    };
    QList<Subscription> m_subscriptions;
    int m_nextSubscription = 1;
};

} // namespace tamvo::app

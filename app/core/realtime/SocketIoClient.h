#pragma once

#include "core/realtime/WebSocketLink.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>
#include <functional>

class QTimer;

namespace tamvo::app::sio {

// A Socket.IO v5 client over one Engine.IO v4 websocket (no long-polling),
// default namespace only. Reconnects by itself after a lost link with growing,
// randomised delays; a refused handshake or the server's own disconnect waits
// for an explicit connect(), as the reference client does.
class SocketIoClient : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonValue &payload)>;
    using AckHandler = std::function<void(const QJsonValue &answer)>;

    struct Options {
        QUrl url; // https/http (or wss/ws) address of the host
        QJsonObject auth;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        int reconnectMinMs = 1000;
        int reconnectMaxMs = 5000;
        double randomization = 0.5;
    };

    explicit SocketIoClient(Options options, QObject *parent = nullptr);
    ~SocketIoClient() override;

    void connectToServer();
    // Ends the link for good: no reconnection, pending emits forgotten.
    void close();
    bool isConnected() const { return m_state == State::Connected; }
    bool isActive() const { return m_state != State::Closed; }
    QString sid() const { return m_sid; }

    // Handlers of a server event. With a context, the handler dies with it.
    int on(const QString &event, QObject *context, Handler handler);
    void off(int id);
    // Runs on every successful connect, in the order registered.
    int onConnect(QObject *context, std::function<void()> handler);

    // Sends now when connected, else keeps it until the next connect. With
    // an ack handler the answer's first argument comes back to it once;
    // the returned id lets the caller give up on it (dropAck).
    qint64 emitEvent(const QString &event, const QJsonValue &payload, AckHandler ack = {});
    void dropAck(qint64 id);

    // Every websocket message is handled here, as it arrives.
    void handleFrame(const QString &frame);

    // The reconnection delay of the attempt number (0-based) for a random
    // number in [0, 1): grows from the minimum to the maximum.
    static int backoffMs(int attempt, double random, int minMs, int maxMs, double randomization);

    static constexpr qint64 kMaxMessageBytes = WebSocketLink::kMaxMessageBytes;
    // The dead-link window (ping interval plus time-out) is computed in 64
    // bits and kept within this bound, whatever the server announces.
    static constexpr qint64 kMaxPingWindowMs = 60LL * 60 * 1000;
    static int pingWindowMs(qint64 intervalMs, qint64 timeoutMs);
    int pingWindowMs() const { return pingWindowMs(m_pingIntervalMs, m_pingTimeoutMs); }

signals:
    void connected();
    void disconnected(const QString &reason);
    void connectError(const QString &message);

private:
    enum class State { Closed, Connecting, Opening, Connected, Waiting };
    struct Entry {
        int id;
        QPointer<QObject> context;
        bool hasContext;
        Handler fn;
    };
    struct ConnectEntry {
        int id;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };

    void openSocket();
    // Takes the socket out of use now and ends it from the event loop.
    void dropSocket(bool goodbye);
    void onPacket(const QString &message);
    void onTransportLost(const QString &reason);
    void scheduleReconnect();
    void resetPingTimer();
    void sendFrame(const QString &frame);
    void dispatch(const QString &event, const QJsonValue &payload);

    Options m_options;
    State m_state = State::Closed;
    WebSocketLink *m_socket = nullptr;
    QTimer *m_pingTimer;
    QPointer<QTimer> m_reconnectTimer;
    qint64 m_pingIntervalMs = 25000;
    qint64 m_pingTimeoutMs = 20000;
    int m_attempts = 0;
    QString m_sid;
    int m_nextId = 1;
    qint64 m_nextAck = 0;
    QHash<QString, QList<Entry>> m_handlers;
    QList<ConnectEntry> m_connectHandlers;
    QHash<qint64, AckHandler> m_acks;
    QStringList m_buffer;
};

} // namespace tamvo::app::sio

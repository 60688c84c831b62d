/*
 * Runs a Socket.IO client over one WebSocket link at a time. A link goes from Connecting through
 * Opening, once the engine's open packet arrives, to Connected, when the server accepts the auth
 * packet. Frames enter at handleFrame(), which deals with the engine layer and passes messages to
 * onPacket() for acks, events and session changes. A lost link moves to Waiting and is retried
 * with growing delays, while close() or a server refusal stops at Closed until connectToServer()
 * is called. Subscriptions outlive links; pending acks do not.
 */
#include "core/realtime/SocketIoClient.h"

#include "core/realtime/SocketIoPacket.h"
#include "core/Timers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace tamvo::app::sio {

SocketIoClient::SocketIoClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_pingTimer(new QTimer(this))
{
    // One timer guards both the wait for the open packet and the silence between pings. Only open
    // and ping packets restart it; ordinary messages do not.
    m_pingTimer->setSingleShot(true);
    connect(m_pingTimer, &QTimer::timeout, this, [this] { onTransportLost(QStringLiteral("ping timeout")); });
}

SocketIoClient::~SocketIoClient()
{
    if (m_socket) {
        // Cut off first, so that deleting the link cannot signal a loss into an object being
        // destroyed.
        m_socket->disconnect(this);
        delete m_socket;
    }
}

// Doubles the minimum per attempt, shifts it by a random share and caps it. With minMs 1000, maxMs
// 10000, randomization 0.5 and attempt 3 the base is 8000: random 0.25 gives a deviation of 1000
// and an even digit 2, so 7000; random 0.75 gives 3000 and an odd digit 7, so 11000, capped to
// 10000. The exponent stops at 30, and the cap comes before the cast to int.
int SocketIoClient::backoffMs(int attempt, double random, int minMs, int maxMs, double randomization)
{
    double ms = double(minMs) * std::pow(2.0, std::min(attempt, 30));
    if (randomization > 0) {
        const double deviation = std::floor(random * randomization * ms);
        ms = (int(std::floor(random * 10)) & 1) == 0 ? ms - deviation : ms + deviation;
    }
    return int(std::min(ms, double(maxMs)));
}

int SocketIoClient::pingWindowMs(qint64 intervalMs, qint64 timeoutMs)
{
    // Each part is clamped before the addition, so huge values from the server cannot overflow the
    // sum. Two zeros still give a window of 1 ms.
    const qint64 interval = std::clamp<qint64>(intervalMs, 0, kMaxPingWindowMs);
    const qint64 timeout = std::clamp<qint64>(timeoutMs, 0, kMaxPingWindowMs);
    return int(std::clamp<qint64>(interval + timeout, 1, kMaxPingWindowMs));
}

void SocketIoClient::connectToServer()
{
    // From Waiting this goes on at once instead of sitting out the reconnect delay.
    if (m_state == State::Connecting || m_state == State::Opening || m_state == State::Connected)
        return;
    if (m_reconnectTimer)
        m_reconnectTimer->deleteLater();
    openSocket();
}

void SocketIoClient::close()
{
    // Set first, so that a loss reported during the teardown is ignored by onTransportLost().
    // Buffered events and pending acks are discarded without calling their handlers; subscriptions
    // stay for a later connectToServer().
    m_state = State::Closed;
    m_pingTimer->stop();
    if (m_reconnectTimer)
        m_reconnectTimer->deleteLater();
    m_buffer.clear();
    m_acks.clear();
    dropSocket(true);
}

void SocketIoClient::dropSocket(bool goodbye)
{
    // The member is cleared before the link is touched, so a call that comes back in here finds no
    // socket.
    WebSocketLink *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    // Ending the link must not report a loss, which would schedule a reconnect.
    socket->disconnect(this);
    if (goodbye)
        socket->sendText(QStringLiteral("41"));
    socket->end(goodbye);
}

void SocketIoClient::openSocket()
{
    dropSocket(false);
    m_state = State::Connecting;
    QUrl url = m_options.url;
    if (url.scheme() == QLatin1String("https"))
        url.setScheme(QStringLiteral("wss"));
    else if (url.scheme() == QLatin1String("http"))
        url.setScheme(QStringLiteral("ws"));
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/socket.io/"));
    url.setQuery(QStringLiteral("EIO=4&transport=websocket"));

    m_socket = new WebSocketLink(url, m_options.tls, this);
    connect(m_socket, &WebSocketLink::textMessage, this, &SocketIoClient::handleFrame);
    connect(m_socket, &WebSocketLink::lost, this, &SocketIoClient::onTransportLost);
    // The open packet must come within the usual ping window.
    m_pingTimer->start(pingWindowMs());
    m_socket->open();
}

void SocketIoClient::onTransportLost(const QString &reason)
{
    // One failure can be reported more than once; after the first the state is Waiting, so only
    // one reconnect is scheduled.
    if (m_state == State::Closed || m_state == State::Waiting)
        return;
    const bool wasConnected = m_state == State::Connected;
    m_pingTimer->stop();
    dropSocket(false);
    // Answers to these asks cannot arrive on another link. m_buffer is kept, so events waiting
    // there go out after the next connect.
    m_acks.clear();
    m_state = State::Waiting;
    // Failed attempts that never reached Connected stay silent.
    if (wasConnected)
        emit disconnected(reason);
    scheduleReconnect();
}

void SocketIoClient::scheduleReconnect()
{
    // The count is raised after use, so the first retry waits about reconnectMinMs. It returns to
    // 0 when an open packet arrives.
    const int delay = backoffMs(m_attempts++, QRandomGenerator::global()->generateDouble(),
                                m_options.reconnectMinMs, m_options.reconnectMaxMs,
                                m_options.randomization);
    if (m_reconnectTimer)
        m_reconnectTimer->deleteLater();
    m_reconnectTimer = Timers::singleShot(this, std::chrono::milliseconds(delay), [this] {
        // A slot of disconnected() may already have closed the client or started a new link; the
        // state check makes this timer do nothing then.
        if (m_state == State::Waiting)
            openSocket();
    });
}

void SocketIoClient::resetPingTimer()
{
    m_pingTimer->start(pingWindowMs());
}

void SocketIoClient::sendFrame(const QString &frame)
{
    // It does not go when too much already waits: the peer stopped reading.
    if (m_socket && !m_socket->sendText(frame))
        onTransportLost(QStringLiteral("transport error"));
}

void SocketIoClient::handleFrame(const QString &frame)
{
    const auto packet = decodeEngine(frame);
    if (!packet)
        return;
    switch (packet->type) {
    case EngineType::Open: {
        // One open packet per link, before anything else: a second one is a
        // broken or hostile peer, not a fresh start to sit through.
        if (m_state != State::Connecting) {
            onTransportLost(QStringLiteral("transport error"));
            break;
        }
        const QJsonObject open = QJsonDocument::fromJson(packet->data.toUtf8()).object();
        const double interval = open.value(QStringLiteral("pingInterval")).toDouble(0);
        const double timeout = open.value(QStringLiteral("pingTimeout")).toDouble(0);
        // A missing, unreadable or smaller value keeps the interval already in use; the time-out
        // below follows the same rule.
        if (interval >= 1)
            m_pingIntervalMs = qint64(std::min(interval, double(kMaxPingWindowMs)));
        if (timeout >= 1)
            m_pingTimeoutMs = qint64(std::min(timeout, double(kMaxPingWindowMs)));
        m_state = State::Opening;
        m_attempts = 0;
        resetPingTimer();
        // The link is open but the session is not: events keep being buffered until the server
        // answers with its own connect packet.
        sendFrame(encodeConnect(m_options.auth));
        break;
    }
    case EngineType::Ping:
        resetPingTimer();
        sendFrame(QStringLiteral("3"));
        break;
    case EngineType::Close:
        onTransportLost(QStringLiteral("transport close"));
        break;
    case EngineType::Message:
        onPacket(packet->data);
        break;
    default:
        break;
    }
}

void SocketIoClient::onPacket(const QString &message)
{
    const auto packet = decode(message);
    if (!packet || packet->nsp != QLatin1String("/"))
        return;
    switch (packet->type) {
    case PacketType::Connect: {
        // A repeated connect packet is ignored, so the buffer and the connect handlers run once
        // per link.
        if (m_state != State::Opening)
            return;
        m_state = State::Connected;
        m_sid = packet->data.toObject().value(QStringLiteral("sid")).toString();
        // Waiting events go out before the connect handlers run, so anything those handlers send
        // comes after them.
        const QStringList buffered = std::exchange(m_buffer, {});
        for (const QString &frame : buffered)
            sendFrame(frame);
        // Iterates over a copy, because a handler may add or remove connect handlers.
        const QList<ConnectEntry> handlers = m_connectHandlers;
        for (const ConnectEntry &entry : handlers) {
            if (entry.hasContext && !entry.context)
                continue;
            try {
                entry.fn();
            } catch (...) {
            }
            // The handler may have closed the client or lost the link by sending; the remaining
            // handlers and connected() are then skipped.
            if (m_state != State::Connected)
                return;
        }
        emit connected();
        break;
    }
    case PacketType::Event: {
        if (m_state != State::Connected)
            return;
        const QJsonArray args = packet->data.toArray();
        // Only the first argument after the event name reaches handlers; an event without one
        // delivers a null value.
        dispatch(args.at(0).toString(), args.size() > 1 ? args.at(1) : QJsonValue());
        break;
    }
    case PacketType::Ack: {
        // An id that is unknown, already answered or removed by dropAck() is ignored.
        const auto it = m_acks.find(packet->id);
        if (it == m_acks.end())
            return;
        const AckHandler fn = it.value();
        // Erased before the call, so the handler runs at most once and may itself emit or drop
        // acks.
        m_acks.erase(it);
        const QJsonArray args = packet->data.toArray();
        try {
            fn(args.isEmpty() ? QJsonValue() : args.at(0));
        } catch (...) {
        }
        break;
    }
    case PacketType::ConnectError: {
        const QJsonValue data = packet->data;
        const QString text = data.isObject() ? data.toObject().value(QStringLiteral("message")).toString()
                                             : data.toString();
        // Closed before the signal, so no automatic retry follows and a slot may call
        // connectToServer() straight away.
        close();
        emit connectError(text);
        break;
    }
    case PacketType::Disconnect:
        // The server ended the session on purpose; only connect() renews it.
        close();
        emit disconnected(QStringLiteral("io server disconnect"));
        break;
    default:
        break;
    }
}

void SocketIoClient::dispatch(const QString &event, const QJsonValue &payload)
{
    auto it = m_handlers.find(event);
    if (it == m_handlers.end())
        return;
    // A copy again: handlers may call on() or off() while it runs. One removed meanwhile still
    // gets this event, one added waits for the next.
    const QList<Entry> entries = it.value();
    for (const Entry &entry : entries) {
        if (entry.hasContext && !entry.context) {
            // Subscriptions whose context has died are cleaned up here, when their event next
            // arrives.
            off(entry.id);
            continue;
        }
        try {
            entry.fn(payload);
        } catch (...) {
            // A handler's failure stays with that handler.
        }
    }
}

int SocketIoClient::on(const QString &event, QObject *context, Handler handler)
{
    const int id = m_nextId++;
    m_handlers[event].append(Entry{id, context, context != nullptr, std::move(handler)});
    return id;
}

void SocketIoClient::off(int id)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        auto &list = it.value();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id) {
                list.removeAt(i);
                // An event without subscribers loses its map entry. The return must follow at
                // once, since the iterator and the list are no longer valid.
                if (list.isEmpty())
                    m_handlers.erase(it);
                return;
            }
        }
    }
    for (qsizetype i = 0; i < m_connectHandlers.size(); ++i) {
        if (m_connectHandlers.at(i).id == id) {
            m_connectHandlers.removeAt(i);
            return;
        }
    }
}

int SocketIoClient::onConnect(QObject *context, std::function<void()> handler)
{
    // Ids come from the same counter as in on(), so off() can take either kind without confusion.
    const int id = m_nextId++;
    m_connectHandlers.append(ConnectEntry{id, context, context != nullptr, std::move(handler)});
    return id;
}

qint64 SocketIoClient::emitEvent(const QString &event, const QJsonValue &payload, AckHandler ack)
{
    // An id of -1 stands for an event that expects no answer.
    qint64 id = -1;
    if (ack) {
        id = m_nextAck++;
        m_acks.insert(id, std::move(ack));
    }
    const QString frame = encodeEvent(event, payload, id);
    // While connecting, opening or waiting, the frame is queued for the next connect; when closed
    // it is dropped.
    if (m_state == State::Connected)
        sendFrame(frame);
    else if (m_state != State::Closed)
        m_buffer.append(frame);
    return id;
}

// The event itself may still be sent; only its answer will be ignored.
void SocketIoClient::dropAck(qint64 id) { m_acks.remove(id); }

} // namespace tamvo::app::sio

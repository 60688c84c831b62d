/*
 * Keeps one live connection to the service and hides its replacement from the screens. The client
 * is built on demand for the current session token; when the token changes it is dropped and a new
 * one gets all the handlers again. Joined lives, peeks and the open conversation are remembered
 * here, not in the client, and sent again on each connect. Requests that want an answer go through
 * ask(), which ends each with a reply or a substitute failure, while small notices are sent only
 * if connected.
 */
#include "core/Realtime.h"

#include "core/I18n.h"
#include "core/Network.h"
#include "core/Tls.h"
#include "core/realtime/SocketIoClient.h"
#include "core/Session.h"
#include "core/Timers.h"

#include "engine/BuildInfo.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTimer>
#include <memory>

namespace tamvo::app {

using namespace std::chrono_literals;

namespace {
// The two waits follow each other, so a request made while offline can take up to 20 seconds to
// fail.
constexpr auto kConnectWait = 10s;
constexpr auto kAnswerWait = 10s;

// Has the same shape as a refusal from the service, so callers handle both in one way. Built per
// call, so the text is translated at that moment.
QJsonObject noConnectionReply()
{
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("msg"),
             t(QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."))}};
}

QJsonObject withLive(const QString &liveId) { return {{QStringLiteral("liveId"), liveId}}; }

// Only a JSON true counts; a missing value, 1 or "true" is a refusal.
bool isOk(const QJsonObject &answer) { return answer.value(QStringLiteral("ok")) == QJsonValue(true); }
} // namespace

Realtime *Realtime::instance()
{
    static Realtime *single = new Realtime;
    return single;
}

Realtime::Realtime() : QObject(QCoreApplication::instance())
{
    // The connection ends while the application object still exists: a TLS
    // socket closed later asks for that object and Qt prints a warning.
    Network::atAppEnd(this, [this] {
        // Deleted directly, since no event loop is left to carry out a deleteLater. The member is
        // nulled first, so code that runs during the deletion finds no client.
        m_hasToken = false;
        delete std::exchange(m_socket, nullptr);
    });
}

bool Realtime::isConnected() const { return m_socket && m_socket->isConnected(); }

// Returns the client for the current token, building and connecting one if needed, so on(),
// always() and ask() can all start a connection. m_hasToken tells a client built for an empty
// token from no client at all.
sio::SocketIoClient *Realtime::socket()
{
    const QString token = Session::instance()->token();
    if (m_socket && m_hasToken && m_token == token)
        return m_socket;
    drop();
    m_token = token;
    m_hasToken = true;

    sio::SocketIoClient::Options options;
    options.url = BuildInfo::apiUrl();
    options.auth = {{QStringLiteral("token"), token.isNull() ? QString(QLatin1String("")) : token},
                    {QStringLiteral("lang"), I18n::instance()->header()}};
    options.tls = appTls();
    m_socket = new sio::SocketIoClient(options, this);
    // Registered before any other connect handler, so the lives are joined again before requests
    // that waited for the connection go out.
    m_socket->onConnect(this, [this] { rejoin(); });
    QObject::connect(m_socket, &sio::SocketIoClient::connected, this, [this] { emit connectedChanged(true); });
    QObject::connect(m_socket, &sio::SocketIoClient::disconnected, this,
                     [this] { emit connectedChanged(false); });
    for (const auto &[event, handler] : m_always)
        m_socket->on(event, nullptr, handler);
    // The screens' handlers follow to the new connection.
    m_subscriptions.removeIf([](const Subscription &sub) { return sub.hasContext && !sub.context; });
    // Only the client's handler id changes here; the id that on() gave its caller stays valid
    // across connections.
    for (Subscription &sub : m_subscriptions)
        sub.socketId = m_socket->on(sub.event, sub.context, sub.handler);
    // Last, so that every handler is in place before the first event can arrive.
    m_socket->connectToServer();
    return m_socket;
}

// Cutting the signals first keeps the old client's closing from being announced as a change of
// state. Deletion is put off because this may run inside one of that client's own handlers.
void Realtime::drop()
{
    if (!m_socket)
        return;
    sio::SocketIoClient *old = std::exchange(m_socket, nullptr);
    old->disconnect(this);
    old->close();
    old->deleteLater();
}

// Runs on each connect, the first one included, and replays what is remembered. The replies are
// ignored, so a failure here does not change the lists.
void Realtime::rejoin()
{
    sio::SocketIoClient *s = m_socket;
    for (const QString &id : std::as_const(m_joined)) {
        QJsonObject payload = withLive(id);
        if (m_ghosts.contains(id))
            payload.insert(QStringLiteral("ghost"), true);
        s->emitEvent(QStringLiteral("live:join"), payload, [](const QJsonValue &) {});
    }
    for (const QString &id : std::as_const(m_peeks))
        s->emitEvent(QStringLiteral("live:peek"), withLive(id), [](const QJsonValue &) {});
    if (!m_conversation.isEmpty())
        s->emitEvent(QStringLiteral("chat:open"), QJsonObject{{QStringLiteral("conversationId"), m_conversation}});
}

void Realtime::connect()
{
    // A null token means nobody is signed in; no client is built then.
    if (Session::instance()->token().isNull())
        return;
    sio::SocketIoClient *s = socket();
    // A client kept from before may have lost its connection, and socket() returns it as it is.
    if (!s->isConnected())
        s->connectToServer();
}

int Realtime::on(const QString &event, QObject *context, Handler handler)
{
    // Taken before the subscription is listed: if this call builds a new client it attaches all
    // listed handlers, and this one would then be attached twice.
    sio::SocketIoClient *s = socket();
    m_subscriptions.removeIf([](const Subscription &sub) { return sub.hasContext && !sub.context; });
    // hasContext remembers that a context was given, since the pointer turns null when it dies.
    // Without one, the handler stays until off().
    Subscription sub{m_nextSubscription++, event, context, context != nullptr, std::move(handler), 0};
    sub.socketId = s->on(event, context, sub.handler);
    m_subscriptions.append(sub);
    return sub.id;
}

// Removes the handler from the client and from the list; without the second step the next client
// would get it again. An unknown id does nothing.
void Realtime::off(int subscription)
{
    for (qsizetype i = 0; i < m_subscriptions.size(); ++i)
        if (m_subscriptions.at(i).id == subscription) {
            if (m_socket)
                m_socket->off(m_subscriptions.at(i).socketId);
            m_subscriptions.removeAt(i);
            return;
        }
}

void Realtime::always(const QString &event, Handler handler)
{
    // Must be worked out before socket() runs, which would make the test true in every case.
    m_always.append({event, handler});
    // Building the connection attaches every permanent handler, this one too.
    const bool existed = m_socket && m_hasToken && m_token == Session::instance()->token();
    sio::SocketIoClient *s = socket();
    if (existed)
        s->on(event, nullptr, std::move(handler));
}

// Sends one request and calls `done` at most once, with the service's reply or a no-connection
// failure. Connected, it sends at once; otherwise it waits for the connection or the first time
// limit, whichever comes first.
void Realtime::ask(const QString &event, const QJsonObject &payload, QObject *context, Answer done)
{
    // The state of one request, shared by its callbacks and timers and freed when the last of them
    // is gone.
    struct Pending {
        QPointer<QObject> context;
        bool hasContext;
        Answer done;
        bool answered = false;
        QPointer<sio::SocketIoClient> socket;
        qint64 ackId = -1;
        QPointer<QTimer> timer;
        int connectHandler = 0;
    };
    auto pending = std::make_shared<Pending>();
    pending->context = context;
    pending->hasContext = context != nullptr;
    pending->done = std::move(done);

    auto answer = [pending](const QJsonObject &reply) {
        if (pending->answered)
            return;
        // Set before the callback runs, so a late reply or timer, or one set off by the callback
        // itself, finds the request closed.
        pending->answered = true;
        if (pending->timer)
            pending->timer->deleteLater();
        // After a timeout the client must forget the request, or it would go on waiting for the
        // reply.
        if (pending->socket && pending->ackId >= 0)
            pending->socket->dropAck(pending->ackId);
        // A context that has died gets no answer, while a request made without one is still
        // answered.
        if (!pending->done || (pending->hasContext && !pending->context))
            return;
        // An exception from the callback ends here and does not unwind into the timer or client
        // code that called it.
        try {
            pending->done(reply);
        } catch (...) {
        }
    };
    auto send = [this, pending, event, payload, answer] {
        if (pending->socket && pending->connectHandler)
            pending->socket->off(pending->connectHandler);
        // The client may have been replaced and deleted during the wait. The request is not moved
        // to the new one; it fails instead.
        if (!pending->socket) {
            answer(noConnectionReply());
            return;
        }
        if (pending->timer)
            pending->timer->deleteLater();
        pending->ackId = pending->socket->emitEvent(event, payload, [answer](const QJsonValue &reply) {
            // A reply that is not an object is handled as no connection, so callers can rely on
            // getting an object.
            answer(reply.isObject() ? reply.toObject() : noConnectionReply());
        });
        pending->timer = Timers::singleShot(this, kAnswerWait, [answer] { answer(noConnectionReply()); }, Timers::Guard);
    };

    sio::SocketIoClient *s = socket();
    pending->socket = s;
    if (s->isConnected()) {
        send();
        return;
    }
    // Wait for the connection (the re-join handler runs before this one),
    // then send anyway; the client buffers the emit if still not connected.
    auto waited = std::make_shared<bool>(false);
    // The connect handler and the timer share one flag; the first to run sends, the other does
    // nothing.
    pending->connectHandler = s->onConnect(this, [waited, send] {
        if (std::exchange(*waited, true))
            return;
        send();
    });
    // Tied to this object and not to the client, so the request still ends when its client is
    // dropped before connecting.
    pending->timer = Timers::singleShot(
        this, kConnectWait,
        [waited, send] {
            if (std::exchange(*waited, true))
                return;
            send();
        },
        Timers::Guard);
}

void Realtime::join(const QString &liveId, bool ghost, QObject *context, Answer done)
{
    // Listed before the answer comes, so a reconnect during the wait joins this live again.
    if (!m_joined.contains(liveId))
        m_joined.append(liveId);
    if (ghost) {
        if (!m_ghosts.contains(liveId))
            m_ghosts.append(liveId);
    } else {
        // An ordinary join after an invisible one must clear the mark, or the next reconnect would
        // join invisibly.
        m_ghosts.removeAll(liveId);
    }
    QJsonObject payload = withLive(liveId);
    if (ghost)
        payload.insert(QStringLiteral("ghost"), true);
    // Uses this object as context so the lists are corrected even after the screen has gone; the
    // screen's own context is checked just before its callback.
    ask(QStringLiteral("live:join"), payload, this,
        [this, liveId, ghost, ctx = QPointer<QObject>(context), hasContext = context != nullptr,
         done](const QJsonObject &answer) {
            QJsonObject result = answer;
            // An invisible join counts only if the answer confirms it. For {ok: true} without
            // ghost the user is in visibly, so the live is left at once and the caller gets ok:
            // false.
            const bool granted = !ghost || answer.value(QStringLiteral("ghost")) == QJsonValue(true);
            if (!isOk(answer) || !granted) {
                m_joined.removeAll(liveId);
                m_ghosts.removeAll(liveId);
                if (isOk(answer)) {
                    if (m_socket)
                        m_socket->emitEvent(QStringLiteral("live:leave"), withLive(liveId));
                    result = {{QStringLiteral("ok"), false},
                              {QStringLiteral("msg"), t(QStringLiteral("Não deu para entrar invisível nesta live."))}};
                }
            }
            if (done && (!hasContext || ctx))
                done(result);
        });
}

void Realtime::leave(const QString &liveId)
{
    // Taken off the lists even without a client, so that a later connection does not join the live
    // again.
    m_joined.removeAll(liveId);
    m_ghosts.removeAll(liveId);
    if (m_socket)
        m_socket->emitEvent(QStringLiteral("live:leave"), withLive(liveId));
}

void Realtime::peek(const QString &liveId, QObject *context, Answer done)
{
    // Follows join(): listed first, taken off on refusal, with this object as context so the list
    // stays right without the screen.
    if (!m_peeks.contains(liveId))
        m_peeks.append(liveId);
    ask(QStringLiteral("live:peek"), withLive(liveId), this,
        [this, liveId, ctx = QPointer<QObject>(context), hasContext = context != nullptr,
         done](const QJsonObject &answer) {
            if (!isOk(answer))
                m_peeks.removeAll(liveId);
            if (done && (!hasContext || ctx))
                done(answer);
        });
}

void Realtime::unpeek(const QString &liveId)
{
    // Nothing is sent for a live that was not being peeked at, so a second call is harmless.
    if (!m_peeks.removeAll(liveId))
        return;
    if (m_socket)
        m_socket->emitEvent(QStringLiteral("live:unpeek"), withLive(liveId));
}

void Realtime::chat(const QString &liveId, const QString &text, QObject *context, Answer done)
{
    QJsonObject payload = withLive(liveId);
    payload.insert(QStringLiteral("text"), text);
    ask(QStringLiteral("live:chat"), payload, context, std::move(done));
}

void Realtime::pin(const QString &liveId, const QString &messageId, QObject *context, Answer done)
{
    QJsonObject payload = withLive(liveId);
    // An empty id is sent as JSON null, not as an empty string.
    payload.insert(QStringLiteral("messageId"), messageId.isEmpty() ? QJsonValue() : QJsonValue(messageId));
    ask(QStringLiteral("live:pin"), payload, context, std::move(done));
}

// Unlike ask(), this drops the event when offline and neither buffers it nor expects an answer, so
// it suits only what may be lost.
void Realtime::emitNow(const QString &event, const QJsonObject &payload)
{
    if (isConnected())
        m_socket->emitEvent(event, payload);
}

void Realtime::like(const QString &liveId, int count)
{
    QJsonObject payload = withLive(liveId);
    payload.insert(QStringLiteral("count"), count);
    emitNow(QStringLiteral("live:like"), payload);
}

void Realtime::shared(const QString &liveId) { emitNow(QStringLiteral("live:share"), withLive(liveId)); }

void Realtime::fx(const QString &liveId, const QJsonObject &state)
{
    QJsonObject payload = withLive(liveId);
    // The keys of the state go beside liveId at the top level, so a liveId in the state would
    // replace the one given.
    for (auto it = state.begin(); it != state.end(); ++it)
        payload.insert(it.key(), it.value());
    emitNow(QStringLiteral("live:fx"), payload);
}

void Realtime::chatTyping(const QString &conversationId)
{
    emitNow(QStringLiteral("chat:typing"), {{QStringLiteral("conversationId"), conversationId}});
}

// The conversation is remembered even when offline, and the next connect opens it. An empty id
// closes, but only if one was open; going from one conversation to another sends just the new
// chat:open.
void Realtime::chatOpen(const QString &conversationId)
{
    const bool hadOne = !m_conversation.isEmpty();
    m_conversation = conversationId;
    if (!isConnected())
        return;
    if (!conversationId.isEmpty())
        m_socket->emitEvent(QStringLiteral("chat:open"), QJsonObject{{QStringLiteral("conversationId"), conversationId}});
    else if (hadOne)
        m_socket->emitEvent(QStringLiteral("chat:close"), QJsonObject{});
}

// Forgets the lives and the conversation so that the next connection does not bring them back. The
// handlers from on() and always() stay listed and are attached to the next client.
void Realtime::close()
{
    m_joined.clear();
    m_ghosts.clear();
    m_peeks.clear();
    m_conversation.clear();
    drop();
    m_token.clear();
    m_hasToken = false;
}

} // namespace tamvo::app

#include "chat/Chat.h"

#include "core/Api.h"
#include "core/Json.h"
#include "core/Realtime.h"
#include "core/Session.h"

#include <QJsonArray>
#include <QTimer>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace tamvo::app {

namespace {
constexpr int kRefreshDelayMs = 600;

// A counter reply's `unread`: 0 when the reply is no map or the key is
// absent or null; none (the refresh ends) when it is there but no number.
std::optional<int> unreadOfReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        return 0;
    const QJsonValue unread = reply.toObject().value(QStringLiteral("unread"));
    if (unread.isUndefined() || unread.isNull())
        return 0;
    if (!unread.isDouble())
        return std::nullopt;
    return Json::wholeInt(unread, 0);
}
} // namespace

Chat *Chat::instance()
{
    static auto *single = new Chat;
    return single;
}

Chat::Chat()
{
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    QObject::connect(m_refreshTimer, &QTimer::timeout, this, &Chat::refresh);
    // Each count is the service's, as large as an int; their sum may not be.
    auto sum = [this] {
        m_badge.set(int(std::min<qint64>(qint64(m_chatUnread.value()) + m_activityUnread.value(), INT_MAX)));
    };
    QObject::connect(&m_chatUnread, &IntNotifier::changed, this, sum);
    QObject::connect(&m_activityUnread, &IntNotifier::changed, this, sum);
    // Sign-out closes the realtime channel first, then clears us.
    QObject::connect(Session::instance(), &Session::clearing, this, &Chat::clear);
}

void Chat::start()
{
    Realtime *realtime = Realtime::instance();
    if (!m_started) {
        m_started = true;
        for (const char *name : {"chat:message", "chat:read", "chat:typing", "chat:changed"}) {
            const QString event = QString::fromLatin1(name);
            realtime->always(event, [this, event](const QJsonValue &payload) { received(event, payload); });
        }
        realtime->always(QStringLiteral("agency:changed"), [this](const QJsonValue &payload) {
            Session::instance()->refresh();
            publish(QStringLiteral("agency:changed"), payload);
        });
        realtime->always(QStringLiteral("inbox:changed"), [this](const QJsonValue &payload) {
            const QJsonValue unread = payload.toObject().value(QStringLiteral("unread"));
            if (payload.isObject() && unread.isDouble())
                m_inboxUnread.set(Json::wholeInt(unread, 0));
            publish(QStringLiteral("inbox:changed"), payload);
        });
        realtime->always(QStringLiteral("activity:unread"), [this](const QJsonValue &payload) {
            if (payload.isObject()) {
                const QJsonValue unread = payload.toObject().value(QStringLiteral("unread"));
                if (!unread.isUndefined() && !unread.isNull()) {
                    if (!unread.isDouble())
                        return;
                    m_activityUnread.set(Json::wholeInt(unread, 0));
                }
            }
            publish(QStringLiteral("activity:unread"), payload);
        });
    }
    realtime->connect();
    if (!m_openId.isEmpty())
        realtime->chatOpen(m_openId);
    refresh();
}

void Chat::received(const QString &name, const QJsonValue &payload)
{
    if (!payload.isObject())
        return;
    publish(name, payload);
    if (name == QLatin1String("chat:typing"))
        return;
    // Our own read, announced while the read that followed it is on its way:
    // that read covers it.
    if (name == QLatin1String("chat:read") && m_refreshing
        && payload.toObject().value(QStringLiteral("mine")).toBool())
        return;
    refreshSoon();
}

void Chat::publish(const QString &name, const QJsonValue &payload)
{
    QJsonObject event{{QStringLiteral("event"), name}};
    const QJsonObject entries = payload.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        event.insert(it.key(), it.value());
    // Listeners hear it after the realtime handler has returned.
    QMetaObject::invokeMethod(this, [this, event] { emit events(event); }, Qt::QueuedConnection);
}

void Chat::refreshSoon()
{
    m_refreshTimer->start();
}

void Chat::refresh()
{
    if (Session::instance()->token().isNull())
        return;
    // One pair of requests per change, not one per screen or event that saw
    // it: a read already due (a realtime event asked for it) covers this
    // call, and while one is on its way the next waits for it.
    if (m_refreshTimer->isActive())
        return;
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    struct Pair {
        std::optional<ApiResult> chats;
        std::optional<ApiResult> activity;
    };
    auto pair = std::make_shared<Pair>();
    auto both = [this, pair] {
        if (!pair->chats || !pair->activity)
            return;
        m_refreshing = false;
        if (std::exchange(m_refreshAgain, false))
            QMetaObject::invokeMethod(this, &Chat::refresh, Qt::QueuedConnection);
        if (!pair->chats->ok() || !pair->activity->ok())
            return;
        const std::optional<int> chats = unreadOfReply(pair->chats->value());
        if (!chats)
            return;
        m_chatUnread.set(*chats);
        const std::optional<int> activity = unreadOfReply(pair->activity->value());
        if (!activity)
            return;
        m_activityUnread.set(*activity);
        if (!Session::instance()->isAdmin())
            return;
        Api::get(QStringLiteral("/inbox/unread"))->then(this, [this](const ApiResult &r) {
            if (!r.ok())
                return;
            if (const std::optional<int> inbox = unreadOfReply(r.value()))
                m_inboxUnread.set(*inbox);
        });
    };
    Api::get(QStringLiteral("/chat/unread"))->then(this, [pair, both](const ApiResult &r) {
        pair->chats = r;
        both();
    });
    Api::get(QStringLiteral("/activity/unread"))->then(this, [pair, both](const ApiResult &r) {
        pair->activity = r;
        both();
    });
}

void Chat::open(const QString &conversationId)
{
    m_openId = conversationId.isEmpty() ? QString() : conversationId;
    Realtime::instance()->chatOpen(conversationId);
}

void Chat::typingIn(const QString &conversationId)
{
    Realtime::instance()->chatTyping(conversationId);
}

void Chat::clear()
{
    m_refreshTimer->stop();
    m_refreshing = false;
    m_refreshAgain = false;
    m_chatUnread.set(0);
    m_activityUnread.set(0);
    m_inboxUnread.set(0);
    m_openId.clear();
}

} // namespace tamvo::app

/*
 * Decides what a message from outside the current screen shows and where it leads. foreground()
 * turns a push into a notice, liveMessage() turns a chat event during a broadcast into a top
 * notice, and the actions of both end in openFromPush(), which picks the page by the "type" entry.
 * A chat message is announced by one of the two only: foreground() stays silent for chats during a
 * broadcast and liveMessage() stays silent outside one. Neither announces the conversation that is
 * already open.
 */
#include "shell/PushRouting.h"

#include "App.h"
#include "agency/AgencyDetail.h"
#include "agency/MyAgency.h"
#include "chat/Activity.h"
#include "chat/Chat.h"
#include "chat/ChatPage.h"
#include "chat/Inbox.h"
#include "room/LivePage.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Notice.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"

#include <QJsonObject>

namespace tamvo::app::PushRouting {

namespace {
QString typeOf(const PushData &data) { return data.value(QStringLiteral("type")); }

// Whether this conversation is the one on screen (none is open: never).
bool isOpen(const QString &conversationId)
{
    const QString open = Chat::instance()->openId();
    // The null test matters because Qt treats null and empty strings as equal: without it, an
    // empty id would count as open while no conversation is.
    return !open.isNull() && conversationId == open;
}
} // namespace

char16_t pushIcon(const QString &type)
{
    if (type == QLatin1String("live"))
        return ShellIcons::sensors;
    if (type == QLatin1String("chat"))
        return ShellIcons::chatBubble;
    if (type == QLatin1String("activity"))
        return ShellIcons::notificationsActive;
    if (type == QLatin1String("agency"))
        return ShellIcons::groups;
    if (type == QLatin1String("inbox"))
        return ShellIcons::inbox;
    return ShellIcons::notifications;
}

// An unknown type gives an empty label, which foreground() takes as the sign to leave out the
// action.
QString actionLabel(const QString &type)
{
    if (type == QLatin1String("live"))
        return t(QStringLiteral("Assistir"));
    static const QStringList opens{QStringLiteral("chat"), QStringLiteral("activity"), QStringLiteral("agency"),
                                   QStringLiteral("inbox")};
    return opens.contains(type) ? t(QStringLiteral("Abrir")) : QString();
}

void foreground(const QString &title, const QString &body, const PushData &data)
{
    const QString type = typeOf(data);
    if (type == QLatin1String("chat")) {
        // The conversation on screen, or a broadcast (its chats come as live alerts).
        const auto conversation = data.constFind(QStringLiteral("conversationId"));
        // A chat push without a conversation id cannot be matched and is still announced, unless a
        // broadcast is on.
        if (conversation != data.cend() && isOpen(*conversation))
            return;
        if (Message::inLive())
            return;
    }
    Navigator *area = App::navigator();
    if (!area)
        return;
    Message::NoticeOptions options;
    options.body = body;
    options.action = actionLabel(type);
    options.durationMs = 8000;
    options.glyph = pushIcon(type);
    // The button can be pressed long after this call has returned, so the lambda keeps its own
    // copy of the data.
    if (!options.action.isEmpty())
        options.onAction = [data] { openFromPush(data); };
    Message::notice(area, NoticeIcon::Info, title, options);
}

// The first matching type wins. An unknown type, or one that lacks the id it needs, opens nothing;
// activity and agency have a page to open even without an id.
void openFromPush(const PushData &data)
{
    if (!App::navigator())
        return;
    const QString type = typeOf(data);
    auto text = [&](const char *key) { return data.value(QString::fromLatin1(key)); };
    if (type == QLatin1String("activity")) {
        const QString activityId = text("activityId");
        if (!activityId.isEmpty()) {
            // Marked seen alongside the page; its failure changes nothing.
            Api::post(Api::path(QStringLiteral("/activity/{}/seen"), {activityId}))
                ->then(App::navigator(), [](const ApiResult &result) {
                    if (!result.ok())
                        return;
                    // The reply sets the unread count: {"unread": 3} sets 3, an object without
                    // that entry leaves the count alone, and a successful reply that is no object
                    // sets 0.
                    IntNotifier *unread = Chat::instance()->activityUnread();
                    if (!result.value().isObject()) {
                        unread->set(0);
                        return;
                    }
                    const QJsonValue value = result.value().toObject().value(QStringLiteral("unread"));
                    if (!value.isUndefined())
                        unread->set(value.toInt());
                });
        }
        // Opens without waiting for the request above, so a slow or failed reply does not hold up
        // the page.
        openActivity(App::navigator(), text("kind"), text("username"), text("videoId"), text("commentId"));
        return;
    }
    if (type == QLatin1String("inbox")) {
        if (!text("conversationId").isEmpty())
            openInboxChat(App::navigator(), text("conversationId"));
        return;
    }
    if (type == QLatin1String("agency")) {
        const QString agencyId = text("agencyId");
        if (Navigator *nav = App::navigator())
            nav->push(agencyId.isEmpty() ? static_cast<QWidget *>(new MyAgency) : new AgencyDetail(agencyId));
        return;
    }
    if (type == QLatin1String("chat") && data.contains(QStringLiteral("conversationId"))) {
        // The conversation may already be on screen by the time the action is pressed; opening it
        // again would stack a second page of it.
        if (!isOpen(text("conversationId")))
            openChat(App::navigator(), text("conversationId"));
        return;
    }
    if (type == QLatin1String("live") && data.contains(QStringLiteral("liveId")))
        LivePage::open(nullptr, text("liveId"), {}, false);
}

// Filters step by step and shows a notice only for an alerting message from someone else, during a
// broadcast, with a sender and a conversation id. The flags are compared with a JSON true, so 1 or
// "true" does not count.
void liveMessage(const QJsonObject &event)
{
    if (event.value(QStringLiteral("event")).toString() != QLatin1String("chat:message")
        || event.value(QStringLiteral("alert")) != QJsonValue(true))
        return;
    if (!Message::inLive())
        return;
    const QJsonValue message = event.value(QStringLiteral("message"));
    if (!message.isObject() || message.toObject().value(QStringLiteral("mine")) == QJsonValue(true))
        return;
    const QJsonValue from = event.value(QStringLiteral("from"));
    const QString conversationId = Format::plain(event.value(QStringLiteral("conversationId")));
    if (!from.isObject() || conversationId.isEmpty())
        return;
    if (isOpen(conversationId))
        return;
    Navigator *overlay = App::navigator();
    if (!overlay)
        return;
    const QJsonObject sender = from.toObject();
    const QString nickname = sender.value(QStringLiteral("nickname")).toString();
    // Created after the last early return, so no path leaves the widget without a taker.
    auto *avatar = new Avatar({nickname, sender.value(QStringLiteral("pictureUrl")).toString(), 38, 2.5, 2, false});
    Message::liveNotice(overlay, t(QStringLiteral("Abrir")), message.toObject().value(QStringLiteral("text")).toString(),
                        avatar, [conversationId] {
                            // Builds the same data as a chat push, so the tap takes the usual
                            // route, including its test for an open conversation.
                            openFromPush({{QStringLiteral("type"), QStringLiteral("chat")},
                                          {QStringLiteral("conversationId"), conversationId}});
                        },
                        nickname);
}

} // namespace tamvo::app::PushRouting

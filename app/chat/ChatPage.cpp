// A conversation's state: opening it, loading and paging its messages, its
// events, sending, answering a request, the menu and the message options.
#include "chat/ChatPage.h"

#include "App.h"
#include "accounts/EmailVerify.h"
#include "chat/Chat.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatParts.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "profile/PageRegistry.h"
#include "profile/Report.h"
#include "profile/UserProfile.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/ShellIcons.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// A reply with fewer messages than this is taken as the last page: 39 ends the paging, 40 leaves
// room for an older page. The requests do not send the number, so it has to match the service's
// page size; a larger value here would end the paging after the first reply.
constexpr int kChatPageSize = 40;
// The least time between two typing notices, kept by typed().
constexpr qint64 kTypingEveryMs = 2500;
constexpr char16_t chatCopyGlyph = 0xe14d;  // content_copy

// The application's own navigator stands in when the context is null or has none around it. The
// result can still be null, so callers check it.
Navigator *chatNavigatorAround(QWidget *context)
{
    Navigator *nav = context ? Navigator::nearest(context) : nullptr;
    return nav ? nav : App::navigator();
}

// Takes over the page: it goes to the navigator, or is deleted when there is none. In that case
// `closed` is not called, as it has not been connected yet.
void pushChat(QWidget *context, ChatPage *page, std::function<void()> closed)
{
    Navigator *nav = chatNavigatorAround(context);
    if (!nav) {
        delete page;
        return;
    }
    if (closed) {
        // The connection has no receiver to end it, so this guard keeps `closed` from running once
        // the screen that opened the chat is gone.
        QPointer<QWidget> screen(context ? context : nav);
        QObject::connect(page, &QObject::destroyed, [screen, closed] {
            if (screen)
                closed();
        });
    }
    nav->push(page);
}

// Strict on purpose of type: a missing field, the number 1 or the text "true" all count as false.
bool chatTrue(const QJsonValue &v) { return v == QJsonValue(true); }

// The profile pages open conversations through this.
const bool kChatWithRegistered = [] {
    // Runs during static initialisation, before main(), so it just registers the function and must
    // not need the application yet.
    PageRegistry::setChatWith([](QWidget *context, const QJsonObject &user, std::function<void()> closed) {
        openChatWith(context, user, std::move(closed));
    });
    return true;
}();
} // namespace

void openChat(QWidget *context, const QString &conversationId, std::function<void()> closed)
{
    if (conversationId.isEmpty())
        return;
    pushChat(context, new ChatPage(conversationId, {}), std::move(closed));
}

void openChatWith(QWidget *context, const QJsonObject &user, std::function<void()> closed)
{
    // There is no conversation id yet: id() stays empty until load() has asked for the chat with
    // this user and taken the reply.
    pushChat(context, new ChatPage({}, user), std::move(closed));
}

ChatPage::~ChatPage() { close(); }

void ChatPage::close()
{
    // The destructor calls close() as well, so the flag keeps m_uncover from running twice.
    if (m_closed)
        return;
    m_closed = true;
    const QString id = this->id();
    // Cleared only while it is still this conversation. If chat B was opened over chat A, closing
    // A finds B's id here and leaves it alone.
    if (!id.isEmpty() && Chat::instance()->openId() == id)
        Chat::instance()->open({});
    if (m_uncover)
        m_uncover();
}

// The id in the loaded conversation wins over the one the page was opened with. Empty means that
// neither is known, and the callers that send requests on their own check for that.
QString ChatPage::id() const
{
    if (m_conversation) {
        const QString loaded = Format::plain(m_conversation->value(QStringLiteral("id")));
        if (!loaded.isEmpty())
            return loaded;
    }
    return m_openedId;
}

QJsonObject ChatPage::other() const
{
    // Until the conversation is loaded, or when it names no other person, the user given at
    // opening serves instead.
    if (m_conversation && m_conversation->value(QStringLiteral("other")).isObject())
        return m_conversation->value(QStringLiteral("other")).toObject();
    return m_user;
}

QString ChatPage::name() const
{
    const QJsonObject o = other();
    QString n = o.value(QStringLiteral("nickname")).toString();
    if (n.isEmpty())
        n = o.value(QStringLiteral("username")).toString();
    return Format::safeText(n);
}

void ChatPage::load()
{
    ApiCall *call = nullptr;
    if (!m_openedId.isEmpty())
        call = Api::get(Api::path(QStringLiteral("/chat/{}"), {m_openedId}));
    else
        call = Api::post(Api::path(QStringLiteral("/chat/with/{}"), {Format::plain(m_user.value(QStringLiteral("id")))}));
    call->then(this, [this](const ApiResult &r) {
        const bool readable = r.ok() && r.value().isObject()
                              && r.value().toObject().value(QStringLiteral("conversation")).isObject();
        if (!readable) {
            // A reply of the wrong shape ends in the generic text, never a spinner.
            m_error = r.ok() ? t(QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."))
                             : r.error().message();
            redraw();
            return;
        }
        take(r.value().toObject());
        // Has to follow take(): for a chat opened from a user, id() is empty until take() has
        // stored the conversation.
        Chat::instance()->open(id());
        readSoon();
        emit loaded();
    });
}

void ChatPage::take(const QJsonObject &reply)
{
    m_conversation = reply.value(QStringLiteral("conversation")).toObject();
    const QList<QJsonObject> messages = Json::maps(reply.value(QStringLiteral("messages")));
    // Replaces the whole list, unlike reloadState(), which merges into it.
    m_model->take(messages, messages.size() < kChatPageSize);
    m_model->setOtherReadAt(m_conversation->value(QStringLiteral("otherReadAt")));
    redraw();
    m_list->toNewest(false);
}

void ChatPage::chatEvent(const QJsonObject &e)
{
    const QString id = this->id();
    // Events for other conversations are dropped, and so is everything that comes before this page
    // knows its id.
    if (id.isEmpty() || Format::plain(e.value(QStringLiteral("conversationId"))) != id)
        return;
    const QString name = e.value(QStringLiteral("event")).toString();
    if (name == QLatin1String("chat:message")) {
        if (!e.value(QStringLiteral("message")).isObject())
            return;
        const QJsonObject message = e.value(QStringLiteral("message")).toObject();
        // Measured before the message is added, since a new row can move the maximum. With a
        // maximum of 1000, a position of 996 still counts as the newest end and 995 does not, so a
        // reader further up is not pulled down.
        const bool atNewest = m_list->verticalScrollBar()->value() >= m_list->verticalScrollBar()->maximum() - 4;
        m_model->add(message);
        // Another widget is in the middle, so the page is redrawn to let the list take its place.
        if (m_middle->currentWidget() != m_list)
            redraw();
        if (atNewest)
            m_list->toNewest(false);
        // A message from the other person ends their typing state and has to be marked as read;
        // one of the user's own does neither.
        if (!chatTrue(message.value(QStringLiteral("mine")))) {
            m_otherTyping = false;
            redrawHeader();
            readSoon();
        }
    } else if (name == QLatin1String("chat:read")) {
        // The user's own read event must not move the receipt, which tells how far the other
        // person has read. The date goes into both the conversation and the model, to keep the two
        // the same.
        if (!chatTrue(e.value(QStringLiteral("mine"))) && m_conversation) {
            m_conversation->insert(QStringLiteral("otherReadAt"), e.value(QStringLiteral("readAt")));
            m_model->setOtherReadAt(e.value(QStringLiteral("readAt")));
        }
    } else if (name == QLatin1String("chat:typing")) {
        m_otherTyping = true;
        // Starting a running timer restarts it, so the timeout counts from the latest typing
        // event.
        m_typingTimer->start();
        redrawHeader();
    } else if (name == QLatin1String("chat:changed")) {
        reloadState();
    }
}

// A timer that is already running starts over, so several messages in a row put off one timeout
// instead of adding more.
void ChatPage::readSoon() { m_readTimer->start(); }

void ChatPage::reloadState()
{
    const QString id = this->id();
    if (id.isEmpty())
        return;
    // Refreshes the conversation without losing the older pages already held: the model drops
    // messages whose id it knows and adds the rest. A failed or unreadable reply leaves the page
    // as it was.
    Api::get(Api::path(QStringLiteral("/chat/{}"), {id}))->then(this, [this](const ApiResult &r) {
        if (!r.ok() || !r.value().toObject().value(QStringLiteral("conversation")).isObject())
            return;
        m_conversation = r.value().toObject().value(QStringLiteral("conversation")).toObject();
        m_model->setOtherReadAt(m_conversation->value(QStringLiteral("otherReadAt")));
        const QList<QJsonObject> messages = Json::maps(r.value().toObject().value(QStringLiteral("messages")));
        // Oldest first, so each lands in date order; held messages stay.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it)
            m_model->add(*it);
        redraw();
    });
}

void ChatPage::older()
{
    const QString id = this->id();
    // One request at a time, and none once the start is reached. An empty list has no oldest id to
    // ask before.
    if (m_loadingOlder || m_model->atStart() || m_model->count() == 0 || id.isEmpty())
        return;
    m_loadingOlder = true;
    Api::get(Api::path(QStringLiteral("/chat/{}/messages"), {id}), {{QStringLiteral("before"), m_model->oldestId()}})
        ->then(this, [this](const ApiResult &r) {
            // Cleared before the reply is checked, so a failed page can be asked for again.
            m_loadingOlder = false;
            if (!r.ok() || !r.value().isObject())
                return;
            const QList<QJsonObject> rows = Json::maps(r.value().toObject().value(QStringLiteral("rows")));
            m_model->appendOlder(rows, rows.size() < kChatPageSize);
        });
}

void ChatPage::lifecycle(Qt::ApplicationState state)
{
    m_lifecycle = state;
    if (state == Qt::ApplicationActive) {
        // Without a loaded conversation there is nothing to reopen yet; load() does it when its
        // reply comes. The inactive state matches neither branch, so a mere loss of focus keeps
        // the conversation open.
        if (!id().isEmpty() && m_conversation) {
            Chat::instance()->open(id());
            readSoon();
        }
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        Chat::instance()->open({});
    }
}

void ChatPage::typed()
{
    const QString id = this->id();
    if (id.isEmpty() || !m_field || m_field->toPlainText().trimmed().isEmpty())
        return;
    const QDateTime now = m_now();
    // After a notice, typing 2499 ms later sends nothing and 2500 ms later sends the next one.
    // msecsTo() gives 0 for an invalid date, which would hold back every notice, so
    // m_lastTypingSent has to start as a valid date in the past.
    if (m_lastTypingSent.msecsTo(now) < kTypingEveryMs)
        return;
    m_lastTypingSent = now;
    Chat::instance()->typingIn(id);
}

void ChatPage::send()
{
    if (!m_field)
        return;
    const QString text = m_field->toPlainText().trimmed();
    const QString id = this->id();
    if (text.isEmpty() || m_sending || id.isEmpty())
        return;
    // Comes before m_sending is set, so a refusal here leaves nothing to undo.
    if (!EmailVerify::check())
        return;
    // Blocks a second send until the reply arrives, which clears it on success and failure alike.
    m_sending = true;
    rebuildBottom();
    Api::post(Api::path(QStringLiteral("/chat/{}/messages"), {id}), {{QStringLiteral("text"), text}})
        ->then(this, [this](const ApiResult &r) {
            m_sending = false;
            const QJsonObject reply = r.value().toObject();
            if (!r.ok() || !reply.value(QStringLiteral("message")).isObject()) {
                // A successful reply without a message has no error to read, so none is passed on.
                // The text stays in the field for another try, and reloadState() fetches what the
                // service now holds.
                Message::error(this, r.ok() ? std::nullopt : std::optional<ApiException>(r.error()));
                reloadState();
                rebuildBottom();
                return;
            }
            if (m_field)
                m_field->clear();
            // The same message may already have come in through chatEvent(); the model then drops
            // this copy by its id.
            m_model->add(reply.value(QStringLiteral("message")).toObject());
            if (reply.value(QStringLiteral("conversation")).isObject())
                m_conversation = reply.value(QStringLiteral("conversation")).toObject();
            redraw();
            m_list->toNewest(true);
        });
}

void ChatPage::accept()
{
    const QString id = this->id();
    Message::guard(this, Api::post(Api::path(QStringLiteral("/chat/{}/accept"), {id})),
                   [this](bool ok, const QJsonValue &reply) {
                       if (!ok)
                           return;
                       // A reply without a conversation keeps the one already held.
                       if (reply.toObject().value(QStringLiteral("conversation")).isObject())
                           m_conversation = reply.toObject().value(QStringLiteral("conversation")).toObject();
                       redraw();
                       Chat::instance()->refresh();
                   });
}

void ChatPage::decline()
{
    Message::confirm(
        this, t(QStringLiteral("Recusar mensagens?")),
        t(QStringLiteral("{0} não vai conseguir mandar mais mensagens para você, a não ser que vocês passem a se seguir."),
          {Format::safeText(other().value(QStringLiteral("nickname")))}),
        t(QStringLiteral("Recusar")),
        [this](bool yes) {
            if (!yes)
                return;
            Message::guard(this, Api::post(Api::path(QStringLiteral("/chat/{}/decline"), {id()})),
                           [this](bool ok, const QJsonValue &) {
                               if (!ok)
                                   return;
                               // Refreshed before going back, so that leaving this page is the
                               // last step and nothing uses it afterwards.
                               Chat::instance()->refresh();
                               if (Navigator *nav = Navigator::nearest(this))
                                   nav->back();
                           });
        },
        true);
}

void ChatPage::menu(const QString &choice)
{
    if (choice == QLatin1String("profile")) {
        const QString username = other().value(QStringLiteral("username")).toString();
        Navigator *nav = Navigator::nearest(this);
        if (username.isEmpty() || !nav)
            return;
        auto *profile = new UserProfile(username);
        QPointer<ChatPage> self(this);
        // The profile page may have changed how the two users stand to each other, so the
        // conversation is fetched again once that page is destroyed.
        connect(profile, &QObject::destroyed, this, [self] {
            if (self)
                self->reloadState();
        });
        nav->push(profile);
    } else if (choice == QLatin1String("report")) {
        // The empty braces make a null string, which safety() takes as a report without a message.
        safety({});
    } else if (choice == QLatin1String("clear")) {
        Message::confirm(
            this, t(QStringLiteral("Apagar conversa")),
            t(QStringLiteral("As mensagens somem só para você. {0} continua vendo a conversa."), {name()}),
            t(QStringLiteral("Apagar")),
            [this](bool yes) {
                if (!yes)
                    return;
                Message::guard(this, Api::del(Api::path(QStringLiteral("/chat/{}"), {id()})),
                               [this](bool ok, const QJsonValue &) {
                                   if (ok)
                                       if (Navigator *nav = Navigator::nearest(this))
                                           nav->back();
                               });
            },
            true);
    }
}

void ChatPage::safety(const QString &message)
{
    Report::Where where;
    // Null and empty differ here: an empty text still counts as a message and is passed on.
    if (!message.isNull())
        where.message = message;
    Report::showSafety(this, name(), Format::plain(other().value(QStringLiteral("id"))), where, [this](bool blocked) {
        if (!blocked)
            return;
        Chat::instance()->refresh();
        if (Navigator *nav = Navigator::nearest(this))
            nav->back();
    });
}

void ChatPage::messageOptions(int messageIndex)
{
    if (messageIndex < 0 || messageIndex >= m_model->count())
        return;
    // A copy, because the index does not last while the options are open: a newer message arriving
    // turns index 3 into 4. The choice made later still copies or reports the message that was
    // pressed.
    const QJsonObject message = m_model->at(messageIndex);
    QList<ChatOption> options{{chatCopyGlyph, t(QStringLiteral("Copiar")), QStringLiteral("copy")}};
    if (!chatTrue(message.value(QStringLiteral("mine"))))
        options.append({ShellIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), QStringLiteral("report")});
    chatOptions(this, QStringLiteral("chatMessageSheet"), options, [this, message](const QString &choice) {
        const QString text = message.value(QStringLiteral("text")).toString();
        if (choice == QLatin1String("copy")) {
            QGuiApplication::clipboard()->setText(text);
            Message::show(this, t(QStringLiteral("Mensagem copiada!")));
        } else if (choice == QLatin1String("report")) {
            safety(text);
        }
    });
}

} // namespace tamvo::app

/*
 * Holds the messages tab and the page for starting a new chat. The tab asks the server for
 * conversations and for the people in the strip, waits for both replies, stores them in its
 * members and lets redraw rebuild the content from there. Chat events mark the tab stale, and a
 * reload follows soon if it is active or on its next activation if not. Opening a chat or the new
 * chat page hands over a way back to load, so the list is fetched again afterwards. The new chat
 * page shows followed people or search results and passes the chosen one to openChatWith.
 */
#include "chat/Messages.h"

#include "chat/Activity.h"
#include "chat/Chat.h"
#include "chat/ChatPage.h"
#include "chat/ChatParts.h"
#include "chat/ChatTime.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/LiveFocus.h"
#include "profile/LiveAvatar.h"
#include "profile/UserProfile.h"
#include "ui/FocusSoon.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"

#include <QAbstractButton>
#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>

namespace tamvo::app {

namespace {
constexpr int kMessagesWidth = 720;
// Each further event restarts this wait, so a burst of messages ends in one load half a second
// after the last.
constexpr int kReloadMs = 500;
// Pause in typing before a search is sent, so that a quickly typed word costs one request instead
// of one for each letter.
constexpr int kSearchMs = 350;
constexpr char16_t messagesPenGlyph = 0xe745;    // edit_square
constexpr char16_t messagesMailGlyph = 0xe151;   // markunread
constexpr char16_t messagesSearchGlyph = 0xe8b6; // search
constexpr char16_t messagesPersonSearchGlyph = 0xf106; // person_search

// Gathers what an avatar needs from a person object. onNotLive is left unset, because each caller
// has its own action for it.
LiveAvatar::Options personAvatar(const QJsonObject &person, int size)
{
    LiveAvatar::Options o;
    o.nickname = Format::safeText(person.value(QStringLiteral("nickname")));
    o.pictureUrl = person.value(QStringLiteral("pictureUrl")).toString();
    o.username = person.value(QStringLiteral("username")).toString();
    o.userId = Format::plain(person.value(QStringLiteral("id")));
    o.liveId = Format::plain(person.value(QStringLiteral("liveId")));
    o.size = size;
    return o;
}

// One conversation: the person, the last message, the time and the unread count.
QWidget *conversationRow(const QJsonObject &c, std::function<void()> tap, std::function<void()> hold, QWidget *parent)
{
    auto *row = new ChatTapRow(tap, hold, parent);
    row->setObjectName(QStringLiteral("conversationRow_") + Format::plain(c.value(QStringLiteral("id"))));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    const QJsonObject other = c.value(QStringLiteral("other")).toObject();
    LiveAvatar::Options avatar = personAvatar(other, 52);
    // The avatar gets the row's own tap action, so both lead to the same conversation.
    avatar.onNotLive = tap;
    line->addWidget(new LiveAvatar(avatar, row));
    const double unreadValue = c.value(QStringLiteral("unread")).toDouble(0);
    // The count is cut to a whole number, so 2.9 gives 2 and 0.5 gives 0. A missing value is 0 as
    // well, and anything below 1 draws the row as read.
    const int unread = int(std::trunc(unreadValue));
    const bool hasUnread = unread >= 1;
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto *name = new SafeText(other.value(QStringLiteral("nickname")).toString(), row);
    name->setObjectName(QStringLiteral("conversationName"));
    name->setTextFont(AppTheme::body(Tokens::textGhost, QFont::Black));
    name->setMaxLines(1);
    middle->addWidget(name);
    const QJsonValue lastValue = c.value(QStringLiteral("last"));
    QString preview;
    QString at;
    // A conversation without a last message keeps its row, with preview and time empty.
    if (lastValue.isObject()) {
        const QJsonObject last = lastValue.toObject();
        QString text = Format::safeText(last.value(QStringLiteral("text")));
        // Line breaks become spaces so that the single preview line can show more than the first
        // line of the message.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        preview = last.value(QStringLiteral("mine")) == QJsonValue(true) ? t(QStringLiteral("Você: {0}"), {text}) : text;
        at = chatTime(last.value(QStringLiteral("at")));
    }
    auto *last = new TextView(preview, row);
    last->setObjectName(QStringLiteral("conversationLast"));
    last->setTextFont(AppTheme::body(Tokens::textLabel, hasUnread ? QFont::Bold : QFont::Normal));
    last->setRole(hasUnread ? ColorRole::text : ColorRole::muted);
    last->setMaxLines(1);
    middle->addWidget(last);
    line->addLayout(middle, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *time = new TextView(at, row);
    time->setObjectName(QStringLiteral("conversationTime"));
    time->setTextFont(AppTheme::body(Tokens::textXs));
    time->setAlignment(Qt::AlignRight);
    // The pink is used through the custom role, for rows with unread messages; the others take the
    // dim role.
    time->setRole(hasUnread ? ColorRole::custom : ColorRole::dim, TamvoPalette::pink());
    right->addWidget(time);
    // Without unread messages a fixed gap takes the place of the pill under the time.
    if (hasUnread)
        right->addWidget(chatCountPill(unread, row), 0, Qt::AlignRight);
    else
        right->addSpacing(18);
    line->addLayout(right);
    return row;
}

} // namespace

// ---- the tab ---------------------------------------------------------------------

Messages::Messages(bool active, QWidget *parent) : QWidget(parent), m_active(active), m_reload(new QTimer(this))
{
    setObjectName(QStringLiteral("messages"));
    // m_active already has this value from the initializer list, so a property event sent from
    // here finds no change in setActive and starts no load.
    setProperty("active", active);
    m_reload->setSingleShot(true);
    m_reload->setInterval(kReloadMs);
    connect(m_reload, &QTimer::timeout, this, &Messages::load);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(this);
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(20, 14, 12, 6);
    auto *title = new TextView(t(QStringLiteral("Mensagens")), header);
    title->setObjectName(QStringLiteral("messagesTitle"));
    title->setTextFont(AppTheme::display(22));
    head->addWidget(title, 1);
    auto *pen = chatIconButton(header, QStringLiteral("messagesNew"), messagesPenGlyph, t(QStringLiteral("Nova mensagem")));
    connect(pen, &QToolButton::clicked, this, &Messages::newChat);
    head->addWidget(pen);
    column->addWidget(header);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("messagesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll, 1);
    Refresh::bind(this, [this] { load(); });
    connect(Chat::instance(), &Chat::events, this, [this](const QJsonObject &e) {
        // Typing changes nothing this list shows. Every other event marks the data as old,
        // whatever it is about.
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("chat:typing"))
            return;
        m_stale = true;
        // A tab in the background makes no request for events. It keeps the stale mark, and
        // setActive loads when the tab comes to the front.
        if (m_active)
            m_reload->start();
    });
    // Nothing is loaded yet, so this draws the spinner. A tab created inactive stays like that
    // until it is first activated.
    redraw();
    if (m_active)
        load();
}

// The tab is switched on and off through its "active" property: a change arrives here as an event
// and is passed to setActive. The event still goes on to QWidget afterwards.
bool Messages::event(QEvent *e)
{
    if (e->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "active")
        setActive(property("active").toBool());
    return QWidget::event(e);
}

void Messages::setActive(bool active)
{
    const bool was = m_active;
    m_active = active;
    // Only the step from inactive to active loads; setting the same state again costs nothing.
    if (active && !was)
        load();
}

void Messages::load()
{
    // Cleared at the start rather than at the end, so an event that comes in while the requests
    // run marks the tab stale again and is not lost.
    m_stale = false;
    // Loads overlap (events, switches, returns): only the newest one's replies count.
    const int request = ++m_loadSeq;
    struct Both {
        std::optional<ApiResult> chats;
        std::optional<ApiResult> bubbles;
    };
    // Both callbacks run after this function has returned, so the two results live in shared
    // memory that lasts as long as a callback holds it.
    auto both = std::make_shared<Both>();
    QPointer<Messages> self(this);
    auto done = [self, both, request] {
        // This runs once for each reply. The first run finds the other result empty and stops; the
        // second has both and goes on, whichever order they came in.
        if (!self || !both->chats || !both->bubbles || request != self->m_loadSeq)
            return;
        const bool ok = both->chats->ok() && both->bubbles->ok() && both->chats->value().isObject();
        if (!ok) {
            // Set after a failure too, because redraw shows the spinner for as long as m_loaded is
            // false.
            self->m_loaded = true;
            self->redraw();
            // A failed reload over existing conversations stays quiet and keeps the old rows. The
            // message appears only when there are none to show.
            if (self->m_conversations.isEmpty()) {
                // Names the request that failed, the conversations first if both did. When both
                // succeeded but the conversations came in the wrong shape there is no error to
                // pass on, and Message::error gets none.
                const ApiResult &failed = both->chats->ok() ? *both->bubbles : *both->chats;
                Message::error(self, failed.ok() ? std::nullopt : std::optional<ApiException>(failed.error()));
            }
            emit self->loadedNow();
            return;
        }
        const QJsonObject chats = both->chats->value().toObject();
        self->m_conversations = Json::maps(chats.value(QStringLiteral("rows")));
        self->m_requests = Json::maps(chats.value(QStringLiteral("requests")));
        self->m_bubbles = Json::maps(both->bubbles->value().toObject().value(QStringLiteral("rows")));
        self->m_loaded = true;
        // Once the last request has been dealt with, the view goes back to the conversations
        // instead of staying on an empty list.
        if (self->m_requests.isEmpty())
            self->m_showRequests = false;
        self->redraw();
        Chat::instance()->refresh();
        emit self->loadedNow();
    };
    Api::get(QStringLiteral("/chat"))->then(this, [both, done](const ApiResult &r) {
        both->chats = r;
        done();
    });
    Api::get(QStringLiteral("/chat/bubbles"))->then(this, [both, done](const ApiResult &r) {
        both->bubbles = r;
        done();
    });
}

void Messages::open(const QJsonObject &conversation)
{
    // The callback may be run long after this call, when the tab could be gone. The QPointer turns
    // null in that case and the load is skipped.
    QPointer<Messages> self(this);
    openChat(this, Format::plain(conversation.value(QStringLiteral("id"))), [self] {
        if (self)
            self->load();
    });
}

void Messages::talkTo(const QJsonObject &user)
{
    QPointer<Messages> self(this);
    openChatWith(this, user, [self] {
        if (self)
            self->load();
    });
}

void Messages::newChat()
{
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        return;
    auto *page = new NewChat;
    QPointer<Messages> self(this);
    // Tied to the page's destruction, so the list is reloaded however the page was left, whether
    // by going back or by picking someone.
    connect(page, &QObject::destroyed, this, [self] {
        if (self)
            self->load();
    });
    nav->push(page);
}

void Messages::options(const QJsonObject &conversation)
{
    const QJsonObject other = conversation.value(QStringLiteral("other")).toObject();
    // The third value of each entry is the key that the callback below receives, so both places
    // must use the same words.
    chatOptions(this, QStringLiteral("conversationOptions"),
                {{ShellIcons::person, t(QStringLiteral("Ver perfil")), QStringLiteral("profile")},
                 {0xe872, t(QStringLiteral("Apagar conversa")), QStringLiteral("clear"), true}},
                [this, conversation, other](const QString &choice) {
                    if (choice == QLatin1String("profile")) {
                        if (Navigator *nav = Navigator::nearest(this))
                            nav->push(new UserProfile(other.value(QStringLiteral("username")).toString()));
                    } else if (choice == QLatin1String("clear")) {
                        Message::confirm(
                            this, t(QStringLiteral("Apagar conversa")),
                            t(QStringLiteral("As mensagens somem só para você. {0} continua vendo a conversa."),
                              {Format::safeText(other.value(QStringLiteral("nickname")))}),
                            t(QStringLiteral("Apagar")),
                            [this, conversation](bool yes) {
                                // Declining the question ends here; nothing has been sent at this
                                // point.
                                if (!yes)
                                    return;
                                Message::guard(this,
                                               Api::del(Api::path(QStringLiteral("/chat/{}"),
                                                                  {Format::plain(conversation.value(QStringLiteral("id")))})),
                                               [this](bool ok, const QJsonValue &) {
                                                   // The row is not taken out locally. After a
                                                   // successful deletion the whole list is fetched
                                                   // again, and after a failure it stays as it is.
                                                   if (ok)
                                                       load();
                                               });
                            },
                            true);
                    }
                });
}

void Messages::showRequests(bool requests)
{
    // Both lists are already in memory, so changing between them needs a redraw but no request.
    m_showRequests = requests;
    redraw();
}

QWidget *Messages::strip()
{
    // Created without a parent; the layout in redraw that receives the strip takes it over.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("messagesStrip"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(112);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *line = new QHBoxLayout(inner);
    // Room above for the rings of people on air.
    line->setContentsMargins(8, 10, 8, 2);
    line->setSpacing(0);
    for (const QJsonObject &person : std::as_const(m_bubbles)) {
        auto *item = new QWidget(inner);
        item->setObjectName(QStringLiteral("bubble_") + Format::plain(person.value(QStringLiteral("id"))));
        item->setFixedWidth(78);
        auto *col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        LiveAvatar::Options avatar = personAvatar(person, 58);
        // The person is copied into the action, because m_bubbles is replaced by the next load
        // while this avatar may still be on screen.
        avatar.onNotLive = [this, person] { talkTo(person); };
        col->addWidget(new LiveAvatar(avatar, item), 0, Qt::AlignHCenter);
        const QString nickname = person.value(QStringLiteral("nickname")).toString();
        // Only the part before the first space fits under the avatar: "Ana Maria" becomes "Ana".
        auto *label = new SafeText(nickname.section(QLatin1Char(' '), 0, 0), item);
        label->setObjectName(QStringLiteral("bubbleName"));
        label->setTextFont(AppTheme::body(Tokens::textSm, QFont::Bold));
        label->setAlignment(Qt::AlignHCenter);
        label->setMaxLines(1);
        col->addWidget(label);
        line->addWidget(item);
    }
    line->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

void Messages::redraw()
{
    // The content is built anew each time, so the position is read first and set again after the
    // swap. Here it is counted from the top, as new conversations do not push the view to an end.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("messagesContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(8, 0, 8, 16);
    col->setSpacing(8);
    if (!m_bubbles.isEmpty()) {
        // The strip is drawn whenever there are people for it. The hint that replaces it waits for
        // m_loaded, so it does not flash up before the first reply.
        col->addWidget(strip());
    } else if (m_loaded) {
        auto *hint = new TextView(
            t(QStringLiteral("Quem você segue aparece aqui. Quando a pessoa estiver ao vivo, a bolinha pisca.")), content);
        hint->setObjectName(QStringLiteral("messagesHint"));
        hint->setRole(ColorRole::muted);
        hint->setTextFont(AppTheme::body(Tokens::textLabel));
        hint->setWrap(true);
        col->addWidget(hint);
    }
    col->addWidget(new ActivityEntry(content));
    auto *tabs = new QHBoxLayout;
    auto *chats = chatPill(t(QStringLiteral("Conversas")), !m_showRequests, content);
    chats->setObjectName(QStringLiteral("messagesTabChats"));
    connect(chats, &QAbstractButton::clicked, this, [this] { showRequests(false); });
    // The number is added only when there are requests: none gives the plain word, three give it
    // with (3).
    auto *requests = chatPill(m_requests.isEmpty() ? t(QStringLiteral("Pedidos"))
                                                          : t(QStringLiteral("Pedidos ({0})"), {QString::number(m_requests.size())}),
                                     m_showRequests, content);
    requests->setObjectName(QStringLiteral("messagesTabRequests"));
    connect(requests, &QAbstractButton::clicked, this, [this] { showRequests(true); });
    tabs->addWidget(chats);
    tabs->addWidget(requests);
    tabs->addStretch(1);
    col->addLayout(tabs);
    if (m_showRequests) {
        auto *line = new TextView(t(QStringLiteral("Mensagens de quem você não segue de volta. Abra para aceitar ou recusar.")),
                                  content);
        line->setObjectName(QStringLiteral("messagesRequestsLine"));
        line->setRole(ColorRole::muted);
        line->setTextFont(AppTheme::body(Tokens::textSm));
        line->setWrap(true);
        col->addWidget(line);
    }
    const QList<QJsonObject> &rows = m_showRequests ? m_requests : m_conversations;
    // The spinner belongs to the first load alone. Later reloads leave the current rows in place
    // until the new ones are there.
    if (!m_loaded) {
        col->addWidget(chatSpinner(content), 0, Qt::AlignHCenter);
    } else if (!rows.isEmpty()) {
        // Each row's actions hold their own copy of the conversation, so they stay valid after
        // load has replaced the lists.
        for (const QJsonObject &c : rows)
            col->addWidget(conversationRow(c, [this, c] { open(c); }, [this, c] { options(c); }, content));
    } else if (m_showRequests) {
        auto *empty = new EmptyState(messagesMailGlyph, t(QStringLiteral("Nenhum pedido")), {}, nullptr, content);
        empty->setObjectName(QStringLiteral("messagesNoRequests"));
        col->addWidget(empty);
    } else {
        auto *start = new GradientButton(t(QStringLiteral("Nova mensagem")), [this] { newChat(); });
        start->setObjectName(QStringLiteral("messagesStart"));
        start->setIconGlyph(messagesPenGlyph);
        start->setExpand(true);
        auto *empty = new EmptyState(ShellIcons::chatBubbleOutline, t(QStringLiteral("Nenhuma conversa ainda")),
                                     t(QStringLiteral("Toque numa bolinha ou no lápis para começar.")), start, content);
        empty->setObjectName(QStringLiteral("messagesEmpty"));
        col->addWidget(empty);
    }
    col->addStretch(1);
    auto *contained = new Contained(content, kMessagesWidth);
    // A click on one of the two tab pills runs this redraw from inside the old content. Taking
    // that out and deleting it later keeps the pill alive until its click is finished, which
    // setWidget alone would not do.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(contained);
    if (old)
        old->deleteLater();
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // A stale tab shown again loads right after this redraw.
    if (m_active && m_stale && m_loaded) {
        // Cleared before the load is queued, so another redraw in between does not queue a second
        // one. The zero timer lets the current call finish first, since redraw is itself called at
        // the end of a load.
        m_stale = false;
        QTimer::singleShot(0, this, &Messages::load);
    }
}

// ---- new chat ------------------------------------------------------------------------

NewChat::NewChat(QWidget *parent) : QWidget(parent), m_debounce(new QTimer(this))
{
    setObjectName(QStringLiteral("newChat"));
    // Paired with uncover in the destructor, so the cover lasts exactly as long as this page
    // exists.
    LiveFocus::cover();
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchMs);
    // The text is read when the timer ends, not when it starts, so the search uses what stands in
    // the field at that moment.
    connect(m_debounce, &QTimer::timeout, this, [this] { find(m_search->text().trimmed()); });
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 8, 16, 16);
    Field::Options o;
    o.hint = t(QStringLiteral("Buscar por nome ou @"));
    o.prefixIcon = messagesSearchGlyph;
    m_search = new Field(o, body);
    m_search->setObjectName(QStringLiteral("newChatSearch"));
    connect(m_search, &Field::textChanged, this, &NewChat::changed);
    col->addWidget(m_search);
    m_section = new TextView(t(QStringLiteral("Quem você segue")), body);
    m_section->setObjectName(QStringLiteral("newChatSection"));
    // The cast holds because the object was created as a TextView just above; m_section must not
    // be given another kind of widget before these two lines.
    static_cast<TextView *>(m_section)->setTextFont(AppTheme::body(Tokens::textLabel, QFont::Bold));
    static_cast<TextView *>(m_section)->setRole(ColorRole::muted);
    col->addWidget(m_section);
    auto *scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    auto *frame = new PageFrame(t(QStringLiteral("Nova mensagem")), {}, new Contained(body, kMessagesWidth), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    redraw();
    // The editor may be missing, and then the page simply opens without focus in the field.
    if (QWidget *editor = m_search->editor())
        focusSoon(editor);
    Api::get(QStringLiteral("/chat/bubbles"))->then(this, [this](const ApiResult &r) {
        // Cleared on failure too, because redraw shows nothing but the spinner while it is set. A
        // failed request then leaves the followed list empty.
        m_loading = false;
        if (r.ok())
            m_followed = Json::maps(r.value().toObject().value(QStringLiteral("rows")));
        redraw();
    });
}

NewChat::~NewChat() { LiveFocus::uncover(); }

void NewChat::changed(const QString &)
{
    // Redrawn at once so the page changes between followed people and search results with the
    // first or last letter. The search itself waits for the timer, which each change restarts.
    redraw();
    m_debounce->start();
}

void NewChat::find(const QString &query)
{
    // Counted up even for an empty query. A reply still on its way for earlier text then carries
    // an old number and cannot fill the list that was just cleared.
    const int sequence = ++m_sequence;
    if (query.isEmpty()) {
        m_results.clear();
        redraw();
        return;
    }
    Api::get(QStringLiteral("/user/search"), {{QStringLiteral("q"), query}})->then(this, [this, sequence](const ApiResult &r) {
        // A failed search is dropped without a message, and the previous results stay.
        if (sequence != m_sequence || !r.ok())
            return;
        QList<QJsonObject> rows;
        for (const QJsonObject &row : Json::maps(r.value().toObject().value(QStringLiteral("rows")))) {
            // The user and people marked as blocked are left out of the results, as they are not
            // offered for a chat.
            if (row.value(QStringLiteral("isMe")) == QJsonValue(true) || row.value(QStringLiteral("isBlocked")) == QJsonValue(true))
                continue;
            rows.append(row);
        }
        m_results = rows;
        redraw();
    });
}

void NewChat::pick(const QJsonObject &user)
{
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        return;
    // The picker leaves: back from the conversation lands on the tab.
    QWidget *context = nav;
    // The navigator was stored as the context beforehand, because this page leaves the stack here
    // and cannot serve for opening the chat.
    nav->pop();
    // No callback is passed; the tab reloads when this page is destroyed, as arranged in
    // Messages::newChat.
    openChatWith(context, user);
}

void NewChat::redraw()
{
    // takeAt hands over the layout item but not the widget in it, so each is released separately.
    // The closing stretch has no widget, and for it only the item is deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater leaves the old row in place until the event loop runs, so it is hidden
            // now to keep it from showing through the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Spaces alone do not count as typing, which matches the trimmed text that find receives.
    const bool typed = !m_search->text().trimmed().isEmpty();
    m_section->setVisible(!typed);
    // Until the followed people are answered the spinner is shown even if something was typed.
    if (m_loading) {
        m_rows->addWidget(chatSpinner(nullptr), 0, Qt::AlignHCenter);
        m_rows->addStretch(1);
        return;
    }
    const QList<QJsonObject> &people = typed ? m_results : m_followed;
    for (const QJsonObject &person : people) {
        // The row has no parent at first and gets one from the layout when it is added below. The
        // hold action is empty, as a person here can only be picked.
        auto *row = new ChatTapRow([this, person] { pick(person); }, {}, nullptr);
        row->setObjectName(QStringLiteral("newChatRow_") + Format::plain(person.value(QStringLiteral("id"))));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        line->setSpacing(12);
        LiveAvatar::Options avatar = personAvatar(person, 42);
        avatar.onNotLive = [this, person] { pick(person); };
        line->addWidget(new LiveAvatar(avatar, row));
        auto *names = new QVBoxLayout;
        auto *name = new SafeText(person.value(QStringLiteral("nickname")).toString(), row);
        name->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
        name->setMaxLines(1);
        names->addWidget(name);
        auto *handle = new TextView(QStringLiteral("@") + person.value(QStringLiteral("username")).toString(), row);
        handle->setRole(ColorRole::muted);
        handle->setTextFont(AppTheme::body(Tokens::textSm));
        names->addWidget(handle);
        line->addLayout(names, 1);
        line->addWidget(new IconView(ShellIcons::chatBubbleOutline, Tokens::iconMd, ColorRole::muted, row));
        m_rows->addWidget(row);
    }
    // The words depend on the field: with text nobody was found, without it there are no followed
    // people to offer and the user is asked to search.
    if (people.isEmpty()) {
        auto *empty = new EmptyState(messagesPersonSearchGlyph,
                                     typed ? t(QStringLiteral("Ninguém encontrado")) : t(QStringLiteral("Busque alguém para conversar")));
        empty->setObjectName(QStringLiteral("newChatEmpty"));
        m_rows->addWidget(empty);
    }
    // Keeps a short list at the top. The loop above removes this stretch with the rows, so it does
    // not pile up.
    m_rows->addStretch(1);
}

} // namespace tamvo::app

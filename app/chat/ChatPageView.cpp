// How a conversation is laid out: the header, the message list, the empty
// view and the bottom bar (the field, the request's answer or a note).
#include "chat/ChatPage.h"

#include "chat/Chat.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatParts.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/LiveFocus.h"
#include "live/LiveStatus.h"
#include "profile/LiveAvatar.h"
#include "ui/Navigator.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// How long the typing state lasts without a new start of m_typingTimer; its timeout clears
// m_otherTyping.
constexpr int kTypingShownMs = 4000;
// m_readTimer is single shot and starting a running QTimer begins its wait again, so starts less
// than 400 ms apart end in one read request.
constexpr int kReadDelayMs = 400;
constexpr int kChatColumn = 760;
// Handed to the composer as its character limit, counted in UTF-16 units as QString::size() does,
// so an emoji outside the basic plane uses two of the 1000.
constexpr int kFieldMax = 1000;
constexpr char16_t chatMoreGlyph = 0xe5d4;  // more_vert
constexpr char16_t chatBinGlyph = 0xe872;   // delete

TextView *chatNote(QWidget *parent, const QString &name, const QString &text)
{
    auto *note = new TextView(text, parent);
    note->setObjectName(name);
    note->setTextFont(AppTheme::body(Tokens::textSm));
    note->setRole(ColorRole::muted);
    note->setAlignment(Qt::AlignHCenter);
    note->setWrap(true);
    return note;
}

// The header's name and state: a tap opens the profile.
class ChatTitleArea : public QWidget {
public:
    ChatTitleArea(std::function<void()> tap, QWidget *parent) : QWidget(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, and only inside the area, so a press can be cancelled by sliding off before
    // letting go.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
} // namespace

// Builds the widget tree once; later changes go through redraw(), redrawHeader() and
// rebuildBottom(), which read the members again. The model and both timers are children of the
// page and are made first, since the list takes the model and the handlers need the timers.
ChatPage::ChatPage(const QString &conversationId, const QJsonObject &user, QWidget *parent)
    : QWidget(parent), m_openedId(conversationId), m_user(user), m_model(new ChatMessageModel(this)),
      m_typingTimer(new QTimer(this)), m_readTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("chatPage"));
    m_now = [] { return QDateTime::currentDateTime(); };
    // A real date far in the past, not a null QDateTime, so the time elapsed since the last typing
    // notice is already huge at the first keystroke.
    m_lastTypingSent = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(kTypingShownMs);
    // Only the subtitle depends on the flag, so the header is redrawn and the message list is left
    // alone.
    connect(m_typingTimer, &QTimer::timeout, this, [this] {
        m_otherTyping = false;
        redrawHeader();
    });
    m_readTimer->setSingleShot(true);
    m_readTimer->setInterval(kReadDelayMs);
    // The id is read when the timer fires, not when it was started, so a conversation loaded in
    // between supplies its own. Nothing is sent without an id or while the app is known to be
    // inactive; an unset m_lifecycle counts as active. Only a successful reply refreshes Chat.
    connect(m_readTimer, &QTimer::timeout, this, [this] {
        const QString id = this->id();
        if (id.isEmpty() || (m_lifecycle && *m_lifecycle != Qt::ApplicationActive))
            return;
        Api::post(Api::path(QStringLiteral("/chat/{}/read"), {id}))->then(this, [](const ApiResult &r) {
            if (r.ok())
                Chat::instance()->refresh();
        });
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: back, the person, their state, the menu.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("chatHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 8, 8);
    auto *back = chatIconButton(header, QStringLiteral("chatBack"), ShellIcons::arrowBack);
    // The navigator is looked up at each click, and a page that has none around it ignores the
    // button.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::nearest(this))
            nav->back();
    });
    row->addWidget(back);
    // Only the size is set here; redrawHeader() fills in the person once the members can be read.
    LiveAvatar::Options avatar;
    avatar.size = 36;
    m_avatar = new LiveAvatar(avatar, header);
    m_avatar->setObjectName(QStringLiteral("chatAvatar"));
    row->addWidget(m_avatar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_name = new SafeText(QString(), header);
    m_name->setObjectName(QStringLiteral("chatName"));
    m_name->setTextFont(AppTheme::body(Tokens::textGhost, QFont::Bold));
    m_name->setMaxLines(1);
    m_subtitle = new TextView(QString(), header);
    m_subtitle->setObjectName(QStringLiteral("chatSubtitle"));
    m_subtitle->setTextFont(AppTheme::body(Tokens::textSm));
    m_subtitle->setMaxLines(1);
    titles->addWidget(m_name);
    titles->addWidget(m_subtitle);
    auto *titleArea = new ChatTitleArea([this] { menu(QStringLiteral("profile")); }, header);
    titleArea->setObjectName(QStringLiteral("chatTitleArea"));
    // The name and subtitle were created as children of the header; setting this layout moves them
    // under the tap area, so the area covers both lines.
    titleArea->setLayout(titles);
    row->addWidget(titleArea, 1);
    m_menu = chatIconButton(header, QStringLiteral("chatMenu"), chatMoreGlyph);
    // Stays hidden until redrawHeader() finds a loaded conversation.
    m_menu->hide();
    connect(m_menu, &QToolButton::clicked, this, [this] {
        // The values must match the choices that menu() takes. The last entry's true flag paints
        // it red, and an empty choice means the sheet went away without a pick, so nothing is run.
        chatOptions(this, QStringLiteral("chatMenuSheet"),
                    {{ShellIcons::person, t(QStringLiteral("Ver perfil")), QStringLiteral("profile")},
                     {ShellIcons::flag, t(QStringLiteral("Bloquear ou denunciar")), QStringLiteral("report")},
                     {chatBinGlyph, t(QStringLiteral("Apagar conversa")), QStringLiteral("clear"), true}},
                    [this](const QString &choice) {
                        if (!choice.isEmpty())
                            menu(choice);
                    });
    });
    row->addWidget(m_menu);
    column->addWidget(header);

    // The body: loading, failed, or the conversation.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("chatBody"));
    auto *loading = new QWidget;
    auto *loadingBox = new QVBoxLayout(loading);
    loadingBox->addWidget(chatSpinner(loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    auto *failed = new QWidget;
    auto *failedBox = new QVBoxLayout(failed);
    // Starts without text; redraw() finds it by its object name and puts one with the real message
    // in its place.
    auto *failedState = new EmptyState(ShellIcons::chatBubbleOutline, QString(), {}, nullptr, failed);
    failedState->setObjectName(QStringLiteral("chatError"));
    failedBox->addWidget(failedState, 1);
    m_body->addWidget(failed);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // Holds the message list, and beside it the empty view once redraw() has needed one. The
    // bottom bar is outside this stack, so it stays in place when the two swap.
    m_middle = new QStackedWidget(content);
    m_list = new ChatMessageList(m_model, m_middle);
    m_middle->addWidget(m_list);
    contentColumn->addWidget(m_middle, 1);
    auto *bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("chatBottom"));
    m_bottom = new QVBoxLayout(bottom);
    m_bottom->setContentsMargins(12, 6, 12, 12);
    contentColumn->addWidget(bottom);
    m_body->addWidget(new Contained(content, kChatColumn));
    column->addWidget(m_body, 1);

    connect(m_list, &ChatMessageList::nearOldest, this, &ChatPage::older);
    connect(m_list, &ChatMessageList::options, this, &ChatPage::messageOptions);
    connect(m_list, &ChatMessageList::linkTapped, this, [this](const ChatLink &link) { openChatLink(this, link); });
    // Someone going live or ending a broadcast changes the subtitle and perhaps the avatar, though
    // nothing in the conversation has changed.
    connect(LiveStatus::instance(), &LiveStatus::changed, this, &ChatPage::redrawHeader);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ChatPage::lifecycle);

    // A broadcast below keeps its sound when it can, else it is covered.
    m_uncover = LiveFocus::keepLiveOrCover();
    // Connected before load(), so events that arrive while the load is under way are heard as
    // well.
    connect(Chat::instance(), &Chat::events, this, &ChatPage::chatEvent);
    // With neither a conversation nor an error yet, this shows the spinner; load() comes after it
    // so that its outcome is drawn on top.
    redraw();
    load();
}

// One line for three states, in order of precedence: typing hides the live text, and the live text
// hides the handle. A person who is live and typing shows as typing, then as live again once
// m_typingTimer runs out.
QString ChatPage::subtitle() const
{
    if (m_otherTyping)
        return t(QStringLiteral("digitando…"));
    const QJsonObject o = other();
    const QString live = LiveStatus::instance()->liveOf(Format::plain(o.value(QStringLiteral("id"))),
                                                        Format::plain(o.value(QStringLiteral("liveId"))));
    if (!live.isEmpty())
        return t(QStringLiteral("Ao vivo agora · toque para assistir"));
    return QStringLiteral("@") + o.value(QStringLiteral("username")).toString();
}

// Runs for typing, live changes and full redraws, so it has to be cheap to repeat and must work
// before the conversation is loaded, from whatever other() returns.
void ChatPage::redrawHeader()
{
    const QJsonObject o = other();
    LiveAvatar::Options avatar;
    avatar.size = 36;
    avatar.nickname = Format::safeText(o.value(QStringLiteral("nickname")));
    avatar.pictureUrl = o.value(QStringLiteral("pictureUrl")).toString();
    avatar.username = o.value(QStringLiteral("username")).toString();
    avatar.userId = Format::plain(o.value(QStringLiteral("id")));
    avatar.liveId = Format::plain(o.value(QStringLiteral("liveId")));
    avatar.onNotLive = [this] { menu(QStringLiteral("profile")); };
    // The avatar gets new options only when the id, picture, nickname or live id differs from what
    // it holds; otherwise each typing change would set it up again for nothing.
    const auto &now = m_avatar->options();
    if (now.userId != avatar.userId || now.pictureUrl != avatar.pictureUrl || now.nickname != avatar.nickname
        || now.liveId != avatar.liveId)
        m_avatar->setOptions(avatar);
    m_name->setText(o.value(QStringLiteral("nickname")).toString());
    const QString sub = subtitle();
    m_subtitle->setText(sub);
    // The live state is recognised by comparing the translated text, so this string and the one in
    // subtitle() must stay identical, or the live line loses its pink. The plain handle is drawn
    // muted.
    const bool accent = m_otherTyping || sub == t(QStringLiteral("Ao vivo agora · toque para assistir"));
    m_subtitle->setRole(accent ? ColorRole::custom : ColorRole::muted, TamvoPalette::pink());
    m_menu->setVisible(m_conversation.has_value());
}

// Returned without a parent; the stack that redraw() adds it to takes ownership. The stretch on
// top pushes the picture, name and greeting down towards the message field.
QWidget *ChatPage::emptyView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("chatEmpty"));
    auto *col = new QVBoxLayout(view);
    col->addStretch(1);
    const QJsonObject o = other();
    Avatar::Options a{Format::safeText(o.value(QStringLiteral("nickname"))), o.value(QStringLiteral("pictureUrl")).toString(),
                      84, 0};
    col->addWidget(new Avatar(a, view), 0, Qt::AlignHCenter);
    auto *name = new SafeText(o.value(QStringLiteral("nickname")).toString(), view);
    name->setTextFont(AppTheme::display(18));
    name->setAlignment(Qt::AlignHCenter);
    col->addWidget(name);
    col->addWidget(chatNote(view, QStringLiteral("chatEmptyHandle"),
                            QStringLiteral("@") + o.value(QStringLiteral("username")).toString()));
    col->addWidget(chatNote(view, QStringLiteral("chatEmptyHello"), t(QStringLiteral("Diga oi! 👋"))));
    col->addSpacing(16);
    return view;
}

// Chooses the body from two members: an error without a conversation shows the error page, neither
// shows the spinner, and a conversation shows its messages or the empty view. Call it after
// changing m_conversation, m_error or whether the model has messages.
void ChatPage::redraw()
{
    redrawHeader();
    // An error that comes once a conversation is loaded does not take the messages off the screen.
    if (m_error && !m_conversation) {
        m_body->setCurrentIndex(1);
        if (auto *state = m_body->findChild<EmptyState *>(QStringLiteral("chatError"))) {
            // The new state is made without a parent because replaceWidget() gives it one along
            // with the old one's place in the layout. It must carry the same object name, which is
            // how a later redraw looks it up.
            auto *replacement = new EmptyState(ShellIcons::chatBubbleOutline, *m_error, {}, nullptr);
            replacement->setObjectName(QStringLiteral("chatError"));
            state->parentWidget()->layout()->replaceWidget(state, replacement);
            state->deleteLater();
        }
        return;
    }
    if (!m_conversation) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(2);
    if (m_model->count() == 0) {
        // Built the first time the model is found empty and kept for later, so switching back and
        // forth does not stack up copies.
        if (!m_empty) {
            m_empty = emptyView();
            m_middle->addWidget(m_empty);
        }
        m_middle->setCurrentWidget(m_empty);
    } else {
        m_middle->setCurrentWidget(m_list);
    }
    rebuildBottom();
}

// Fits the bar to the conversation's state: blocked leaves just a note, waiting a note without the
// field, a request adds the answer panel above the field, and limited adds the count of messages
// left.
void ChatPage::rebuildBottom()
{
    if (!m_conversation)
        return;
    const QJsonObject &c = *m_conversation;
    const QString state = c.value(QStringLiteral("state")).toString();
    // Compared with a JSON true, so a missing field, null or the number 1 all count as no answer
    // needed.
    const bool needsAnswer = c.value(QStringLiteral("needsAnswer")) == QJsonValue(true);
    const QString nick = Format::safeText(other().value(QStringLiteral("nickname")));
    // A key for what the notes show. With left going from 3 to 2 the key changes and the notes are
    // rebuilt; with the same three values they are kept. A new field that decides which notes
    // appear has to join it.
    const QString shape = QStringLiteral("%1|%2|%3").arg(state).arg(needsAnswer).arg(c.value(QStringLiteral("left")).toDouble(0));
    QWidget *host = m_bottom->parentWidget();
    if (!m_composer) {
        // Built once: only the notes and panels above it change.
        m_notes = new QVBoxLayout;
        m_notes->setContentsMargins(0, 0, 0, 0);
        m_bottom->addLayout(m_notes);
        // The prefix gives the parts their object names, such as chatField and chatSend; the field
        // grows to five lines. Keeping this one composer through every rebuild preserves the typed
        // text and the caret.
        m_composer = new ChatComposer({QStringLiteral("chat"), 5, kFieldMax, true}, host);
        m_composer->setPlaceholder(t(QStringLiteral("Mensagem…")));
        m_field = m_composer->field();
        connect(m_composer, &ChatComposer::sendRequested, this, &ChatPage::send);
        connect(m_composer, &ChatComposer::edited, this, &ChatPage::typed);
        m_bottom->addWidget(m_composer);
    }
    // Must come before the shape test: sending is not part of the key, so after an early return
    // the spinner would not follow m_sending.
    m_composer->setSending(m_sending);
    if (shape == m_bottomShape)
        return;
    m_bottomShape = shape;
    // takeAt() hands over the layout item, which is deleted here, but not its widget. The widget
    // is hidden at once so it does not linger beside the new notes, and deleted later because one
    // of its own buttons may still be handling the click that led here.
    while (QLayoutItem *item = m_notes->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // A pending request leaves the field visible, since replying is offered as a way to accept it.
    const bool canWrite = state != QLatin1String("blocked") && state != QLatin1String("waiting");
    m_composer->setVisible(canWrite);
    // Checked before needsAnswer, so a blocked conversation never offers the accept and decline
    // buttons.
    if (state == QLatin1String("blocked")) {
        m_notes->addWidget(chatNote(host, QStringLiteral("chatBlockedNote"), t(QStringLiteral("Não é possível conversar com esta pessoa."))));
        return;
    }
    if (needsAnswer) {
        auto *panel = new QWidget(host);
        panel->setObjectName(QStringLiteral("chatRequest"));
        auto *col = new QVBoxLayout(panel);
        auto *title = new TextView(t(QStringLiteral("{0} quer conversar com você"), {nick}), panel);
        title->setTextFont(AppTheme::body(Tokens::textMd, QFont::Bold));
        title->setAlignment(Qt::AlignHCenter);
        col->addWidget(title);
        col->addWidget(chatNote(panel, QStringLiteral("chatRequestText"),
                                t(QStringLiteral("Vocês não se seguem. Aceite (ou responda) para conversarem à vontade. Se recusar, {0} não manda mais mensagens."),
                                  {nick})));
        auto *buttons = new QHBoxLayout;
        auto *refuse = new GhostButton(t(QStringLiteral("Recusar")), [this] { decline(); }, panel);
        refuse->setObjectName(QStringLiteral("chatDecline"));
        refuse->setColorRole(ColorRole::custom, TamvoPalette::brandRed());
        auto *take = new GradientButton(t(QStringLiteral("Aceitar")), [this] { accept(); }, panel);
        take->setObjectName(QStringLiteral("chatAccept"));
        refuse->setExpand(true);
        take->setExpand(true);
        buttons->addWidget(refuse, 1);
        buttons->addWidget(take, 1);
        col->addLayout(buttons);
        m_notes->addWidget(panel);
    }
    if (state == QLatin1String("waiting")) {
        m_notes->addWidget(chatNote(host, QStringLiteral("chatWaitingNote"),
                                     t(QStringLiteral("Espere {0} aceitar suas mensagens. Se vocês se seguirem, a conversa fica liberada."), {nick})));
        return;
    }
    // The request panel already explains that the two do not follow each other, so this note is
    // left out beside it. A left of 1 takes the singular sentence; 3 takes the plural with the
    // number filled in.
    if (state == QLatin1String("limited") && !needsAnswer) {
        const int left = Json::wholeInt(c.value(QStringLiteral("left")), 0);
        const QString note =
            left == 1 ? t(QStringLiteral("Vocês não se seguem: você pode mandar mais 1 mensagem até {0} aceitar."), {nick})
                      : t(QStringLiteral("Vocês não se seguem: você pode mandar mais {0} mensagens até {1} aceitar."),
                          {QString::number(left), nick});
        m_notes->addWidget(chatNote(host, QStringLiteral("chatLimitedNote"), note));
    }
}

} // namespace tamvo::app

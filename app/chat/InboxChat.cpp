/*
 * Shows one inbox conversation as a page with a header, an account strip, a list of message
 * bubbles and an answer area below. The replies handled in load, loadOlder and send are merged
 * into m_conversation and m_messages, and redraw then rebuilds the header and the bubbles from
 * those two. The answer area is kept apart in syncComposer, which redraw calls once a conversation
 * is known. Chat events about this conversation start a short timer that ends in load. The scroll
 * position is held as m_fromBottom, the distance from the newest message, so it survives a rebuild
 * of the list.
 */
#include "chat/Inbox.h"

#include "chat/Chat.h"
#include "chat/ChatParts.h"
#include "chat/ChatTime.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "profile/UserProfile.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// Wait after the last change event before reloading. Events at 0, 100 and 200 ms restart the timer
// each time and give a single load at 500 ms.
constexpr int kInboxChatReloadMs = 300;
constexpr int kInboxFieldMax = 4000;
constexpr char16_t inboxChatPersonGlyph = 0xf106; // person_search
constexpr char16_t kInboxSentGlyph = 0xe876;      // done
constexpr char16_t kInboxDeliveredGlyph = 0xe877; // done_all
constexpr char16_t kInboxFailedGlyph = 0xe001;    // error
// Packed as alpha, red, green, blue. The leading FF matters because QColor::fromRgba reads the
// alpha from the value, and without it the tick would be fully transparent.
constexpr unsigned kInboxReadBlue = 0xFF7FD8FF;

// One message: side, look, subject, text or attachment note, failure and footer.
class InboxBubble : public QWidget {
public:
    InboxBubble(const QJsonObject &m, bool email, QWidget *parent) : QWidget(parent), m_message(m)
    {
        setObjectName(QStringLiteral("inboxBubble_") + Format::plain(m.value(QStringLiteral("id"))));
        m_out = m.value(QStringLiteral("direction")).toString() == QLatin1String("OUT");
        const QString status = m.value(QStringLiteral("status")).toString();
        // Only an outgoing message can count as failed. An incoming one whose status says FAILED
        // is drawn like any other incoming message.
        m_failed = m_out && status == QLatin1String("FAILED");
        // A message without a kind gives an empty string here, which differs from "text", so it is
        // treated as an attachment.
        const bool attachment = m.value(QStringLiteral("kind")).toString() != QLatin1String("text");
        // White is meant for the coloured gradient of sent messages. A failed message has only a
        // pale red fill, so it takes the theme's text colour like an incoming one.
        const QColor ink = m_out && !m_failed ? TamvoPalette::white() : TamvoPalette::of(parent).text;
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(12, 8, 12, 8);
        col->setSpacing(3);
        const QString subject = m.value(QStringLiteral("subject")).toString();
        // The subject line is for received e-mails only; an own e-mail or an empty subject leaves
        // it out.
        if (email && !m_out && !subject.isEmpty())
            col->addWidget(inboxLabel(this, QStringLiteral("inboxSubject"), subject, AppTheme::body(Tokens::textMd, QFont::Bold),
                                      ColorRole::custom, ink));
        QFont textFont = AppTheme::body(Tokens::textMd);
        textFont.setItalic(attachment);
        // An attachment's text goes through inboxText and is set in italics, while a plain message
        // is shown exactly as it came.
        auto *text = inboxLabel(this, QStringLiteral("inboxText"),
                                attachment ? inboxText(m.value(QStringLiteral("text"))) : m.value(QStringLiteral("text")).toString(),
                                textFont, ColorRole::custom, ink);
        text->setWrap(true);
        col->addWidget(text);
        if (attachment) {
            QColor faint = ink;
            faint.setAlphaF(0.55);
            col->addWidget(inboxLabel(this, QStringLiteral("inboxFileNote"), t(QStringLiteral("O arquivo não aparece aqui.")),
                                      AppTheme::body(Tokens::textSm), ColorRole::custom, faint));
        }
        const QString error = m.value(QStringLiteral("error")).toString();
        // A failed message without a reason gets no extra line; the red look, and the error glyph
        // outside e-mail, are then its only signs.
        if (m_failed && !error.isEmpty())
            col->addWidget(inboxLabel(this, QStringLiteral("inboxFailure"), t(QStringLiteral("Não enviada: {0}"), {error}),
                                      AppTheme::body(Tokens::textSm, QFont::Bold), ColorRole::custom, TamvoPalette::brandRed()));
        QString footer;
        // The nickname goes in front of the time only on outgoing messages that carry a sender
        // object, giving a footer of nickname, dot and time.
        if (m_out && m.value(QStringLiteral("sender")).isObject())
            footer = Format::safeText(m.value(QStringLiteral("sender")).toObject().value(QStringLiteral("nickname")))
                     + QStringLiteral(" · ");
        footer += chatTime(m.value(QStringLiteral("createdAt")), true);
        QColor footInk = ink;
        footInk.setAlphaF(m_out ? 0.8 : 0.5);
        auto *footRow = new QHBoxLayout;
        footRow->setSpacing(3);
        footRow->addStretch(1);
        auto *foot = inboxLabel(this, QStringLiteral("inboxFooter"), footer, AppTheme::body(Tokens::textXs), ColorRole::custom, footInk);
        footRow->addWidget(foot);
        // E-mails get no status mark. Elsewhere a status not named below keeps the single tick, so
        // a new or missing status still draws something.
        if (m_out && !email) {
            // The status mark: blue double tick once read, else white.
            char16_t glyph = kInboxSentGlyph;
            QColor mark = TamvoPalette::white();
            mark.setAlphaF(0.8);
            if (status == QLatin1String("READ")) {
                // READ and DELIVERED share this glyph, so the colour alone tells them apart.
                glyph = kInboxDeliveredGlyph;
                mark = QColor::fromRgba(kInboxReadBlue);
            } else if (status == QLatin1String("DELIVERED")) {
                glyph = kInboxDeliveredGlyph;
            } else if (status == QLatin1String("FAILED")) {
                glyph = kInboxFailedGlyph;
            }
            auto *tick = inboxLabel(this, QStringLiteral("inboxStatus"), QString(QChar(glyph)), AppTheme::icon(14),
                                    ColorRole::custom, mark);
            footRow->addWidget(tick);
        }
        col->addLayout(footRow);
        m_hold.setSingleShot(true);
        m_hold.setInterval(500);
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            // This copies the text field of the message as received. For an attachment that can
            // differ from the words on screen, which inboxText made.
            QGuiApplication::clipboard()->setText(m_message.value(QStringLiteral("text")).toString());
            Message::show(this, t(QStringLiteral("Mensagem copiada")));
        });
    }
    bool isOut() const { return m_out; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side so that the one pixel outline stays inside the
        // widget. A bubble 200 wide is drawn from 0.5 to 199.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal R = 18;
        // One bottom corner is nearly square and points to the side the message came from: bottom
        // right for own messages, bottom left for the others.
        const qreal bl = m_out ? R : 5;
        const qreal br = m_out ? 5 : R;
        QPainterPath path;
        // The outline runs clockwise from the top edge. Each arc gets a box of twice its radius
        // and a sweep of -90 degrees, and arcTo draws the straight side leading up to it. The
        // first arc goes from 90 degrees at the top to 0 at the right, the next from 0 to the
        // bottom, and so on round.
        path.moveTo(r.left() + R, r.top());
        path.arcTo(QRectF(r.right() - 2 * R, r.top(), 2 * R, 2 * R), 90, -90);
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.arcTo(QRectF(r.left(), r.top(), 2 * R, 2 * R), 180, -90);
        path.closeSubpath();
        const TamvoPalette &palette = TamvoPalette::of(this);
        // This has to be tested before m_out, since a failed message is also an outgoing one and
        // would otherwise get the gradient.
        if (m_failed) {
            QColor fill = TamvoPalette::brandRed();
            fill.setAlphaF(0.18);
            QColor edge = TamvoPalette::brandRed();
            edge.setAlphaF(0.6);
            p.fillPath(path, fill);
            p.setPen(QPen(edge, 1));
            p.drawPath(path);
        } else if (m_out) {
            QLinearGradient fill(r.topLeft(), r.topRight());
            fill.setColorAt(0, TamvoPalette::pink());
            fill.setColorAt(0.5, TamvoPalette::brandRed());
            fill.setColorAt(1, TamvoPalette::brandOrange());
            p.fillPath(path, fill);
        } else {
            p.fillPath(path, palette.surface2);
            p.setPen(QPen(palette.border, 1));
            p.drawPath(path);
        }
    }
    void mousePressEvent(QMouseEvent *) override { m_hold.start(); }
    void mouseReleaseEvent(QMouseEvent *) override { m_hold.stop(); }
    void contextMenuEvent(QContextMenuEvent *) override { m_hold.start(0); }

private:
    QJsonObject m_message;
    bool m_out = false;
    bool m_failed = false;
    QTimer m_hold;
};
} // namespace

// ---- one conversation ----------------------------------------------------------------------

InboxChat::InboxChat(const QString &conversationId, QWidget *parent)
    : QWidget(parent), m_id(conversationId), m_reload(new QTimer(this))
{
    setObjectName(QStringLiteral("inboxChat"));
    m_reload->setSingleShot(true);
    m_reload->setInterval(kInboxChatReloadMs);
    connect(m_reload, &QTimer::timeout, this, &InboxChat::load);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("inboxHeader"));
    m_column->addWidget(m_header);
    // The linked app account, on its own strip above the messages.
    auto *accountBox = new QWidget(this);
    accountBox->setObjectName(QStringLiteral("inboxAccountBox"));
    // A plain child widget does not paint its palette's Window colour by itself, so without this
    // the surface2 fill set below would not show.
    accountBox->setAutoFillBackground(true);
    QPalette fill = accountBox->palette();
    fill.setColor(QPalette::Window, TamvoPalette::of(this).surface2);
    accountBox->setPalette(fill);
    auto *accountLine = new QVBoxLayout(accountBox);
    accountLine->setContentsMargins(12, 6, 12, 6);
    // The label must stay a direct child of accountBox, because redraw shows and hides the whole
    // strip through m_account->parentWidget().
    m_account = inboxLabel(accountBox, QStringLiteral("inboxAccount"), QString(), AppTheme::body(Tokens::textSm, QFont::Bold),
                           ColorRole::yellow);
    accountLine->addWidget(m_account);
    accountBox->hide();
    m_column->addWidget(accountBox);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("inboxMessages"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_column->addWidget(m_scroll, 1);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Drawn from the bottom: the distance to the newest message stays.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) { bar->setValue(max - m_fromBottom); });
    // Example: value 150 of a maximum of 1000 stores 850. When older messages raise the maximum to
    // 1800, the range handler above sets 950, and the same message stays in view.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_fromBottom = bar->maximum() - value;
        if (value < 200)
            loadOlder();
    });
    // An event counts only if it is inbox:changed, names this conversation and has a messageId. It
    // is used as a signal alone; the new content comes from load.
    connect(Chat::instance(), &Chat::events, this, [this](const QJsonObject &e) {
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("inbox:changed")
            || Format::plain(e.value(QStringLiteral("conversationId"))) != m_id || !e.contains(QStringLiteral("messageId")))
            return;
        m_reload->start();
    });
    // This comes after the header, strip and scroll area exist, because redraw uses all three.
    // With no conversation yet it draws the spinner that stays until load is answered.
    redraw();
    load();
}

// Fetches the newest page and merges it with what is held, so older pages the user has already
// scrolled to are not lost. Runs at the start and whenever the reload timer ends.
void InboxChat::load()
{
    Api::get(Api::path(QStringLiteral("/inbox/{}"), {m_id}))->then(this, [this](const ApiResult &r) {
        const QJsonObject reply = r.value().toObject();
        // A reply that succeeded but has no conversation object is handled as a failure too, with
        // the general message because there is no error to quote.
        if (!r.ok() || !reply.value(QStringLiteral("conversation")).isObject()) {
            // Every failure ends in the error state, never a spinner.
            m_error = r.ok() ? t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")) : r.error().message();
            // With a conversation already on screen a failed reload leaves it alone. The error is
            // stored but not drawn, since redraw shows it only while m_conversation is empty.
            if (!m_conversation)
                redraw();
            return;
        }
        m_error.reset();
        m_conversation = reply.value(QStringLiteral("conversation")).toObject();
        const QList<QJsonObject> fresh = Json::maps(reply.value(QStringLiteral("messages")));
        // The page is expected oldest first, so its first entry marks where the fresh part begins.
        // An empty page or an unreadable date gives no mark, and then nothing old is kept.
        const std::optional<QDateTime> first =
            fresh.isEmpty() ? std::nullopt : Format::parseDate(fresh.first().value(QStringLiteral("createdAt")));
        QSet<QString> freshIds;
        for (const QJsonObject &m : fresh)
            freshIds.insert(Format::plain(m.value(QStringLiteral("id"))));
        QList<QJsonObject> kept;
        if (first) {
            for (const QJsonObject &m : std::as_const(m_messages)) {
                const std::optional<QDateTime> at = Format::parseDate(m.value(QStringLiteral("createdAt")));
                // Only messages strictly older than the fresh page stay. Holding 1 to 40 and
                // receiving 21 to 50 keeps 1 to 20 and gives 1 to 50. A held message inside the
                // fresh range but absent from the reply goes away, and so does one without a
                // readable date.
                if (!freshIds.contains(Format::plain(m.value(QStringLiteral("id")))) && at && *at < *first)
                    kept.append(m);
            }
        }
        // The reply's "more" speaks of what lies before the fresh page. If older messages are
        // kept, the list starts further back, and m_more from loadOlder is still the right answer
        // for that edge.
        if (kept.isEmpty())
            m_more = reply.value(QStringLiteral("more")) == QJsonValue(true);
        m_messages = kept + fresh;
        redraw();
        emit loadedNow();
    });
}

void InboxChat::loadOlder()
{
    // Scroll movements call this many times in a row, so one request at a time is let through. An
    // empty list has no oldest message to ask from.
    if (m_loadingOlder || !m_more || m_messages.isEmpty())
        return;
    m_loadingOlder = true;
    // The creation time of the oldest held message is the cursor for the page before it.
    Api::get(Api::path(QStringLiteral("/inbox/{}"), {m_id}),
             {{QStringLiteral("before"), Format::plain(m_messages.first().value(QStringLiteral("createdAt")))}})
        ->then(this, [this](const ApiResult &r) {
            m_loadingOlder = false;
            // A failure is silent and leaves m_more as it was, so the next scroll near the top
            // asks again.
            if (!r.ok() || !r.value().isObject())
                return;
            // The page goes in front unchanged, so it must be oldest first like m_messages, whose
            // first entry is the next cursor.
            m_messages = Json::maps(r.value().toObject().value(QStringLiteral("messages"))) + m_messages;
            m_more = r.value().toObject().value(QStringLiteral("more")) == QJsonValue(true);
            redraw();
            emit loadedNow();
        });
}

void InboxChat::send()
{
    // The field does not exist until syncComposer has run for the first time, which needs a loaded
    // conversation.
    if (!m_field)
        return;
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        return;
    // Set before the redraw so that the composer shows the sending state, and a second request to
    // send returns at the check above until the reply is in.
    m_sending = true;
    redraw();
    Api::post(Api::path(QStringLiteral("/inbox/{}/messages"), {m_id}), {{QStringLiteral("text"), text}})
        ->then(this, [this](const ApiResult &r) {
            // Whatever came back, the button works again.
            m_sending = false;
            const QJsonObject reply = r.value().toObject();
            if (!r.ok() || !reply.value(QStringLiteral("message")).isObject()) {
                Message::show(this, r.ok() ? t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo."))
                                           : r.error().message(),
                              true);
                redraw();
                return;
            }
            // The field is emptied only after a good reply, so after a failure the text is still
            // there to be sent again.
            if (m_field)
                m_field->clear();
            // The reply may bring a newer conversation. Taking it before the redraw keeps canReply
            // and replyUntil current for the composer.
            if (reply.value(QStringLiteral("conversation")).isObject())
                m_conversation = reply.value(QStringLiteral("conversation")).toObject();
            const QJsonObject message = reply.value(QStringLiteral("message")).toObject();
            const QString id = Format::plain(message.value(QStringLiteral("id")));
            // A reload may already have brought this message while the send was under way. Any
            // entry with the same id is dropped before the append, so it appears once, at the end.
            QList<QJsonObject> kept;
            for (const QJsonObject &m : std::as_const(m_messages))
                if (Format::plain(m.value(QStringLiteral("id"))) != id)
                    kept.append(m);
            kept.append(message);
            m_messages = kept;
            // Zero means the very bottom. It must be set before redraw, which reads the distance
            // at its start and restores it at its end.
            m_fromBottom = 0;
            redraw();
            // The request itself worked but the message was not delivered. It stays in the list as
            // a failed bubble, and this notice points to the reason there.
            if (message.value(QStringLiteral("status")).toString() == QLatin1String("FAILED"))
                Message::show(this, t(QStringLiteral("A mensagem não foi enviada. Veja o motivo embaixo dela.")), true);
            emit loadedNow();
        });
}

// The answer field is built once; a reload or a send changes only the
// notes around it, so focus and caret stay where the user left them.
void InboxChat::syncComposer()
{
    if (!m_body) {
        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("inboxBottom"));
        auto *col = new QVBoxLayout(m_body);
        col->setContentsMargins(12, 8, 12, 12);
        m_closed = new TextView(t(QStringLiteral("Já passaram 24 horas desde a última mensagem desta pessoa. Pelo WhatsApp e pelo Instagram, só ela pode retomar a conversa.")),
                                m_body);
        m_closed->setObjectName(QStringLiteral("inboxClosed"));
        m_closed->setRole(ColorRole::muted);
        m_closed->setTextFont(AppTheme::body(Tokens::textSm));
        m_closed->setAlignment(Qt::AlignHCenter);
        m_closed->setWrap(true);
        col->addWidget(m_closed);
        m_window = new TextView(QString(), m_body);
        m_window->setObjectName(QStringLiteral("inboxWindow"));
        m_window->setRole(ColorRole::yellow);
        m_window->setTextFont(AppTheme::body(Tokens::textSm, QFont::Bold));
        col->addWidget(m_window);
        m_composer = new ChatComposer({QStringLiteral("inbox"), 6, kInboxFieldMax, false}, m_body);
        // Setting m_field is what lets send go past its first check.
        m_field = m_composer->field();
        connect(m_composer, &ChatComposer::sendRequested, this, &InboxChat::send);
        col->addWidget(m_composer);
        m_column->addWidget(m_body);
        m_body->show();
    }
    // m_conversation must hold a value here; redraw calls this only after testing it.
    const QJsonObject &c = *m_conversation;
    // Only a real JSON true opens the composer. A missing value or the string "true" counts as no,
    // and the closed notice is shown instead.
    const bool canReply = c.value(QStringLiteral("canReply")) == QJsonValue(true);
    m_closed->setVisible(!canReply);
    m_composer->setVisible(canReply);
    const std::optional<QDateTime> until = Format::parseDate(c.value(QStringLiteral("replyUntil")));
    // The division drops the remainder, so the notice starts just under six hours: 21599 seconds
    // give 5 and show it, 21600 give 6 and do not. A time already past also counts as closing
    // while canReply is true.
    const bool closing = canReply && until && QDateTime::currentDateTime().secsTo(*until) / 3600 < 6;
    if (closing)
        m_window->setText(t(QStringLiteral("Dá para responder até {0}"), {Format::skeleton(*until, QStringLiteral("Hm"))}));
    m_window->setVisible(closing);
    m_composer->setPlaceholder(c.value(QStringLiteral("channel")).toString() == QLatin1String("EMAIL")
                                   ? t(QStringLiteral("Resposta por e-mail…"))
                                   : t(QStringLiteral("Mensagem…")));
    m_composer->setSending(m_sending);
}

void InboxChat::redraw()
{
    // The header.
    delete m_header->layout();
    // Deleting a layout leaves its widgets alive, so they are removed here on their own. The old
    // layout had to go first because a widget accepts only one, and the new row is installed just
    // below.
    for (QWidget *w : m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->deleteLater();
    auto *head = new QHBoxLayout(m_header);
    head->setContentsMargins(8, 8, 8, 8);
    auto *back = chatIconButton(m_header, QStringLiteral("inboxBack"), ShellIcons::arrowBack);
    // The navigator is looked up at the click, not while building, because the constructor already
    // draws this header and the page may not be in a navigator by then.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::nearest(this))
            nav->back();
    });
    head->addWidget(back);
    if (m_conversation) {
        const QJsonObject &c = *m_conversation;
        const QString channel = c.value(QStringLiteral("channel")).toString();
        const InboxChannel look = inboxChannel(channel, this);
        head->addWidget(inboxChannelMark(channel, 36, m_header));
        auto *titles = new QVBoxLayout;
        titles->setSpacing(0);
        auto *name = inboxLabel(m_header, QStringLiteral("inboxChatName"), inboxName(c), AppTheme::display(17));
        name->setMaxLines(1);
        titles->addWidget(name);
        const QString external = Format::plain(c.value(QStringLiteral("externalId")));
        // A long press (or a right click) on the subtitle copies the address.
        const QString channelLabel = look.label;
        // The tap action is left empty and only the hold copies. What is copied is the bare id: on
        // WhatsApp an id of 123 is shown as +123 but copied as 123.
        auto *subRow = new ChatTapRow({}, [this, external, channelLabel] {
            QGuiApplication::clipboard()->setText(external);
            Message::show(this, t(QStringLiteral("{0} copiado"), {channelLabel}));
        }, m_header);
        subRow->setObjectName(QStringLiteral("inboxChatChannelRow"));
        auto *subLine = new QVBoxLayout(subRow);
        subLine->setContentsMargins(0, 0, 0, 0);
        auto *sub = inboxLabel(subRow, QStringLiteral("inboxChatChannel"),
                               look.label + QStringLiteral(" · ") + (channel == QLatin1String("WHATSAPP") ? QStringLiteral("+") : QString()) + external,
                               AppTheme::body(Tokens::textSm), ColorRole::custom, look.color);
        subLine->addWidget(sub);
        titles->addWidget(subRow);
        head->addLayout(titles, 1);
        // The profile button needs a linked app account; without a user object the header ends
        // after the titles.
        if (c.value(QStringLiteral("user")).isObject()) {
            const QString username = c.value(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString();
            auto *profile = chatIconButton(m_header, QStringLiteral("inboxProfile"), inboxChatPersonGlyph,
                                           t(QStringLiteral("Ver perfil no Tamvo")));
            connect(profile, &QToolButton::clicked, this, [this, username] {
                if (Navigator *nav = Navigator::nearest(this))
                    nav->push(new UserProfile(username));
            });
            head->addWidget(profile);
        }
    } else {
        head->addStretch(1);
    }

    // The body.
    const int scrolled = m_fromBottom;
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(6);
    if (!m_conversation) {
        if (m_error) {
            auto *state = new EmptyState(ShellIcons::inbox, *m_error, {}, nullptr, content);
            state->setObjectName(QStringLiteral("inboxChatError"));
            col->addWidget(state, 1);
        } else {
            col->addWidget(chatSpinner(content), 1, Qt::AlignCenter);
        }
    } else {
        const bool email = m_conversation->value(QStringLiteral("channel")).toString() == QLatin1String("EMAIL");
        // The stretch above the first message pushes a short conversation down to the answer area.
        col->addStretch(1);
        for (int i = 0; i < m_messages.size(); ++i) {
            const QJsonObject &m = m_messages.at(i);
            const std::optional<QDateTime> at = Format::parseDate(m.value(QStringLiteral("createdAt")));
            const std::optional<QDateTime> before =
                i == 0 ? std::nullopt : Format::parseDate(m_messages.at(i - 1).value(QStringLiteral("createdAt")));
            // A day line goes above the first message and wherever the date changes, such as
            // between 23:50 and 00:05. If the previous date is unreadable the line is drawn
            // anyway; if the message's own date is, there is none.
            if (at && (i == 0 || !before || before->date() != at->date())) {
                auto *day = new TextView(Format::skeleton(*at, QStringLiteral("yMMMMd")), content);
                day->setObjectName(QStringLiteral("inboxDay"));
                day->setRole(ColorRole::dim);
                day->setTextFont(AppTheme::body(Tokens::textSm, QFont::Bold));
                day->setAlignment(Qt::AlignHCenter);
                col->addWidget(day);
            }
            auto *bubble = new InboxBubble(m, email, content);
            // Bubbles take at most 80 percent of the window and never more than 560: a window of
            // 600 gives 480, one of 1000 gives 560 instead of 800.
            const int maxWidth = qMin(int(window()->width() * 0.8), 560);
            bubble->setMaximumWidth(maxWidth);
            col->addWidget(bubble, 0, bubble->isOut() ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
    // setWidget would destroy the previous list at once. Taking it out first makes it ours, so its
    // deletion can wait for the event loop.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    // Swapping the list moves the scroll bar, and its handler writes m_fromBottom. Putting the
    // saved distance back makes the next range change land where the user was.
    m_fromBottom = scrolled;
    const QJsonValue user = m_conversation ? m_conversation->value(QStringLiteral("user")) : QJsonValue();
    m_account->parentWidget()->setVisible(user.isObject());
    if (user.isObject()) {
        const QJsonObject u = user.toObject();
        m_account->setText(t(QStringLiteral("Conta no Tamvo: {0} (@{1})"),
                             {Format::safeText(u.value(QStringLiteral("nickname"))), Format::safeText(u.value(QStringLiteral("username")))}));
    }
    if (m_conversation)
        syncComposer();
}

} // namespace tamvo::app

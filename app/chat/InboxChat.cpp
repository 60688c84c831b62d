#include "chat/Inbox.h"

#include "chat/Chat.h"
#include "chat/ChatParts.h"
#include "chat/ChatTime.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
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
constexpr int kInboxChatReloadMs = 300;
constexpr int kInboxFieldMax = 4000;
constexpr char16_t inboxChatSendGlyph = 0xe163;   // send
constexpr char16_t inboxChatPersonGlyph = 0xf106; // person_search

// One message: side, look, subject, text or attachment note, failure and footer.
class InboxBubble : public QWidget {
public:
    InboxBubble(const QJsonObject &m, bool email, QWidget *parent) : QWidget(parent), m_message(m)
    {
        setObjectName(QStringLiteral("inboxBubble_") + Format::plain(m.value(QStringLiteral("id"))));
        m_out = m.value(QStringLiteral("direction")).toString() == QLatin1String("OUT");
        const QString status = m.value(QStringLiteral("status")).toString();
        m_failed = m_out && status == QLatin1String("FAILED");
        const bool attachment = m.value(QStringLiteral("kind")).toString() != QLatin1String("text");
        const QColor ink = m_out && !m_failed ? TamvoPalette::white() : TamvoPalette::of(parent).text;
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(12, 8, 12, 8);
        col->setSpacing(3);
        const QString subject = m.value(QStringLiteral("subject")).toString();
        if (email && !m_out && !subject.isEmpty())
            col->addWidget(inboxLabel(this, QStringLiteral("inboxSubject"), subject, AppTheme::body(Tokens::textMd, QFont::Bold),
                                      ColorRole::custom, ink));
        QFont textFont = AppTheme::body(Tokens::textMd);
        textFont.setItalic(attachment);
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
        if (m_failed && !error.isEmpty())
            col->addWidget(inboxLabel(this, QStringLiteral("inboxFailure"), t(QStringLiteral("Não enviada: {0}"), {error}),
                                      AppTheme::body(Tokens::textSm, QFont::Bold), ColorRole::custom, QColor::fromRgba(kChatRed)));
        QString footer;
        if (m_out && m.value(QStringLiteral("sender")).isObject())
            footer = Format::safeText(m.value(QStringLiteral("sender")).toObject().value(QStringLiteral("nickname")))
                     + QStringLiteral(" · ");
        footer += chatTime(m.value(QStringLiteral("createdAt")), true);
        if (m_out && !email) {
            if (status == QLatin1String("READ"))
                footer += QStringLiteral(" ✓✓");
            else if (status == QLatin1String("DELIVERED"))
                footer += QStringLiteral(" ✓✓");
            else if (status == QLatin1String("FAILED"))
                footer += QStringLiteral(" ⚠");
            else
                footer += QStringLiteral(" ✓");
        }
        QColor footInk = m_out && status == QLatin1String("READ") ? QColor(0x7F, 0xD8, 0xFF) : ink;
        footInk.setAlphaF(m_out ? 0.8 : 0.5);
        auto *foot = inboxLabel(this, QStringLiteral("inboxFooter"), footer, AppTheme::body(Tokens::textXs), ColorRole::custom, footInk);
        foot->setAlignment(Qt::AlignRight);
        col->addWidget(foot);
        m_hold.setSingleShot(true);
        m_hold.setInterval(500);
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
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
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal R = 18;
        const qreal bl = m_out ? R : 5;
        const qreal br = m_out ? 5 : R;
        QPainterPath path;
        path.moveTo(r.left() + R, r.top());
        path.arcTo(QRectF(r.right() - 2 * R, r.top(), 2 * R, 2 * R), 90, -90);
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
        path.arcTo(QRectF(r.left(), r.top(), 2 * R, 2 * R), 180, -90);
        path.closeSubpath();
        const TamvoPalette &palette = TamvoPalette::of(this);
        if (m_failed) {
            QColor fill = QColor::fromRgba(kChatRed);
            fill.setAlphaF(0.18);
            QColor edge = QColor::fromRgba(kChatRed);
            edge.setAlphaF(0.6);
            p.fillPath(path, fill);
            p.setPen(QPen(edge, 1));
            p.drawPath(path);
        } else if (m_out) {
            p.fillPath(path, TamvoPalette::brandGradient().over(r));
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
    accountBox->setAutoFillBackground(true);
    QPalette fill = accountBox->palette();
    fill.setColor(QPalette::Window, TamvoPalette::of(this).surface2);
    accountBox->setPalette(fill);
    auto *accountLine = new QVBoxLayout(accountBox);
    accountLine->setContentsMargins(12, 6, 12, 6);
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
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        m_fromBottom = bar->maximum() - value;
        if (value < 200)
            loadOlder();
    });
    connect(Chat::instance(), &Chat::events, this, [this](const QJsonObject &e) {
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("inbox:changed")
            || Format::plain(e.value(QStringLiteral("conversationId"))) != m_id || !e.contains(QStringLiteral("messageId")))
            return;
        m_reload->start();
    });
    redraw();
    load();
}

void InboxChat::load()
{
    Api::get(Api::path(QStringLiteral("/inbox/{}"), {m_id}))->then(this, [this](const ApiResult &r) {
        const QJsonObject reply = r.value().toObject();
        if (!r.ok() || !reply.value(QStringLiteral("conversation")).isObject()) {
            // Every failure ends in the error state, never a spinner.
            m_error = r.ok() ? t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo.")) : r.error().message();
            if (!m_conversation)
                redraw();
            return;
        }
        m_error.reset();
        m_conversation = reply.value(QStringLiteral("conversation")).toObject();
        const QList<QJsonObject> fresh = chatMaps(reply.value(QStringLiteral("messages")));
        const std::optional<QDateTime> first =
            fresh.isEmpty() ? std::nullopt : Format::parseDate(fresh.first().value(QStringLiteral("createdAt")));
        QSet<QString> freshIds;
        for (const QJsonObject &m : fresh)
            freshIds.insert(Format::plain(m.value(QStringLiteral("id"))));
        QList<QJsonObject> kept;
        if (first) {
            for (const QJsonObject &m : std::as_const(m_messages)) {
                const std::optional<QDateTime> at = Format::parseDate(m.value(QStringLiteral("createdAt")));
                if (!freshIds.contains(Format::plain(m.value(QStringLiteral("id")))) && at && *at < *first)
                    kept.append(m);
            }
        }
        if (kept.isEmpty())
            m_more = reply.value(QStringLiteral("more")) == QJsonValue(true);
        m_messages = kept + fresh;
        redraw();
        emit loadedNow();
    });
}

void InboxChat::loadOlder()
{
    if (m_loadingOlder || !m_more || m_messages.isEmpty())
        return;
    m_loadingOlder = true;
    Api::get(Api::path(QStringLiteral("/inbox/{}"), {m_id}),
             {{QStringLiteral("before"), Format::plain(m_messages.first().value(QStringLiteral("createdAt")))}})
        ->then(this, [this](const ApiResult &r) {
            m_loadingOlder = false;
            if (!r.ok() || !r.value().isObject())
                return;
            m_messages = chatMaps(r.value().toObject().value(QStringLiteral("messages"))) + m_messages;
            m_more = r.value().toObject().value(QStringLiteral("more")) == QJsonValue(true);
            redraw();
            emit loadedNow();
        });
}

void InboxChat::send()
{
    if (!m_field)
        return;
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty() || m_sending)
        return;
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
            if (m_field)
                m_field->clear();
            if (reply.value(QStringLiteral("conversation")).isObject())
                m_conversation = reply.value(QStringLiteral("conversation")).toObject();
            const QJsonObject message = reply.value(QStringLiteral("message")).toObject();
            const QString id = Format::plain(message.value(QStringLiteral("id")));
            QList<QJsonObject> kept;
            for (const QJsonObject &m : std::as_const(m_messages))
                if (Format::plain(m.value(QStringLiteral("id"))) != id)
                    kept.append(m);
            kept.append(message);
            m_messages = kept;
            m_fromBottom = 0;
            redraw();
            if (message.value(QStringLiteral("status")).toString() == QLatin1String("FAILED"))
                Message::show(this, t(QStringLiteral("A mensagem não foi enviada. Veja o motivo embaixo dela.")), true);
            emit loadedNow();
        });
}

QWidget *InboxChat::composer()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("inboxComposer"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 8, 12, 12);
    const QJsonObject &c = *m_conversation;
    if (c.value(QStringLiteral("canReply")) != QJsonValue(true)) {
        auto *note = new TextView(t(QStringLiteral("Já passaram 24 horas desde a última mensagem desta pessoa. Pelo WhatsApp e pelo Instagram, só ela pode retomar a conversa.")),
                                  box);
        note->setObjectName(QStringLiteral("inboxClosed"));
        note->setRole(ColorRole::muted);
        note->setTextFont(AppTheme::body(Tokens::textSm));
        note->setAlignment(Qt::AlignHCenter);
        note->setWrap(true);
        col->addWidget(note);
        return box;
    }
    const std::optional<QDateTime> until = Format::parseDate(c.value(QStringLiteral("replyUntil")));
    if (until && QDateTime::currentDateTime().secsTo(*until) / 3600 < 6) {
        auto *window = new TextView(t(QStringLiteral("Dá para responder até {0}"), {Format::skeleton(*until, QStringLiteral("Hm"))}), box);
        window->setObjectName(QStringLiteral("inboxWindow"));
        window->setRole(ColorRole::yellow);
        window->setTextFont(AppTheme::body(Tokens::textSm, QFont::Bold));
        col->addWidget(window);
    }
    const QString kept = m_field ? m_field->toPlainText() : QString();
    auto *line = new QHBoxLayout;
    m_field = new QPlainTextEdit(box);
    m_field->setObjectName(QStringLiteral("inboxField"));
    m_field->setPlaceholderText(c.value(QStringLiteral("channel")).toString() == QLatin1String("EMAIL")
                                    ? t(QStringLiteral("Resposta por e-mail…"))
                                    : t(QStringLiteral("Mensagem…")));
    m_field->setFont(AppTheme::body(Tokens::textMd + 1));
    m_field->setPlainText(kept);
    m_field->setFixedHeight(QFontMetrics(m_field->font()).lineSpacing() * 2 + 14);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_field->toPlainText();
        if (text.size() > kInboxFieldMax) {
            m_field->setPlainText(text.left(kInboxFieldMax));
            m_field->moveCursor(QTextCursor::End);
        }
    });
    line->addWidget(m_field, 1);
    if (m_sending) {
        line->addWidget(chatSpinner(box, 44), 0, Qt::AlignBottom);
    } else {
        auto *button = chatIconButton(box, QStringLiteral("inboxSend"), inboxChatSendGlyph);
        button->setFixedSize(44, 44);
        button->setStyleSheet(QStringLiteral("QToolButton { color: white; border-radius: 22px; "
                                             "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #FF2E93, "
                                             "stop:0.5 #FF2D3D, stop:1 #FF7A1A); }"));
        connect(button, &QToolButton::clicked, this, &InboxChat::send);
        line->addWidget(button, 0, Qt::AlignBottom);
    }
    col->addLayout(line);
    return box;
}

void InboxChat::redraw()
{
    // The header.
    delete m_header->layout();
    for (QWidget *w : m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->deleteLater();
    auto *head = new QHBoxLayout(m_header);
    head->setContentsMargins(8, 8, 8, 8);
    auto *back = chatIconButton(m_header, QStringLiteral("inboxBack"), ShellIcons::arrowBack);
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
        auto *sub = inboxLabel(m_header, QStringLiteral("inboxChatChannel"),
                               look.label + QStringLiteral(" · ") + (channel == QLatin1String("WHATSAPP") ? QStringLiteral("+") : QString()) + external,
                               AppTheme::body(Tokens::textSm), ColorRole::custom, look.color);
        titles->addWidget(sub);
        head->addLayout(titles, 1);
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
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->deleteLater();
        m_body = nullptr;
    }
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
        col->addStretch(1);
        for (int i = 0; i < m_messages.size(); ++i) {
            const QJsonObject &m = m_messages.at(i);
            const std::optional<QDateTime> at = Format::parseDate(m.value(QStringLiteral("createdAt")));
            const std::optional<QDateTime> before =
                i == 0 ? std::nullopt : Format::parseDate(m_messages.at(i - 1).value(QStringLiteral("createdAt")));
            if (at && (i == 0 || !before || before->date() != at->date())) {
                auto *day = new TextView(Format::skeleton(*at, QStringLiteral("yMMMMd")), content);
                day->setObjectName(QStringLiteral("inboxDay"));
                day->setRole(ColorRole::dim);
                day->setTextFont(AppTheme::body(Tokens::textSm, QFont::Bold));
                day->setAlignment(Qt::AlignHCenter);
                col->addWidget(day);
            }
            auto *bubble = new InboxBubble(m, email, content);
            const int maxWidth = qMin(int(window()->width() * 0.8), 560);
            bubble->setMaximumWidth(maxWidth);
            col->addWidget(bubble, 0, bubble->isOut() ? Qt::AlignRight : Qt::AlignLeft);
        }
    }
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    m_fromBottom = scrolled;
    m_body = new QWidget(this);
    auto *bodyCol = new QVBoxLayout(m_body);
    bodyCol->setContentsMargins(0, 0, 0, 0);
    bodyCol->setSpacing(0);
    const QJsonValue user = m_conversation ? m_conversation->value(QStringLiteral("user")) : QJsonValue();
    m_account->parentWidget()->setVisible(user.isObject());
    if (user.isObject()) {
        const QJsonObject u = user.toObject();
        m_account->setText(t(QStringLiteral("Conta no Tamvo: {0} (@{1})"),
                             {Format::safeText(u.value(QStringLiteral("nickname"))), Format::safeText(u.value(QStringLiteral("username")))}));
    }
    if (m_conversation) {
        bodyCol->addWidget(composer());
    }
    m_column->addWidget(m_body);
}

} // namespace tamvo::app

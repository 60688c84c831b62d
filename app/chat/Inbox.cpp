/*
 * Builds the support inbox list, along with helpers that name a contact, style a channel and open
 * a conversation. Typing, a filter chip, an inbox event or a closed conversation leads to load(),
 * which fetches the first page under query() and replaces m_rows; scrolling near the end leads to
 * loadMore(), which appends to it. After either, redraw() rebuilds the chips and rows from m_rows
 * and m_filter. m_request ties a reply to the load it belongs to, so late replies are dropped. The
 * constructor has to create the search field, chips and scroll area before its first redraw() and
 * load(), which read them.
 */
#include "chat/Inbox.h"

#include "App.h"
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
#include "ui/Refresh.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "ui/UnreadBadge.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
// A page of 30 rows means that more may follow, and 29 mean the end. The requests do not carry
// this number, so it has to agree with the page size of the service.
constexpr int kInboxPage = 30;
constexpr int kInboxReloadMs = 500;
constexpr int kInboxSearchMs = 450;
constexpr char16_t inboxCameraGlyph = 0xe412; // photo_camera
constexpr char16_t inboxMailGlyph = 0xe158;   // mail
constexpr char16_t inboxSearchGlyph = 0xe8b6; // search

// The round channel mark.
class InboxChannelMark : public QWidget {
public:
    InboxChannelMark(const QString &channel, int size, QWidget *parent) : QWidget(parent), m_channel(channel)
    {
        setObjectName(QStringLiteral("inboxChannelMark"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Looked up at each paint and not stored, so the e-mail colour follows the palette in
        // force where the mark sits.
        const InboxChannel c = inboxChannel(m_channel, this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = c.color;
        fill.setAlphaF(0.16);
        QColor edge = c.color;
        edge.setAlphaF(0.5);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        // A 1-pixel pen is centred on the outline, so half of it would fall outside the widget and
        // be cut off. For a size of 48 the ellipse runs from 0.5 to 47.5 and the stroke fits
        // exactly.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(c.color);
        // The glyph scales with the mark: a width of 48 gives a size of about 22.
        p.setFont(AppTheme::icon(width() * 0.46));
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(c.icon)));
    }

private:
    QString m_channel;
};

} // namespace

TextView *inboxLabel(QWidget *parent, const QString &name, const QString &text, const QFont &font, ColorRole role,
                     const QColor &custom)
{
    auto *label = new SafeText(text, parent);
    label->setObjectName(name);
    label->setTextFont(font);
    label->setRole(role, custom);
    return label;
}

QWidget *inboxChannelMark(const QString &channel, int size, QWidget *parent)
{
    return new InboxChannelMark(channel, size, parent);
}

// Any value other than the two names tested here, an empty one included, gets the e-mail look.
// Only that look depends on the palette, and without a `place` it comes from the dark one.
InboxChannel inboxChannel(const QString &channel, const QWidget *place)
{
    if (channel == QLatin1String("WHATSAPP"))
        return {ShellIcons::chatBubble, QColor(0x25, 0xD3, 0x66), QStringLiteral("WhatsApp")};
    if (channel == QLatin1String("INSTAGRAM"))
        return {inboxCameraGlyph, TamvoPalette::pink(), QStringLiteral("Instagram")};
    const TamvoPalette &palette = place ? TamvoPalette::of(place) : TamvoPalette::dark();
    return {inboxMailGlyph, palette.orange, t(QStringLiteral("E-mail"))};
}

// Each candidate is trimmed before the test, so a name of blanks counts as missing: name "  " with
// username "ana" gives "@ana".
QString inboxName(const QJsonObject &c)
{
    const QString name = c.value(QStringLiteral("name")).toString().trimmed();
    if (!name.isEmpty())
        return name;
    const QString username = c.value(QStringLiteral("username")).toString().trimmed();
    if (!username.isEmpty())
        return QStringLiteral("@") + username;
    const QString external = Format::plain(c.value(QStringLiteral("externalId")));
    if (c.value(QStringLiteral("channel")).toString() == QLatin1String("WHATSAPP"))
        return QStringLiteral("+") + external;
    return external;
}

// Only a text that equals a placeholder as a whole is translated: "[Imagem]" is, "[Imagem] oi"
// stays as written. A placeholder that is not in the list is shown as it came, and a value that is
// not a string gives an empty text.
QString inboxText(const QJsonValue &value)
{
    const QString text = value.isString() ? value.toString() : QString();
    static const QStringList placeholders{
        QStringLiteral("[Imagem]"),     QStringLiteral("[Vídeo]"),         QStringLiteral("[Áudio]"),
        QStringLiteral("[Arquivo]"),    QStringLiteral("[Figurinha]"),     QStringLiteral("[Localização]"),
        QStringLiteral("[Contato]"),    QStringLiteral("[Publicação compartilhada]"),
        QStringLiteral("[Menção nos stories]"), QStringLiteral("[Mensagem não suportada]"), QStringLiteral("[Mensagem]")};
    if (placeholders.contains(text))
        return t(text);
    // This one only loses its brackets and does not go through t().
    if (text == QLatin1String("[Reel]"))
        return QStringLiteral("Reel");
    return text;
}

// Looks for the navigator around `context` first and falls back to the app's, so a null context is
// fine. Without a navigator or an id nothing is opened.
void openInboxChat(QWidget *context, const QString &conversationId)
{
    Navigator *nav = context ? Navigator::nearest(context) : nullptr;
    if (!nav)
        nav = App::navigator();
    if (nav && !conversationId.isEmpty())
        nav->push(new InboxChat(conversationId));
}

// ---- the list -------------------------------------------------------------------------

InboxPage::InboxPage(QWidget *parent)
    : QWidget(parent), m_reload(new QTimer(this)), m_searchTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("inboxPage"));
    // Each start() begins the countdown anew, so a burst of events costs one request: events at 0,
    // 200 and 400 ms lead to a single load at 900 ms.
    m_reload->setSingleShot(true);
    m_reload->setInterval(kInboxReloadMs);
    connect(m_reload, &QTimer::timeout, this, &InboxPage::load);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kInboxSearchMs);
    connect(m_searchTimer, &QTimer::timeout, this, &InboxPage::load);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(12, 8, 12, 0);
    Field::Options o;
    o.hint = t(QStringLiteral("Buscar por nome, número, e-mail ou texto"));
    o.prefixIcon = inboxSearchGlyph;
    m_search = new Field(o, body);
    m_search->setObjectName(QStringLiteral("inboxSearch"));
    // The same restart applies to typing, with the longer quiet time counted from the last change.
    // The rows on screen stay until the reply arrives.
    connect(m_search, &Field::textChanged, this, [this] { m_searchTimer->start(); });
    col->addWidget(m_search);
    m_chips = new QWidget(body);
    col->addWidget(m_chips);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("inboxScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    col->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Asks for the next page 300 pixels ahead of the end: with a maximum of 1000, from 701 on.
        // This fires for many positions in a row, and the guards in loadMore() drop the repeats.
        if (value > m_scroll->verticalScrollBar()->maximum() - 300)
            loadMore();
    });
    auto *frame = new PageFrame(t(QStringLiteral("Caixa de entrada")), {}, body, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    connect(Chat::instance(), &Chat::events, this, [this](const QJsonObject &e) {
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("inbox:changed"))
            m_reload->start();
    });
    Refresh::bind(this, [this] { load(); });
    // m_rows is still unset here, so this first drawing shows the spinner while load() is under
    // way.
    redraw();
    load();
}

// Shared by load() and loadMore(), so that a further page is asked for under the same conditions
// as the first. "unread" is a filter key but not a channel and gets its own parameter; the empty
// key adds none and so covers all channels.
QList<std::pair<QString, QVariant>> InboxPage::query() const
{
    ApiQuery q;
    if (m_filter == QLatin1String("unread"))
        q.append({QStringLiteral("unread"), QStringLiteral("1")});
    else if (!m_filter.isEmpty())
        q.append({QStringLiteral("channel"), m_filter});
    const QString search = m_search->text().trimmed();
    if (!search.isEmpty())
        q.append({QStringLiteral("search"), search});
    return q;
}

void InboxPage::load()
{
    // Only the newest request's reply counts (filters, searches and reloads overlap).
    const int request = ++m_request;
    // Raising m_request makes a pending loadMore() reply return before it clears this flag.
    // Without the reset here, paging would stay blocked after such an overlap.
    m_loadingMore = false;
    Api::get(QStringLiteral("/inbox"), query())->then(this, [this, request](const ApiResult &r) {
        // If a search for "an" is request 1 and "ana" is request 2, a late reply to 1 no longer
        // matches and cannot overwrite the rows of 2.
        if (request != m_request)
            return;
        // A successful reply that is not an object counts as a failure too. It carries no error to
        // quote, hence the general message.
        if (!r.ok() || !r.value().isObject()) {
            Message::show(this, r.ok() ? t(QStringLiteral("Opa, deu um erro inesperado. Tente de novo."))
                                       : r.error().message(),
                          true);
            // After a failed first load an empty list ends the spinner. After a later failure the
            // rows already on screen are kept.
            if (!m_rows)
                m_rows = QList<QJsonObject>();
            redraw();
            emit loadedNow();
            return;
        }
        const QJsonObject reply = r.value().toObject();
        // Replaces all rows, including those that loadMore() had appended, so the list starts
        // again from its first page.
        m_rows = Json::maps(reply.value(QStringLiteral("items")));
        // When the last page happens to be full, one more request follows; it brings no rows and
        // clears m_more.
        m_more = m_rows->size() >= kInboxPage;
        Chat::instance()->inboxUnread()->set(Json::wholeInt(reply.value(QStringLiteral("unread")), 0));
        redraw();
        emit loadedNow();
    });
}

void InboxPage::loadMore()
{
    // Without a row there is no `lastAt` to continue from, so an unset or empty list stops here as
    // well.
    if (m_loadingMore || !m_more || !m_rows || m_rows->isEmpty())
        return;
    m_loadingMore = true;
    // Copied and not raised: this request extends the current list, and only a new load() may make
    // it obsolete.
    const int request = m_request;
    ApiQuery q = query();
    // The last row serves as the cursor, which relies on the service sending the rows in
    // descending order of `lastAt`.
    q.append({QStringLiteral("before"), Format::plain(m_rows->constLast().value(QStringLiteral("lastAt")))});
    Api::get(QStringLiteral("/inbox"), q)->then(this, [this, request](const ApiResult &r) {
        if (request != m_request)
            return; // a newer first page replaced what this page would follow
        m_loadingMore = false;
        // A failure here shows no message. m_more stays true, so the next scroll near the end
        // tries again.
        if (!r.ok() || !m_rows)
            return;
        const QList<QJsonObject> more = Json::maps(r.value().toObject().value(QStringLiteral("items")));
        m_rows->append(more);
        // Judged by the new page alone and not by the total: 30 rows plus 12 make 42, yet the 12
        // show that the end is reached.
        m_more = more.size() >= kInboxPage;
        redraw();
        emit loadedNow();
    });
}

void InboxPage::setFilter(const QString &filter)
{
    m_filter = filter;
    // Unlike a search, a filter change drops the rows at once. The redraw then marks the new chip
    // and shows the spinner, so rows of the old filter never stand under it.
    m_rows.reset();
    redraw();
    load();
}

void InboxPage::open(const QJsonObject &row)
{
    Navigator *nav = Navigator::nearest(this);
    if (!nav)
        return;
    auto *chat = new InboxChat(Format::plain(row.value(QStringLiteral("id"))));
    QPointer<InboxPage> self(this);
    // Reloads once the conversation is gone, so its row shows the current last message and unread
    // count. The chat and this page can be destroyed in either order, hence the guarded pointer.
    connect(chat, &QObject::destroyed, this, [self] {
        if (self)
            self->load();
    });
    nav->push(chat);
}

void InboxPage::redraw()
{
    // The chips.
    delete m_chips->layout();
    // Deleting a layout leaves its widgets alive, so the old chips are removed here. It has to be
    // deleteLater(): a chip's own click can lead here through setFilter(), and the button must
    // survive until its signal has returned.
    for (QWidget *w : m_chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->deleteLater();
    // A widget accepts a layout only while it has none, so the old one has to be deleted first.
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 4, 0, 4);
    const QList<std::pair<QString, QString>> filters{{QString(), t(QStringLiteral("Todas"))},
                                                     {QStringLiteral("unread"), t(QStringLiteral("Não lidas"))},
                                                     {QStringLiteral("WHATSAPP"), QStringLiteral("WhatsApp")},
                                                     {QStringLiteral("INSTAGRAM"), QStringLiteral("Instagram")},
                                                     {QStringLiteral("EMAIL"), t(QStringLiteral("E-mail"))}};
    for (const auto &[key, label] : filters) {
        auto *chip = chatPill(label, key == m_filter, m_chips);
        chip->setObjectName(QStringLiteral("inboxChip_") + (key.isEmpty() ? QStringLiteral("all") : key));
        // The key is copied into the lambda, which outlives the local list. The `key = key` form
        // is needed because C++17 does not let a structured binding be captured by its name alone.
        connect(chip, &QAbstractButton::clicked, this, [this, key = key] { setFilter(key); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);

    // Read before the content is swapped and put back at the end, so that a reload or an added
    // page does not throw the reader to the top. setValue() limits it to the range of the scroll
    // bar.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    // An unset list means that no reply has come yet and shows the spinner; an empty one means
    // that there is nothing to show.
    if (!m_rows) {
        col->addWidget(chatSpinner(content), 0, Qt::AlignHCenter);
    } else if (m_rows->isEmpty()) {
        // With a filter or a search text, an empty list only means that nothing matched. The
        // longer hint about setting up the channels is kept for the unfiltered list.
        const bool narrowed = !m_filter.isEmpty() || !m_search->text().isEmpty();
        auto *empty = narrowed ? new EmptyState(ShellIcons::inbox, t(QStringLiteral("Nada encontrado")), {}, nullptr, content)
                               : new EmptyState(ShellIcons::inbox, t(QStringLiteral("Nenhuma mensagem ainda")),
                                                t(QStringLiteral("O que chegar pelo WhatsApp, pelo Instagram e pelo e-mail da plataforma aparece aqui. As chaves ficam em Parâmetros gerais.")),
                                                nullptr, content);
        empty->setObjectName(QStringLiteral("inboxEmpty"));
        col->addWidget(empty);
    } else {
        for (const QJsonObject &row : std::as_const(*m_rows)) {
            // The row is captured by value, as load() can replace m_rows while this widget is
            // still on screen. The empty second argument leaves out the long press.
            auto *line = new ChatTapRow([this, row] { open(row); }, {}, content);
            line->setObjectName(QStringLiteral("inboxRow_") + Format::plain(row.value(QStringLiteral("id"))));
            auto *h = new QHBoxLayout(line);
            h->setContentsMargins(8, 8, 8, 8);
            h->setSpacing(12);
            const QString channel = row.value(QStringLiteral("channel")).toString();
            h->addWidget(new InboxChannelMark(channel, 48, line));
            // Decides the look of the whole row: from 1 on, the preview is bold, the time pink and
            // the count pill shown; at 0 they are plain, dim and replaced by the channel's label.
            const int unread = Json::wholeInt(row.value(QStringLiteral("unread")), 0);
            auto *middle = new QVBoxLayout;
            auto *names = new QHBoxLayout;
            auto *name = inboxLabel(line, QStringLiteral("inboxName"), inboxName(row), AppTheme::body(Tokens::textMd, QFont::Bold));
            name->setMaxLines(1);
            names->addWidget(name);
            if (row.value(QStringLiteral("user")).isObject()) {
                auto *handle = inboxLabel(line, QStringLiteral("inboxUser"),
                                          QStringLiteral("@") + row.value(QStringLiteral("user")).toObject().value(QStringLiteral("username")).toString(),
                                          AppTheme::body(Tokens::textSm), ColorRole::yellow);
                handle->setMaxLines(1);
                names->addWidget(handle);
            }
            names->addStretch(1);
            middle->addLayout(names);
            QString last = inboxText(row.value(QStringLiteral("lastText")));
            // The preview has a single line, so a break would hide what follows it: "Oi\nTudo bem"
            // becomes "Oi Tudo bem".
            last.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString subject = row.value(QStringLiteral("subject")).toString();
            // An e-mail with subject "Pedido" and text "Oi" reads "Pedido · Oi". Without a subject
            // the separator is left out as well.
            if (channel == QLatin1String("EMAIL") && !subject.isEmpty())
                last = subject + QStringLiteral(" · ") + last;
            auto *lastView = inboxLabel(line, QStringLiteral("inboxLast"), last,
                                        AppTheme::body(Tokens::textLabel, unread >= 1 ? QFont::Bold : QFont::Normal),
                                        unread >= 1 ? ColorRole::text : ColorRole::muted);
            lastView->setMaxLines(1);
            middle->addWidget(lastView);
            h->addLayout(middle, 1);
            auto *right = new QVBoxLayout;
            auto *time = new TextView(chatTime(row.value(QStringLiteral("lastAt"))), line);
            time->setObjectName(QStringLiteral("inboxTime"));
            time->setTextFont(AppTheme::body(Tokens::textXs));
            time->setAlignment(Qt::AlignRight);
            time->setRole(unread >= 1 ? ColorRole::custom : ColorRole::dim, TamvoPalette::pink());
            right->addWidget(time);
            if (unread >= 1) {
                right->addWidget(chatCountPill(unread, line), 0, Qt::AlignRight);
            } else {
                QColor c = inboxChannel(channel, this).color;
                c.setAlphaF(0.8);
                auto *label = new TextView(inboxChannel(channel, this).label, line);
                label->setTextFont(AppTheme::body(Tokens::textXs));
                label->setRole(ColorRole::custom, c);
                label->setAlignment(Qt::AlignRight);
                right->addWidget(label);
            }
            h->addLayout(right);
            col->addWidget(line);
        }
    }
    // The resizable scroll area stretches the content to at least its own height; this takes up
    // the spare room so that a few rows stay at the top.
    col->addStretch(1);
    // setWidget() would delete the previous content on the spot. Taking it out first leaves it to
    // deleteLater(), so a row that is still handling an event is not destroyed under it.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (old)
        old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace tamvo::app

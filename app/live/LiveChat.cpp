/*
 * Draws the chat lines and the pinned message that lie over the video, and turns presses on lines
 * into callbacks. A list of events becomes pixels in three stages, each with its own cache: rowOf
 * lays a line out, drawRow paints it into an image, and compose places the images into one picture
 * that paintEvent copies to the screen. A change has to drop the earliest stage it affects and
 * then call changed(), or the old picture stays on view. Lines are stacked upwards from the bottom
 * edge, so drawing and hit tests both walk the events from the newest back. The pinned bar keeps
 * its own small cache of layouts, one per width.
 */
#include "live/LiveChat.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/Member.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace tamvo::app {

namespace {

// Compiled on the first call and shared afterwards by the span splitter and the mention test, so
// both agree on what a mention is. A name needs at least three characters: "@ab" stays plain text.
const QRegularExpression &mentionPattern()
{
    static const QRegularExpression re(QStringLiteral("@[a-zA-Z0-9._]{3,30}"));
    return re;
}

// rowOf subtracts these from the text width and drawRow places things by them, so layout and
// painting stay in step only while both use the same constants.
constexpr int kChatAvatar = 20;
constexpr int kChatAvatarGap = 6;
constexpr int kChatRowPad = 3;
constexpr int kHighlightPadX = 6;

// The height 16 is given to the width question, the box and the painter alike; changing just one
// of them would make the badge miss its box.
void addBadgeBox(LiveFlow &flow, int level)
{
    flow.addBox(QSizeF(LevelBadge::widthOf(level, 16), 16),
                [level](QPainter &p, const QRectF &box) { LevelBadge::paint(p, box.topLeft(), level, 16); },
                QStringLiteral("levelBadge"));
}

} // namespace

LiveFlow::TextStyle LiveParts::chatBase(int weight, const QColor &color)
{
    return {AppTheme::body(ChatColors::textSize, weight), color, ChatColors::shadowAlpha, ChatColors::shadowBlur,
            ChatColors::contourAlpha};
}

// The first match wins: a moderator whose level has a colour of its own gets that colour, not
// green, and the streamer stays gold at any level.
LiveFlow::TextStyle LiveParts::nickStyle(const LiveEvent &event)
{
    QColor color = ChatColors::grey;
    if (event.streamer)
        color = ChatColors::gold;
    else if (auto named = GifterLevel::nameColor(event.level()))
        color = *named;
    else if (event.mod)
        color = ChatColors::green;
    return chatBase(QFont::ExtraBold, color);
}

// Cuts the text into plain and mention pieces that join up to exactly the input. "oi @ana!" gives
// "oi " plain, "@ana" as a mention and "!" plain. Empty text gives an empty list, and no empty
// piece is ever added between two mentions.
QList<LiveExtras::MentionSpan> LiveExtras::mentionSpans(const QString &text)
{
    QList<MentionSpan> spans;
    int at = 0;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at)
            spans.append({text.mid(at, m.capturedStart() - at), false});
        spans.append({m.captured(), true});
        at = int(m.capturedEnd());
    }
    // The text after the last mention, or the whole text when nothing matched.
    if (at < text.size())
        spans.append({text.mid(at), false});
    return spans;
}

// The mention style starts as a copy of the base, so shadow and contour stay the same and only
// weight and colour differ.
void LiveExtras::addMentionSpans(LiveFlow &flow, const QString &text, const LiveFlow::TextStyle &base)
{
    LiveFlow::TextStyle mention = base;
    mention.font.setWeight(QFont::ExtraBold);
    mention.color = ChatColors::gold;
    for (const MentionSpan &span : mentionSpans(text))
        flow.addUserText(span.text, span.mention ? mention : base);
}

// Compares whole names without regard to case, after dropping the "@". With "ana" signed in,
// "@Ana" counts and "@anabel" does not.
bool LiveExtras::mentionsMe(const QString &text)
{
    const QString me = Session::instance()->user().value(QStringLiteral("username")).toString().toLower();
    if (me.isEmpty())
        return false;
    auto it = mentionPattern().globalMatch(text);
    while (it.hasNext())
        if (it.next().captured().mid(1).toLower() == me)
            return true;
    return false;
}

// Builds a line by its kind, tested in a fixed order: system, level-up, member line, then chat or
// gift. The painters given to addBox run later, when the row is drawn, so they capture what they
// need by value and never refer to the event or to locals here.
LiveFlow LiveChatList::flowOf(const LiveEvent &e, const QString &streamerId, const QString &streamerName, qreal width)
{
    LiveFlow flow;
    if (e.isSystem()) {
        flow.addUserText(Format::shown(e.text, LiveParts::shownTextLimit),
                         LiveParts::chatBase(QFont::Bold, ChatColors::gold));
    } else if (e.isLevelUp()) {
        // The icon is painted twice: a dark copy 0.8 lower acts as its shadow, and the gold one
        // goes on top.
        flow.addBox(QSizeF(16, 16), [](QPainter &p, const QRectF &box) {
            BadgePaint::icon(p, box.translated(0, 0.8), LiveIcons::trendingUp, QColor(0, 0, 0, 138));
            BadgePaint::icon(p, box, LiveIcons::trendingUp, ChatColors::gold);
        });
        flow.addSpace(4);
        addBadgeBox(flow, e.toLevel);
        flow.addSpace(4);
        flow.addUserText(e.nickname() + QLatin1Char(' '), LiveParts::chatBase(QFont::ExtraBold, ChatColors::gold));
        flow.addText(t(QStringLiteral("subiu para o nível {0}!"), {e.toLevel}),
                     LiveParts::chatBase(QFont::Bold, ChatColors::gold));
    } else if (e.isMemberLine()) {
        flow = MemberLine::flowOf(e.nickname(), MemberLine::badgeRecord(e.member(), e.toLevel), e.joined, e.toLevel);
    } else {
        if (const int level = e.level(); level > 0) {
            addBadgeBox(flow, level);
            flow.addSpace(4);
        }
        QString name = e.nickname();
        // Streamer is tested first, so someone who is both streamer and moderator gets just the
        // streamer label.
        if (e.streamer)
            name += QStringLiteral(" · ") + t(QStringLiteral("Streamer"));
        else if (e.mod)
            name += QStringLiteral(" · ") + t(QStringLiteral("Moderador"));
        flow.addUserText(name, LiveParts::nickStyle(e));
        if (const auto member = e.member()) {
            const MemberBadge::Look look = MemberBadge::lookOf(*member, {});
            flow.addSpace(4);
            flow.addBox(QSizeF(MemberBadge::widthOf(look, 16), 16),
                        [look](QPainter &p, const QRectF &box) { MemberBadge::paint(p, box.topLeft(), look, 16); },
                        QStringLiteral("memberBadge"));
        }
        flow.addText(QStringLiteral("  "), LiveParts::chatBase());
        if (e.isGift()) {
            // Widened before multiplying so that a large quantity times a large repeat does not
            // overflow an int. A quantity of 5 repeated 3 times reads as x15; a count of 1 or less
            // leaves the number out.
            const qint64 count = qint64(e.quantity) * e.repeat;
            const QString giftName = Format::safeText(e.giftName());
            QString sent = count <= 1 ? t(QStringLiteral("enviou {0}"), {giftName})
                                      : t(QStringLiteral("enviou {0} x{1}"), {giftName, count});
            const QString to = LiveParts::giftTo(e, streamerId, streamerName);
            if (!to.isEmpty())
                sent += QLatin1Char(' ') + t(QStringLiteral("para {0}"), {to});
            flow.addUserText(sent + QLatin1Char(' '), LiveParts::chatBase());
            // A copy of its own for the painter below, which outlives this call inside the cached
            // row.
            const std::optional<QJsonObject> gift = e.gift;
            flow.addBox(QSizeF(17, 17), [gift](QPainter &p, const QRectF &box) { GiftImage::paint(p, box, gift); },
                        QStringLiteral("giftImage"));
            if (const qint64 coins = e.coins(); coins > 0) {
                flow.addSpace(4);
                flow.addBox(GiftValue::sizeOf(coins, false),
                            [coins](QPainter &p, const QRectF &box) { GiftValue::paint(p, box.topLeft(), coins, false); },
                            QStringLiteral("giftValue"));
            }
        } else {
            LiveExtras::addMentionSpans(flow, Format::shown(e.text, LiveParts::shownTextLimit),
                                        LiveParts::chatBase());
        }
    }
    flow.layout(width);
    return flow;
}

// Besides the long-press timer, this connects the sources whose changes alter lines already laid
// out. Each handler drops only as much of the cache as its change can affect.
LiveChatList::LiveChatList(Callbacks callbacks, const QString &streamerId, const QString &streamerName, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)), m_streamerId(streamerId), m_streamerName(streamerName),
      m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("liveChatList"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(longPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // The index was taken at the press, and the list may have become shorter while the timer
        // ran.
        if (!m_pressed || *m_pressed >= m_events.size())
            return;
        // Set before the checks below, so the release that follows is not taken as a tap even when
        // this line has no long-press action.
        m_longFired = true;
        // A copy, because the callback may lead to a new list being set while the event is still
        // in use.
        const LiveEvent e = m_events.at(*m_pressed);
        if (!e.isSystem() && !e.isNotice() && m_callbacks.onLongPress)
            m_callbacks.onLongPress(e);
    });
    // A picture that arrives redraws the lines already drawn.
    connect(GiftPictures::instance(), &GiftPictures::changed, this, [this] {
        forgetImages();
        changed();
    });
    // Badges and their widths are part of the layout, so here whole rows go, not just their
    // images. The language change below does the same because the words themselves differ.
    connect(LiveClub::instance(), &LiveClub::changed, this, [this] {
        forgetRows();
        changed();
    });
    connect(I18n::instance(), &I18n::changed, this, [this] {
        forgetRows();
        changed();
    });
}

void LiveChatList::forgetRows()
{
    m_rows.clear();
}

void LiveChatList::forgetImages()
{
    for (Row &row : m_rows)
        row.image = QImage();
}

// Paints one line into an image of the full line width at the screen's pixel ratio. It relies on
// the flow, height, avatar and highlight that rowOf has already set, and must offset things by the
// same amounts rowOf reserved.
void LiveChatList::drawRow(Row &row, const LiveEvent &e)
{
    const qreal dpr = devicePixelRatioF();
    row.image = QImage((QSizeF(lineWidth(), row.height) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    row.image.setDevicePixelRatio(dpr);
    row.image.fill(Qt::transparent);
    QPainter p(&row.image);
    p.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    qreal y = kChatRowPad;
    if (row.highlight) {
        QColor fill = ChatColors::gold;
        fill.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // The padding counts twice, once on each side. With text 100 wide the box is 20 + 6 + 100
        // + 12 = 138, while the text runs from 32 to 132, leaving 6 at the right.
        const qreal w = kChatAvatar + kChatAvatarGap + row.flow.usedWidth() + 2 * kHighlightPadX;
        p.drawRoundedRect(QRectF(0, 1, w, row.height - 2), 10, 10);
        x += kHighlightPadX;
        // Half of the 4 extra pixels rowOf adds to a highlighted row; the other half remains below
        // the text.
        y += 2;
    }
    if (row.avatar) {
        BadgePaint::avatar(p, this, QRectF(x, y, kChatAvatar, kChatAvatar), e.nickname(),
                           e.user.value(QStringLiteral("pictureUrl")).toString(), 1.2, 1);
        x += kChatAvatar + kChatAvatarGap;
    }
    row.flow.paint(p, QPointF(x, y));
    // A little past the text, for its shadow and the highlight's padding.
    row.inked = std::min(lineWidth(), int(std::ceil(x + row.flow.usedWidth() + kHighlightPadX + 4)));
}

void LiveChatList::setEvents(const QList<LiveEvent> &events)
{
    // The room hands its lines over on every redraw: the same list changes nothing.
    if (events.constData() == m_events.constData() && events.size() == m_events.size())
        return;
    // The list shares its data with the caller's until one side writes. Holding this copy keeps
    // that buffer alive, so a caller that edits its list moves to a new one and the pointer test
    // above notices.
    m_events = events;
    // Rows of lines that left the list are dropped now and then.
    if (m_rows.size() > 2 * LiveParts::chatLineBound)
        forgetRows();
    changed();
}

// The streamer's id and name go into the text of gift lines, so every layout made with the old
// ones is dropped.
void LiveChatList::setStreamer(const QString &id, const QString &name)
{
    m_streamerId = id;
    m_streamerName = name;
    forgetRows();
    changed();
}

QString LiveChatList::keyOf(const LiveEvent &e) const
{
    // The line's own serial: ids may be missing or repeat; a merged gift
    // redraws with its new count.
    return QString::number(e.serial) + QLatin1Char('|') + QString::number(e.repeat);
}

// At most 74% of the window and never wider than the list, but at least 40. In a window 400 wide,
// a list of 360 gives 296 and a list of 280 gives 280.
int LiveChatList::lineWidth() const
{
    const QWidget *screen = window();
    const int limit = int(0.74 * (screen ? screen->width() : width()));
    return std::max(40, std::min(width(), limit));
}

// Returns the cached row or lays it out now, without painting it. The index must be valid. Use the
// reference before calling this again: a later call may insert into the hash or clear it, which
// can leave the reference dangling.
LiveChatList::Row &LiveChatList::rowOf(int index)
{
    // Layouts depend on the width but their keys do not, so a new width empties the cache.
    if (m_rowsWidth != width()) {
        forgetRows();
        m_rowsWidth = width();
    }
    const LiveEvent &e = m_events.at(index);
    const QString key = keyOf(e);
    auto it = m_rows.find(key);
    if (it != m_rows.end())
        return *it;
    Row row;
    row.avatar = !e.isSystem() && !e.isNotice();
    // Decided before the layout, because the highlight's padding narrows the text. From a line
    // width of 296, the avatar leaves 270 and a highlight 258.
    row.highlight = !e.isGift() && row.avatar && LiveExtras::mentionsMe(Format::cutForShow(e.text, LiveParts::shownTextLimit));
    int textWidth = lineWidth();
    if (row.avatar)
        textWidth -= kChatAvatar + kChatAvatarGap;
    if (row.highlight)
        textWidth -= 2 * kHighlightPadX;
    row.flow = flowOf(e, m_streamerId, m_streamerName, std::max(20, textWidth));
    // The avatar sets a minimum of 20. One short line is 20 + 6 = 26 high; text 40 high with a
    // highlight gives 40 + 6 + 4 = 50.
    row.height = int(std::ceil(std::max<qreal>(row.flow.height(), row.avatar ? kChatAvatar : 0))) + 2 * kChatRowPad +
                 (row.highlight ? 4 : 0);
    return *m_rows.insert(key, std::move(row));
}

// Adds up heights from the newest line until it reaches the index. In a list 300 high with no
// scroll, a newest line of 26 sits at 274 to 300 and an older one of 30 at 244 to 274. The walk
// stops once it passes the top edge, so lines far above are not laid out.
QRect LiveChatList::rowRect(int index)
{
    if (index < 0 || index >= m_events.size())
        return {};
    int bottom = height() + m_scroll;
    for (int i = int(m_events.size()) - 1; i >= 0; --i) {
        const int h = rowOf(i).height;
        if (i == index)
            return QRect(0, bottom - h, lineWidth(), h);
        bottom -= h;
        if (bottom < 0)
            break;
    }
    return {};
}

std::optional<int> LiveChatList::lineAt(const QPoint &pos)
{
    int bottom = height() + m_scroll;
    for (int i = int(m_events.size()) - 1; i >= 0 && bottom > 0; --i) {
        const int h = rowOf(i).height;
        // The upper edge belongs to the line and the lower one does not, so a point on a border
        // hits exactly one line.
        if (pos.y() >= bottom - h && pos.y() < bottom && pos.x() >= 0 && pos.x() < lineWidth())
            return i;
        bottom -= h;
    }
    return std::nullopt;
}

bool LiveChatList::highlighted(int index) { return index >= 0 && index < m_events.size() && rowOf(index).highlight; }

QString LiveChatList::lineText(int index)
{
    if (index < 0 || index >= m_events.size())
        return {};
    return rowOf(index).flow.plainText();
}

void LiveChatList::resizeEvent(QResizeEvent *)
{
    // The composed picture has the size of the widget, so even a change in height alone makes it
    // stale.
    changed();
}

// Drops only the composed picture; rows and their images survive and are placed again. It also
// schedules the paint, so callers need no update() of their own.
void LiveChatList::changed()
{
    m_composed = QImage();
    update();
}

void LiveChatList::paintEvent(QPaintEvent *event)
{
    if (m_events.isEmpty())
        return;
    // Over video this repaints with every frame: the lines are put together
    // once per change and copied after.
    const qreal dpr = devicePixelRatioF();
    // The ratio is checked too, since it can change without a resize, as when the window moves to
    // another screen.
    if (m_composed.isNull() || m_composed.devicePixelRatio() != dpr) {
        m_composed = QImage((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_composed.setDevicePixelRatio(dpr);
        m_composed.fill(Qt::transparent);
        compose(m_composed);
    }
    // Only where lines are: the rest of the list is clear.
    QPainter p(this);
    // The source rectangle is in image pixels and the target in widget units. At a ratio of 2, a
    // part at (0, 100) of 50 by 20 reads from (0, 200) and 100 by 40.
    for (const QRect &part : m_inked & event->region())
        p.drawImage(part.topLeft(), m_composed, QRectF(QPointF(part.topLeft()) * dpr, QSizeF(part.size()) * dpr));
}

// Fills the picture and, on the way, records in m_inked where lines lie; paintEvent copies nothing
// outside that region.
void LiveChatList::compose(QImage &target)
{
    ++m_paints;
    // Lines are drawn once into images; a change only places them. Those in
    // the top quarter go through a buffer that fades them out.
    const int fadeHeight = int(std::ceil(height() * 0.25));
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(width(), fadeHeight) * dpr).toSize();
    if (m_buffer.size() != pixels) {
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_buffer.setDevicePixelRatio(dpr);
    }
    // Needed on every pass: a new QImage starts with undefined pixels and a reused one still holds
    // the previous lines.
    m_buffer.fill(Qt::transparent);
    QPainter out(&target);
    QPainter faded(&m_buffer);
    m_inked = QRegion();
    int images = 0;
    int bottom = height() + m_scroll;
    for (int i = int(m_events.size()) - 1; i >= 0 && bottom > 0; --i) {
        Row &row = rowOf(i);
        const int top = bottom - row.height;
        bottom = top;
        // Lines scrolled below the bottom edge are still walked, because their heights place the
        // ones above, but they are not drawn.
        if (top > height())
            continue;
        if (row.image.isNull())
            drawRow(row, m_events.at(i));
        row.shownAt = m_paints;
        m_inked |= QRect(0, top, row.inked, row.height) & rect();
        if (top < fadeHeight)
            faded.drawImage(QPointF(0, top), row.image);
        // A line across the fade border is split. With the border at 100, a line at 90 of height
        // 30 has its first 10 rows faded through the buffer, which clips the rest, and its last 20
        // drawn directly at 100. Drawing it whole in both would double the text's edges.
        if (bottom + row.height > fadeHeight)
            out.drawImage(QPointF(0, std::max(top, fadeHeight)), row.image,
                          QRectF(0, std::max(0, fadeHeight - top) * dpr, row.image.width(),
                                 (row.height - std::max(0, fadeHeight - top)) * dpr));
    }
    QLinearGradient fade(0, 0, 0, fadeHeight);
    fade.setColorAt(0, QColor(0, 0, 0, 0));
    fade.setColorAt(1, QColor(0, 0, 0, 255));
    // This mode keeps the buffer's own colours and multiplies them by the gradient's alpha, so
    // lines vanish at the top and meet the unfaded part at full strength.
    faded.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    faded.fillRect(QRectF(0, 0, width(), fadeHeight), fade);
    // Painting on the buffer has to end before the buffer is used as a source.
    faded.end();
    out.drawImage(0, 0, m_buffer);
    // Keep the images of lines on view, and a few more for scrolling back.
    for (const Row &row : std::as_const(m_rows))
        images += row.image.isNull() ? 0 : 1;
    // Only the images go, as they take the most memory; the layouts stay, so a line that scrolls
    // back is repainted without being laid out again.
    if (images > 120)
        for (Row &row : m_rows)
            if (row.shownAt != m_paints)
                row.image = QImage();
}

// Lays out every line to learn the total height, then limits the scroll so the oldest line stops
// at the top. A usual wheel notch of 120 moves 40 pixels, and a positive delta shows older lines.
// When everything fits, the limit is 0.
void LiveChatList::wheelEvent(QWheelEvent *event)
{
    int total = 0;
    for (int i = 0; i < m_events.size(); ++i)
        total += rowOf(i).height;
    const int maxScroll = std::max(0, total - height());
    m_scroll = std::clamp(m_scroll + event->angleDelta().y() / 3, 0, maxScroll);
    changed();
    event->accept();
}

// Remembers the line and starts the long-press timer. An ignored event goes on to the parent
// widget, so other buttons and empty space are left to what lies below.
void LiveChatList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = lineAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    m_longFired = false;
    if (!m_pressed || m_events.at(*m_pressed).isSystem()) {
        // System lines and empty space take no gestures: the video below
        // gets them.
        m_pressed.reset();
        event->ignore();
        return;
    }
    m_longPress->start();
}

void LiveChatList::mouseMoveEvent(QMouseEvent *event)
{
    // Horizontal and vertical distance are added: 7 across and 6 down make 13 and cancel both the
    // tap and the long press.
    if (m_pressed && (event->position().toPoint() - m_pressPos).manhattanLength() > 12) {
        m_longPress->stop();
        m_pressed.reset();
    }
    event->ignore();
}

void LiveChatList::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    // The state is cleared before any callback runs, so a callback that changes the list finds no
    // press in progress.
    const std::optional<int> pressed = m_pressed;
    m_pressed.reset();
    if (!pressed || m_longFired || *pressed >= m_events.size())
        return;
    const LiveEvent e = m_events.at(*pressed);
    if (!e.userId().isEmpty() && m_callbacks.onTapUser)
        m_callbacks.onTapUser(e);
    event->accept();
}

PinnedBar::PinnedBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pinnedBar"));
    auto *close = new LiveIconButton(LiveIcons::close, 18, 28, this);
    close->setObjectName(QStringLiteral("pinnedUnpin"));
    close->setToolTip(t(QStringLiteral("Desafixar")));
    // The handler is looked up at the click, so setPinned can replace it without connecting again.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_onUnpin)
            m_onUnpin();
    });
    m_close = close;
    m_close->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hide();
    connect(I18n::instance(), &I18n::changed, this, [this] {
        m_laid.clear();
        updateGeometry();
        update();
    });
}

// Replaces the message and the handler together. Layouts are stored by width alone, so they must
// be cleared here or the old text would show. An empty value hides the bar, and the button also
// needs a handler.
void PinnedBar::setPinned(const std::optional<QJsonObject> &pinned, std::function<void()> onUnpin)
{
    m_pinned = pinned;
    m_onUnpin = std::move(onUnpin);
    m_laid.clear();
    m_close->setVisible(bool(m_onUnpin) && m_pinned);
    setVisible(m_pinned.has_value());
    updateGeometry();
    update();
}

QString PinnedBar::text() const { return m_pinned ? flowFor(10000).plainText() : QString(); }

// The reference points into the cache: it holds only until a call with a new width, which may drop
// the oldest of four entries, or until the cache is cleared.
const LiveFlow &PinnedBar::flowFor(qreal width) const
{
    for (const auto &[laidWidth, laid] : m_laid)
        if (laidWidth == width)
            return laid;
    // A few widths: the layout's questions and the painted one.
    if (m_laid.size() >= 4)
        m_laid.removeFirst();
    m_laid.append({width, LiveFlow()});
    LiveFlow &flow = m_laid.last().second;
    if (!m_pinned)
        return flow;
    const QJsonObject &pin = *m_pinned;
    QString head =
        Format::shown(pin.value(QStringLiteral("user")).toObject().value(QStringLiteral("nickname")), LiveParts::shownNameLimit);
    if (pin.value(QStringLiteral("streamer")) == QJsonValue(true))
        head += QStringLiteral(" · ") + t(QStringLiteral("Streamer"));
    flow.addUserText(head + QStringLiteral("  "), LiveParts::chatBase(QFont::ExtraBold, ChatColors::gold));
    LiveExtras::addMentionSpans(
        flow, Format::shown(pin.value(QStringLiteral("text")), LiveParts::shownTextLimit),
        LiveParts::chatBase());
    flow.setMaxLines(3);
    flow.layout(width);
    return flow;
}

// Takes off the left margin 12, the pin 16, its gap 8, the right margin 12, and 32 for the button
// if there is one. A bar 320 wide leaves 272 for text, or 240 with the button.
qreal PinnedBar::textWidth(int width) const { return std::max(20, width - 12 - 16 - 8 - (m_onUnpin ? 32 : 0) - 12); }

int PinnedBar::heightForWidth(int width) const
{
    if (!m_pinned)
        return 0;
    // The text is painted 8 from the top, and the 16 added here leaves the same below. One short
    // line gives the minimum of 36.
    return int(std::ceil(std::max<qreal>(flowFor(textWidth(width)).height(), 20))) + 16;
}

QSize PinnedBar::sizeHint() const { return {320, heightForWidth(320)}; }

void PinnedBar::resizeEvent(QResizeEvent *)
{
    m_close->move(width() - 8 - m_close->width(), 4);
}

void PinnedBar::paintEvent(QPaintEvent *)
{
    if (!m_pinned)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = ChatColors::gold;
    border.setAlphaF(0.55);
    p.setPen(QPen(border, 1));
    p.setBrush(LiveColors::chip);
    // Moved in by half a pixel so the 1-wide border falls on whole pixels and is not cut at the
    // widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    BadgePaint::icon(p, QRectF(12, 9, 16, 16), LiveIcons::pin, ChatColors::gold);
    // Uses the same width as heightForWidth, so the lines break as they did when the height was
    // worked out.
    flowFor(textWidth(width())).paint(p, QPointF(12 + 16 + 8, 8));
}

} // namespace tamvo::app

/*
 * Collects taps into batches of likes to send, and animates the hearts and the count that show
 * them. LikeSender keeps two tallies, likes not yet sent and likes sent but not yet seen in an
 * incoming total, so that a viewer's own likes can be told from those of others. The two heart
 * widgets share one scheme: a sprite stores its birth time and random traits, and its place, size
 * and opacity are computed from its age at each paint. Their frame timers run only while there is
 * something to animate.
 */
#include "live/Likes.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Timers.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "ui/PaintCache.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace tamvo::app {

namespace {

// The timer is returned stopped, at about 60 ticks a second once started. `owner` is both parent
// and connection context, so no tick reaches a destroyed widget.
QTimer *frameTimer(QWidget *owner, std::function<void()> tick)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(16);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    return timer;
}

// Drops the sprites whose life is over and stops the frames when none is left.
void expireSprites(QMap<int, HeartSprite> &sprites, qint64 now, int lifeMs, QTimer *frame)
{
    // erase() hands back the following iterator, so the loop advances in one branch or the other
    // but not both.
    for (auto it = sprites.begin(); it != sprites.end();)
        it = now - it->bornMs >= lifeMs ? sprites.erase(it) : std::next(it);
    if (sprites.isEmpty())
        frame->stop();
}

} // namespace

LikeSender::LikeSender(std::function<void(int)> send, QObject *parent) : QObject(parent), m_send(std::move(send)) {}

// Only the first like of a batch starts the timer. Later ones join without restarting it, so
// steady tapping still gets sent at regular intervals instead of being put off until the taps
// stop.
void LikeSender::add()
{
    ++m_pending;
    if (!m_timer)
        m_timer = Timers::singleShot(this, std::chrono::milliseconds(batchMs), [this] { flush(); });
}

void LikeSender::flush()
{
    if (m_timer) {
        m_timer->stop();
        // flush() is run by this timer's own timeout, hence deleteLater() instead of deleting it
        // on the spot. The null pointer lets the next add() start a new batch.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_pending > 0) {
        const int count = m_pending;
        // Both tallies are settled before `m_send` runs, so likes added or echoed from within the
        // call are counted correctly.
        m_unechoed += count;
        m_pending = 0;
        if (m_send)
            m_send(count);
    }
}

// Takes the viewer's own likes out of an increase in the total and returns the rest. With 5
// unechoed, an increase of 8 gives 3 from others and leaves 0; an increase of 2 gives 0 and leaves
// 3 to be matched later. A negative increase matches nothing and is returned as it came.
int LikeSender::othersIn(int added)
{
    const int mine = std::max(0, std::min(m_unechoed, added));
    m_unechoed -= mine;
    return added - mine;
}

// Stops the timer without sending, so likes still pending stay unsent unless flush() was called
// before.
void LikeSender::dispose()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

FloatingHearts::FloatingHearts(QWidget *parent) : QWidget(parent), m_frame(frameTimer(this, [this] { tick(); }))
{
    setObjectName(QStringLiteral("floatingHearts"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_clock.start();
}

QSize FloatingHearts::sizeHint() const { return {80, 300}; }

void FloatingHearts::burst(int n)
{
    n = std::clamp(n, 0, maxBurst);
    if (n == 0)
        return;
    addOne();
    const qint64 now = m_clock.elapsed();
    // Keyed by due time with a count as the value, so hearts of overlapping bursts that fall on
    // the same millisecond add up instead of replacing each other.
    for (int i = 1; i < n; ++i)
        ++m_due[now + i * stepMs];
    // addOne() starts the frames only if it added a heart; queued hearts need the ticks even when
    // it did not.
    if (!m_due.isEmpty() && !m_frame->isActive())
        m_frame->start();
}

void FloatingHearts::addOne()
{
    if (!isVisible() || m_hearts.size() >= maxHearts)
        return;
    HeartSprite h;
    h.bornMs = m_clock.elapsed();
    h.color = QColor::fromRgba(colors[m_random.bounded(int(std::size(colors)))]);
    h.phase = m_random.generateDouble() * 2 * std::numbers::pi;
    h.scale = 0.8 + m_random.generateDouble() * 0.5;
    // Ids only grow and the map is sorted by them, so later hearts are painted over earlier ones.
    m_hearts.insert(m_nextId++, h);
    if (!m_frame->isActive())
        m_frame->start();
    update();
}

// One full sway of 16 pixels to either side during a rise of 260. With phase 0, a quarter of the
// way gives (16, -65). The phase also shifts the starting point, so hearts born together do not
// rise in one column.
QPointF FloatingHearts::offsetAt(qreal t, qreal phase)
{
    return {std::sin(2 * std::numbers::pi * t + phase) * 16, -260 * t};
}

// Solid for the first 70% of life, then fading evenly: 0.5 at t = 0.85.
qreal FloatingHearts::opacityAt(qreal t) { return t < 0.7 ? 1.0 : std::max<qreal>(0, (1 - t) / 0.3); }

// Grows from half to full size during the first fifth of life: at t = 0.1 the factor is 0.75 of
// `scale`.
qreal FloatingHearts::sizeAt(qreal t, qreal scale) { return (0.5 + 0.5 * std::min<qreal>(5 * t, 1)) * scale; }

void FloatingHearts::tick()
{
    const qint64 now = m_clock.elapsed();
    // Each due heart is added while there is room; the others are skipped.
    while (!m_due.isEmpty() && m_due.firstKey() <= now) {
        // Taken out of the queue whether or not it can be shown, so a hidden or crowded widget
        // does not save up hearts for a later rush.
        const int count = m_due.take(m_due.firstKey());
        for (int i = 0; i < count && isVisible() && m_hearts.size() < maxHearts; ++i)
            addOne();
    }
    expireSprites(m_hearts, now, lifeMs, m_frame);
    // expireSprites() stops the frames when no heart is left, even though some may still be
    // queued, so they are started again here.
    if (!m_due.isEmpty() && !m_frame->isActive())
        m_frame->start();
    // Only where hearts were and are: what lies under them is repainted too.
    QRect shown;
    // The margin is wider at the bottom because the shadow is drawn 1.5 pixels below its heart.
    for (const HeartSprite &h : std::as_const(m_hearts))
        shown |= boxOf(h, now).adjusted(-1, -1, 1, 3).toAlignedRect();
    // `m_shown` is the area of the previous tick. Without it a heart that moved on or expired
    // would leave its last picture behind.
    update(QRegion(shown) | m_shown);
    m_shown = shown;
}

QRectF FloatingHearts::boxOf(const HeartSprite &h, qint64 now) const
{
    const qreal t = std::clamp(qreal(now - h.bornMs) / lifeMs, 0.0, 1.0);
    // Whole pixels, so the glyphs come from the font's cache.
    const qreal size = std::round(30 * sizeAt(t, h.scale));
    // Hearts start 15 pixels above the bottom edge, and at a height of 300 they end with their
    // centre 25 pixels below the top.
    const QPointF c = QPointF(width() / 2.0, height() - 15) + offsetAt(t, h.phase);
    return {c.x() - size / 2, c.y() - size / 2, size, size};
}

void FloatingHearts::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qint64 now = m_clock.elapsed();
    for (const HeartSprite &h : std::as_const(m_hearts)) {
        const qreal t = std::clamp(qreal(now - h.bornMs) / lifeMs, 0.0, 1.0);
        const QRectF box = boxOf(h, now);
        const int size = int(box.width());
        p.setOpacity(opacityAt(t));
        // The same glyph in translucent black goes first, as a shadow under the coloured one.
        p.drawPixmap(box.topLeft() + QPointF(0, 1.5), heartPicture(size, QColor(0, 0, 0, 97), devicePixelRatioF()));
        p.drawPixmap(box.topLeft(), heartPicture(size, h.color, devicePixelRatioF()));
    }
}

QPixmap FloatingHearts::heartPicture(int size, const QColor &color, qreal ratio)
{
    // A crowd's likes keep dozens of hearts rising; drawing each glyph from
    // the font at a new size every frame costs more than a frame has.
    static QHash<quint64, QPixmap> pictures;
    // Packs the ratio in quarters above bit 48, the size in the 16 bits below that and the colour
    // in the low 32. The size must stay under 65536 to keep out of the ratio's bits.
    const quint64 key = (quint64(qRound(ratio * 4)) << 48) | (quint64(size) << 32) | color.rgba();
    auto it = pictures.constFind(key);
    if (it != pictures.constEnd())
        return *it;
    if (pictures.size() > 512)
        pictures.clear();
    // Counted in device pixels and rounded up: size 23 at ratio 1.5 needs 35. At least 1, since a
    // pixmap without width is null and cannot be painted on.
    const int side = std::max(1, qCeil(size * ratio));
    QPixmap picture(side, side);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    BadgePaint::icon(p, QRectF(0, 0, size, size), LiveIcons::favorite, color);
    // Painting must be over before the pixmap is copied into the cache.
    p.end();
    pictures.insert(key, picture);
    return picture;
}

LikeLayer::LikeLayer(std::function<void()> onLike, QWidget *parent)
    : QWidget(parent), m_onLike(std::move(onLike)), m_frame(frameTimer(this, [this] { tick(); }))
{
    setObjectName(QStringLiteral("likeLayer"));
    m_clock.start();
}

void LikeLayer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored presses travel on to the parent widget.
        event->ignore();
        return;
    }
    tap(event->position());
}

void LikeLayer::tap(const QPointF &at)
{
    // Called before the cap is checked, so a like counts even when there is no room for another
    // heart.
    if (m_onLike)
        m_onLike();
    if (m_hearts.size() < maxHearts) {
        HeartSprite h;
        h.bornMs = m_clock.elapsed();
        h.at = at;
        // Radians between -0.3 and 0.3, about 17 degrees to either side.
        h.tilt = (m_random.generateDouble() - 0.5) * 0.6;
        m_hearts.insert(m_nextId++, h);
        if (!m_frame->isActive())
            m_frame->start();
        update();
    }
}

void LikeLayer::tick()
{
    expireSprites(m_hearts, m_clock.elapsed(), lifeMs, m_frame);
    // Also needed on the last tick, to wipe the heart that has just expired.
    update();
}

void LikeLayer::paintEvent(QPaintEvent *)
{
    if (m_hearts.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qint64 now = m_clock.elapsed();
    for (const HeartSprite &h : m_hearts) {
        const qreal t = std::clamp(qreal(now - h.bornMs) / lifeMs, 0.0, 1.0);
        // Pops from 28.8 to 86.4 pixels in the first third of life and then holds.
        const qreal size = 72 * (0.4 + 0.8 * std::min<qreal>(3 * t, 1));
        p.save();
        p.setOpacity(t < 0.5 ? 1.0 : (1 - t) * 2);
        // Moved before it is turned, so the heart rises straight up whatever its tilt and rotates
        // about its own centre.
        p.translate(h.at + QPointF(0, -50 * t));
        p.rotate(h.tilt * 180 / std::numbers::pi);
        paintGradientGlyph(p, QRectF(-size / 2, -size / 2, size, size), LiveIcons::favorite);
        p.restore();
    }
}

LikesCount::LikesCount(qint64 likes, qreal size, QWidget *parent)
    : QWidget(parent), m_likes(likes), m_size(size), m_text(Format::compact(double(likes)))
{
    setObjectName(QStringLiteral("likesCount"));
    // The compact form is text in the user's language, so a language change can alter it and its
    // width while the count stays the same.
    connect(I18n::instance(), &I18n::changed, this, &LikesCount::showCount);
}

void LikesCount::showCount()
{
    // Has to come before updateGeometry(), since sizeHint() measures this text.
    m_text = Format::compact(double(m_likes));
    updateGeometry();
    update();
}

void LikesCount::setLikes(qint64 likes)
{
    // The room hands its count over on every redraw: only a change lays out.
    if (likes == m_likes)
        return;
    m_likes = likes;
    showCount();
}

QString LikesCount::text() const { return m_text; }

QSize LikesCount::sizeHint() const
{
    const QFontMetricsF fm(AppTheme::body(m_size, QFont::Bold));
    // Icon, a gap of 3 and the text, the same figures paintEvent() uses to place them.
    return {int(std::ceil(m_size + 1 + 3 + fm.horizontalAdvance(text()))), int(std::ceil(std::max(fm.height(), m_size + 1)))};
}

void LikesCount::paintEvent(QPaintEvent *)
{
    // Over video this repaints with every frame: drawn once per count.
    const QString shown = text();
    // The key names the font size and the text; the widget's size and pixel ratio are passed
    // beside it. Anything else the drawing came to depend on would have to join the key, or an old
    // picture would be shown.
    const QString key = QStringLiteral("likesCount|%1|%2").arg(m_size).arg(shown);
    QPainter(this).drawPixmap(0, 0, PaintCache::cached(key, size(), devicePixelRatioF(), [&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const qreal icon = m_size + 1;
        BadgePaint::icon(p, QRectF(0, (height() - icon) / 2, icon, icon), LiveIcons::favorite, TamvoPalette::pink());
        const QFont f = AppTheme::body(m_size, QFont::Bold);
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(LiveColors::inkMuted);
        p.drawText(QPointF(icon + 3, (height() + fm.capHeight()) / 2), shown);
    }));
}

} // namespace tamvo::app

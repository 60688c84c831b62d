/*
 * Draws how far a video has played and turns clicks, drags and wheel turns into seeks, with
 * positions in microseconds. During a gesture m_shown replaces the player's position on screen and
 * m_hold is told to hold; both end with the gesture. Seeks pass through a single waiting slot:
 * while one is under way, only the newest target is kept, so a fast drag does not pile up
 * requests. Hovering or a gesture also thickens the track, which refresh() animates.
 */
#include "videos/VideoSeekBar.h"

#include "engine/media/VideoPlayer.h"
#include "ui/Theme.h"
#include "videos/VideoState.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr qint64 kSeekEndMarginUs = 50'000;
constexpr int kSeekWaitMs = 400;
constexpr int kWheelBurstMs = 500;
constexpr double kDragThreshold = 6;
constexpr double kWheelUsPerPixel = 20'000;
constexpr double kHotTrack = 6;
constexpr double kCompactTrack = 2.5;
constexpr double kIdleTrack = 4;
constexpr double kKnob = 16;
constexpr double kTimeSlot = 100;
constexpr int kThicknessMs = 120;

TamvoGradient seekAccent()
{
    return {TamvoPalette::brandGradient().stops, {-1, 0}, {1, 0}};
}
} // namespace

VideoSeekBar::VideoSeekBar(media::VideoPlayer *player, std::function<void(bool)> hold, int height, bool compact,
                           QWidget *parent)
    : QWidget(parent), m_player(player), m_hold(std::move(hold)), m_compact(compact)
{
    setObjectName(QStringLiteral("videoSeekBar"));
    setFixedHeight(height);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    m_wheelTimer = new QTimer(this);
    m_wheelTimer->setSingleShot(true);
    m_wheelTimer->setInterval(kWheelBurstMs);
    // The wheel has no release event, so half a second without a turn counts as the end of the
    // gesture.
    connect(m_wheelTimer, &QTimer::timeout, this, [this] {
        if (m_hold)
            m_hold(false);
        m_shown.reset();
        refresh();
    });
    m_thickness = new QVariantAnimation(this);
    m_thickness->setDuration(kThicknessMs);
    connect(m_thickness, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Hidden (the page left, the bar faded out), it stops where it was going.
        if (!isVisible()) {
            m_thickness->stop();
            m_thick = m_thickness->endValue().toDouble();
            return;
        }
        m_thick = v.toDouble();
        update();
    });
    m_thick = targetThickness();
    if (player)
        connect(player, &media::VideoPlayer::changed, this, qOverload<>(&QWidget::update));
}

VideoSeekBar::~VideoSeekBar()
{
    m_wheelTimer->stop();
    // A bar destroyed in the middle of a press never sees the release, and the feed would stay
    // locked without this.
    if (m_press) {
        VideoState::feedLocked()->set(false);
        if (m_hold)
            m_hold(false);
    }
}

// Keeps a target at least 50 ms before the end. A video of 10 seconds allows up to 9950000; one of
// 30 ms has a negative upper bound and gives 0.
qint64 VideoSeekBar::clampTarget(qint64 us, qint64 duration)
{
    const qint64 upper = duration - kSeekEndMarginUs;
    if (us < 0)
        return 0;
    return us > upper ? std::max<qint64>(upper, 0) : us;
}

qint64 VideoSeekBar::duration() const
{
    return m_player ? m_player->duration() : 0;
}

qint64 VideoSeekBar::playerPosition() const
{
    return m_player ? m_player->position() : 0;
}

void VideoSeekBar::seek(qint64 target)
{
    // Overwrites a target still waiting, since only the newest matters. If a seek is running, its
    // end picks this one up.
    m_pending = clampTarget(target, duration());
    if (!m_seeking)
        seekNext();
}

void VideoSeekBar::seekNext()
{
    // Nothing is waiting, so the chain ends and the next seek() starts it afresh.
    if (!m_pending || !m_player) {
        m_seeking = false;
        return;
    }
    m_seeking = true;
    // The slot is emptied before the player is asked, so whatever is in it afterwards was
    // requested during this seek.
    const qint64 target = *std::exchange(m_pending, std::nullopt);
    const int generation = ++m_seekGeneration;
    ++m_sent;
    QPointer<VideoSeekBar> self(this);
    auto next = [self, generation](bool) {
        // Both the player's answer and the 400 ms timer call this. The first one moves the
        // generation on, so the second finds another number and does nothing; a player that stays
        // silent cannot block the chain.
        if (self && self->m_seekGeneration == generation) {
            ++self->m_seekGeneration; // the answer or the time-out, whichever first
            self->seekNext();
        }
    };
    QTimer::singleShot(kSeekWaitMs, this, [next] { next(false); });
    m_player->seekTo(target, next);
}

void VideoSeekBar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Without a known duration no press begins, and later moves are treated as hovering.
    if (event->button() != Qt::LeftButton || duration() == 0)
        return;
    m_press = event->globalPosition();
    m_atPress = playerPosition();
    m_dragging = false;
    m_pressFraction = std::clamp(event->position().x() / widthForFractions(), 0.0, 1.0);
    VideoState::feedLocked()->set(true);
    if (m_hold)
        m_hold(true);
    // Freezes the drawn position where the press began, until a drag moves it.
    m_shown = m_atPress;
    refresh();
}

void VideoSeekBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_press) {
        m_hoverFraction = std::clamp(event->position().x() / widthForFractions(), 0.0, 1.0);
        refresh();
        return;
    }
    const double dx = event->globalPosition().x() - m_press->x();
    // Moves under 6 pixels still count as a click. Once a drag has begun, coming back within that
    // distance does not undo it.
    if (!m_dragging && std::abs(dx) < kDragThreshold)
        return;
    m_dragging = true;
    // The drag is relative to the position at the press, not to the pointer's place on the bar. In
    // a 60 second video with a width of 300, pressing at 20 seconds and moving 50 pixels right
    // gives 30 seconds.
    const qint64 target = clampTarget(m_atPress + qint64(double(duration()) * dx / widthForFractions()), duration());
    m_shown = target;
    seek(target);
    refresh();
}

void VideoSeekBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_press)
        return;
    // A plain click jumps to the place pressed; a drag has already sent its seeks.
    if (!m_dragging && m_pressFraction)
        seek(qint64(double(duration()) * *m_pressFraction));
    endPress();
}

void VideoSeekBar::endPress()
{
    m_press.reset();
    VideoState::feedLocked()->set(false);
    if (m_hold)
        m_hold(false);
    m_shown.reset();
    refresh();
}

void VideoSeekBar::wheelEvent(QWheelEvent *event)
{
    // Claimed here, so the feed around it does not page as well.
    event->accept();
    if (duration() == 0)
        return;
    const QPointF px = wheelPixels(event);
    // The stronger axis wins, so sideways and upright scrolling both work.
    const double delta = std::abs(px.x()) > std::abs(px.y()) ? px.x() : px.y();
    if (delta == 0)
        return;
    // A running timer means this burst already holds, so the hold is taken once per burst.
    if (!m_wheelTimer->isActive() && m_hold)
        m_hold(true);
    // Builds on the last target, because the player's position may lag behind seeks still under
    // way.
    const qint64 base = m_shown.value_or(playerPosition());
    // One pixel is worth 20 ms, rounded to whole milliseconds: 2.53 pixels make 50.6 and therefore
    // 51000 microseconds.
    const qint64 target = clampTarget(base + std::llround(delta * kWheelUsPerPixel / 1000.0) * 1000, duration());
    m_shown = target;
    seek(target);
    m_wheelTimer->start();
    refresh();
}

void VideoSeekBar::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    refresh();
}

void VideoSeekBar::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_hoverFraction.reset();
    refresh();
}

double VideoSeekBar::targetThickness() const
{
    const bool hot = m_shown.has_value() || m_hovered;
    return hot ? kHotTrack : (m_compact ? kCompactTrack : kIdleTrack);
}

// Thickness changes glide; a hidden bar takes the new one at once.
void VideoSeekBar::refresh()
{
    const double target = targetThickness();
    const bool moving = m_thickness->state() == QAbstractAnimation::Running;
    if (!isVisible()) {
        m_thickness->stop();
        m_thick = target;
    } else if (moving ? m_thickness->endValue().toDouble() != target : m_thick != target) {
        m_thickness->stop();
        m_thickness->setStartValue(m_thick);
        m_thickness->setEndValue(target);
        m_thickness->start();
    }
    update();
}

void VideoSeekBar::setFade(double opacity)
{
    if (m_fade == opacity)
        return;
    m_fade = opacity;
    update();
}

void VideoSeekBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_fade);
    const bool active = m_shown.has_value();
    const bool hot = active || m_hovered;
    const qint64 durMs = duration() / 1000;
    const qint64 posMs = m_shown.value_or(playerPosition()) / 1000;
    const double fraction = durMs == 0 ? 0.0 : std::clamp(double(posMs) / double(durMs), 0.0, 1.0);
    const double thick = m_thick;
    // Lifting the track by 8 lines it up with the knob: at the full thickness of 6 its middle lies
    // 11 above the lower edge, the same as the knob's centre at 3 + 8.
    const double bottom = height() - (hot ? 8.0 : 0.0);
    const QRectF track(0, bottom - thick, width(), thick);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 64));
    p.drawRoundedRect(track, thick / 2, thick / 2);
    if (fraction > 0) {
        const QRectF filled(track.left(), track.top(), track.width() * fraction, thick);
        p.setBrush(seekAccent().over(track));
        p.drawRoundedRect(filled, thick / 2, thick / 2);
    }
    if (hot && durMs > 0) {
        const QPointF c(fraction * width(), height() - 3 - kKnob / 2);
        p.setBrush(QColor(0xFF, 0x7A, 0x1A, 90));
        p.drawEllipse(c, kKnob / 2 + 4, kKnob / 2 + 4);
        p.setBrush(Qt::white);
        p.drawEllipse(c, kKnob / 2, kKnob / 2);
    }
    if ((active || m_hoverFraction) && durMs > 0) {
        const double v = active ? fraction : *m_hoverFraction;
        const QString text = active ? VideoText::clock(m_shown.value_or(0)) + QStringLiteral(" / ")
                                          + VideoText::clock(duration())
                                    : VideoText::clock(qint64(double(duration()) * v));
        // Keeps the time tag's slot of 100 inside the bar. At 300 wide, a fraction of 0.05 would
        // start it at -35, so it starts at 0. The inner max keeps the upper bound from going below
        // zero on a narrower bar.
        const double left = std::clamp(v * width() - kTimeSlot / 2, 0.0, std::max(width() - kTimeSlot, 0.0));
        QFont f = AppTheme::body(Tokens::textXs, QFont::Bold);
        p.setFont(f);
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(text) + 12;
        const QRectF tag(left + (kTimeSlot - w) / 2, height() - 30 - fm.height() - 4, w, fm.height() + 4);
        p.setBrush(QColor(0, 0, 0, 190));
        p.drawRoundedRect(tag, 6, 6);
        p.setPen(Qt::white);
        p.drawText(tag, Qt::AlignCenter, text);
    }
}

} // namespace tamvo::app

/*
 * Wraps a card so that a drag, a trackpad swipe or the mouse wheel can throw it away. Input from
 * the card and its descendants comes through the event filter, input on the wrapper itself through
 * the handlers, and both meet in press(), move(), release() and wheel(). Off its resting place the
 * card is hidden and its picture is painted, normally on a stage covering the window. A gesture
 * ends in fling(), which is final and reports the dismissal when its animation finishes, or in
 * springBack().
 */
#include "ui/SwipeAway.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace tamvo::app {

namespace {
// Movement up to this many pixels from the press still counts as a tap.
constexpr qreal kSlop = 2;
constexpr qint64 kVelocityWindowMs = 100;
// One wheel notch (120 units of an eighth of a degree) scrolls this far.
constexpr qreal kPixelsPerNotch = 50;

qreal length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

qint64 monotonicMs()
{
    // Monotonic, so a change of the system clock cannot distort speeds or wheel gaps.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
    return curve;
}
} // namespace

SwipeAway::SwipeAway(QWidget *child, std::function<void()> onDismiss, std::function<void()> onTap,
                     QWidget *parent)
    : QWidget(parent), m_child(child), m_onDismiss(std::move(onDismiss)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("swipeAway"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(child);
    // The box keeps its size while a picture of the card is drawn instead.
    QSizePolicy policy = child->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    child->setSizePolicy(policy);
    setCursor(Qt::OpenHandCursor);
    watch(child);
}

SwipeAway::~SwipeAway()
{
    // The stage is a child of the window, not of this widget, so it would otherwise outlive it.
    dropStage();
}

qint64 SwipeAway::now() const
{
    return m_clock ? m_clock() : monotonicMs();
}

void SwipeAway::watch(QWidget *widget)
{
    // Mouse events go to the innermost widget first, so the descendants need the filter too. Ones
    // added later are caught through ChildAdded.
    widget->installEventFilter(this);
    for (QWidget *inner : widget->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

qreal SwipeAway::opacity() const
{
    // Fades in a straight line from 1 at rest to 0 at fadeDistance. A held card stops at
    // minDragOpacity so it stays visible; a thrown one may vanish.
    const qreal o = qBound<qreal>(0, 1 - length(m_offset) / fadeDistance, 1);
    return m_gone ? o : qMax(minDragOpacity, o);
}

bool SwipeAway::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

bool SwipeAway::eventFilter(QObject *watched, QEvent *event)
{
    // The stage is a plain QWidget, so its painting happens here; returning true ends the event's
    // handling.
    if (m_stage && watched == m_stage) {
        if (event->type() != QEvent::Paint)
            return false;
        paintCard(m_stage);
        return true;
    }
    // Keeps the stage over the whole window when that is resized in mid-gesture.
    if (m_stage && watched == m_stage->parentWidget()) {
        if (event->type() == QEvent::Resize)
            m_stage->setGeometry(m_stage->parentWidget()->rect());
        return false;
    }
    // What remains comes from the card and its descendants.
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watch(w);
        break;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            return press(e->globalPosition());
        break;
    }
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent *>(event)->globalPosition());
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            return release(e->globalPosition());
        break;
    }
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent *>(event));
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A press the card does not accept arrives here after the filter has seen it. The repeat does no
// harm: press() starts the same gesture again, and a second release() finds m_pressed false, so a
// tap is reported once.
void SwipeAway::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        press(event->globalPosition());
}

void SwipeAway::mouseMoveEvent(QMouseEvent *event)
{
    move(event->globalPosition());
}

void SwipeAway::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        release(event->globalPosition());
}

void SwipeAway::wheelEvent(QWheelEvent *event)
{
    wheel(event);
}

bool SwipeAway::press(QPointF global)
{
    if (m_gone)
        return false;
    // Catch a card that is springing back where it is.
    if (m_animation)
        m_animation->stop();
    m_pressed = true;
    m_dragging = false;
    m_pressAt = global;
    // Dragging adds to where the card was caught: caught at (30, 0) and moved 10 to the right, it
    // goes to (40, 0) without a jump.
    m_dragBase = m_offset;
    m_samples = {{now(), global}};
    return false; // a tap still reaches the child
}

bool SwipeAway::move(QPointF global)
{
    if (!m_pressed || m_gone)
        return false;
    // The slop applies until the drag starts; later the card follows even back to the press point.
    if (!m_dragging && length(global - m_pressAt) <= kSlop)
        return false;
    if (!m_dragging) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    m_samples.append({now(), global});
    // Older samples would blur the final speed, but two are kept so that a difference can be
    // formed.
    while (m_samples.size() > 2 && m_samples.last().first - m_samples.first().first > kVelocityWindowMs)
        m_samples.removeFirst();
    setOffset(m_dragBase + (global - m_pressAt));
    // Returning true hides drag moves from the card's own widgets.
    return true;
}

bool SwipeAway::release(QPointF global)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    if (!m_dragging) {
        // The release still goes on to the child, so a button inside the card gets its click as
        // well.
        if (m_onTap && !m_gone)
            m_onTap();
        return false;
    }
    m_dragging = false;
    // A wheel throw can happen with the button down; the release then has nothing left to decide.
    if (m_gone)
        return true;
    m_samples.append({now(), global});
    const QPointF velocity = releaseVelocity();
    const qreal speed = length(velocity);
    // Speed is tested first, so a quick flick sets the direction even if the card lies on the
    // other side. A slow release far enough out throws it the way it was dragged.
    if (speed > flingSpeed)
        fling(velocity);
    else if (length(m_offset) > flingDistance)
        fling(m_offset);
    else
        springBack();
    return true;
}

QPointF SwipeAway::releaseVelocity() const
{
    if (m_samples.size() < 2)
        return {};
    const auto &last = m_samples.last();
    // The oldest sample still inside the window.
    auto first = m_samples.first();
    // If the pointer rested longer than the window before release, the last sample is the first to
    // qualify. It is then compared with itself, which gives zero velocity and no fling.
    for (const auto &sample : m_samples) {
        if (last.first - sample.first <= kVelocityWindowMs) {
            first = sample;
            break;
        }
    }
    const qint64 dt = last.first - first.first;
    // Samples in the same millisecond count as 1 ms apart, which avoids a division by zero.
    if (dt <= 0)
        return length(last.second - first.second) > 0 ? (last.second - first.second) * 1000.0 : QPointF();
    // Pixels per second: 30 pixels in 60 ms are 500.
    return (last.second - first.second) * (1000.0 / dt);
}

bool SwipeAway::wheel(QWheelEvent *event)
{
    if (m_gone) {
        // Accepted even though the card is leaving, so the scroll does not reach a parent behind
        // it.
        event->accept();
        return true;
    }
    // A plain wheel has neither a scroll phase nor a pixel delta.
    const bool trackpad = event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull();
    if (trackpad) {
        // A two-finger swipe: throw once the pan passes the threshold.
        if (event->phase() == Qt::ScrollBegin)
            m_pan = {};
        const QPointF delta = !event->pixelDelta().isNull()
                                  ? QPointF(event->pixelDelta())
                                  : QPointF(event->angleDelta()) * (kPixelsPerNotch / 120.0);
        m_pan += delta;
        // Lifting the fingers below the threshold discards the pan. The card itself does not
        // follow a pan before it is thrown.
        if (event->phase() == Qt::ScrollEnd)
            m_pan = {};
        else if (length(m_pan) > panThreshold)
            fling(m_pan);
        event->accept();
        return true;
    }
    const qint64 t = now();
    // Notches in quick succession add up; a longer pause starts from zero.
    if (t - m_lastScroll > wheelGapMs)
        m_scroll = {};
    m_lastScroll = t;
    // The scroll delta runs opposite to the wheel's angle: turning down
    // scrolls down, and subtracting it throws the card up.
    const QPointF scrollDelta = -QPointF(event->angleDelta()) * (kPixelsPerNotch / 120.0);
    // One notch down has an angle of -120, so scrollDelta is +50 and m_scroll changes by -50,
    // which is upwards.
    m_scroll -= scrollDelta;
    if (length(m_scroll) > panThreshold)
        fling(m_scroll);
    event->accept();
    return true;
}

void SwipeAway::setOffset(QPointF offset)
{
    const bool wasResting = m_offset.isNull();
    m_offset = offset;
    // A thrown card never counts as resting, even at offset zero, so the live card does not come
    // back.
    const bool resting = m_offset.isNull() && !m_gone;
    if (wasResting && !resting) {
        // Draw a picture of the card while it moves, so it can tilt.
        m_snapshot = m_child->grab();
        m_child->hide();
        showStage();
    } else if (resting && !wasResting) {
        // Back at rest the live card replaces its picture, and the stage is no longer needed.
        m_child->show();
        m_snapshot = {};
        dropStage();
    }
    update();
    if (m_stage)
        m_stage->update();
}

void SwipeAway::showStage()
{
    QWidget *top = window();
    // A wrapper that is its own window gets no stage; paintEvent() then draws the picture within
    // its bounds.
    if (top == this || m_stage)
        return;
    m_stage = new QWidget(top);
    m_stage->setObjectName(QStringLiteral("swipeStage"));
    // The stage lies above everything in the window and would otherwise take its mouse input.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stage->setAttribute(Qt::WA_NoSystemBackground);
    m_stage->setGeometry(top->rect());
    m_stage->installEventFilter(this);
    top->installEventFilter(this);
    m_stage->show();
    m_stage->raise();
}

void SwipeAway::dropStage()
{
    if (!m_stage)
        return;
    if (QWidget *top = m_stage->parentWidget())
        top->removeEventFilter(this);
    delete m_stage.data();
}

void SwipeAway::hideEvent(QHideEvent *)
{
    // As the window's child, the stage would stay visible when this widget hides.
    dropStage();
}

void SwipeAway::fling(QPointF direction)
{
    if (m_gone)
        return;
    // Set before the animation starts, so further throws and presses are ignored from here on.
    m_gone = true;
    const qreal len = length(direction);
    // A direction of (3, 4) becomes (0.6, 0.8); without a direction the card goes straight up.
    const QPointF unit = len > 0 ? direction / len : QPointF(0, -1);
    // A wheel or trackpad throw can start from rest, where no drag has made the picture yet.
    if (m_offset.isNull()) {
        m_snapshot = m_child->grab();
        m_child->hide();
        showStage();
    }
    animateTo(unit * flyDistance, true);
}

void SwipeAway::springBack()
{
    animateTo(QPointF(), false);
}

void SwipeAway::animateTo(QPointF end, bool away)
{
    // Created on first use and kept. The lambda reads m_animFrom and m_animTo on each step, so a
    // new run needs only new end points.
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(animationMs);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(easeOut());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            const qreal t = v.toReal();
            setOffset(m_animFrom + (m_animTo - m_animFrom) * t);
        });
    }
    m_animation->stop();
    // Removes the handler of an earlier throw, so a spring back cannot report a dismissal and a
    // throw reports it once.
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    // Starting at the present offset avoids a jump when a drag turns into an animation.
    m_animFrom = m_offset;
    m_animTo = end;
    if (away) {
        // Owned by this widget: a card deleted meanwhile never calls back.
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            // Only a card still shown tells its owner; one closed meanwhile
            // has been dealt with.
            if (m_onDismiss && isVisible())
                m_onDismiss();
        });
    }
    m_animation->start();
}

void SwipeAway::paintEvent(QPaintEvent *)
{
    // With a stage the picture is painted there, where it can reach beyond this widget's bounds.
    if (!m_stage)
        paintCard(this);
}

void SwipeAway::paintCard(QWidget *target)
{
    if (m_snapshot.isNull() || (m_offset.isNull() && !m_gone))
        return;
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    // The stage covers the window from its corner.
    const QPointF origin = target == this ? QPointF() : QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF centre = origin + QRectF(rect()).center();
    // The last transform applies first: the card's centre moves to the origin, the card turns
    // around it, then it goes to its place plus the offset. QPainter takes degrees, hence the
    // conversion from radians.
    p.translate(centre + m_offset);
    p.rotate(rotation() * 180.0 / M_PI);
    p.translate(-centre);
    p.drawPixmap(origin, m_snapshot);
}

} // namespace tamvo::app

/*
 * Provides the layout arithmetic, buttons, shading and moving containers that lie over a live
 * video. LiveClearSwipe watches the mouse across its whole subtree and turns a sideways drag into
 * a requested level: 0 for overlay shown, 1 or -1 for cleared to the right or left. LiveHide
 * slides and fades its child to match such a level. LiveKeyboardLift raises its child while a
 * chosen field has focus, using insets from one shared provider. Because video repaints the
 * widgets above it constantly, icons and gradients are drawn once and then copied.
 */
#include "live/LiveOverlay.h"

#include "live/Level.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace tamvo::app {

namespace {

// A function-local static, so the provider exists on first use whatever the start-up order. It
// starts empty, and insetsOf() then returns default insets.
std::function<WindowInsets(const QWidget *)> &insetsProvider()
{
    static std::function<WindowInsets(const QWidget *)> provider;
    return provider;
}

// Two is the least width, not the greatest: 7 gives "07", while 123 stays "123".
QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

WindowInsets LiveWindow::insetsOf(const QWidget *place)
{
    if (insetsProvider())
        return insetsProvider()(place);
    return {};
}

void LiveWindow::setInsetsProvider(std::function<WindowInsets(const QWidget *)> provider)
{
    insetsProvider() = std::move(provider);
}

// Judges the top-level window, not the widget's own width, so the widgets in one window agree. No
// widget counts as not narrow.
bool LiveParts::liveNarrow(const QWidget *place)
{
    const QWidget *screen = place ? place->window() : nullptr;
    return screen && screen->width() < narrowBelow;
}

QString LiveParts::liveDuration(const std::optional<QDateTime> &start, const QDateTime &now)
{
    if (!start || !start->isValid())
        return QStringLiteral("00:00");
    // A start later than now, as when two clocks differ, counts as zero. 125 seconds give "02:05"
    // and 3725 give "01:02:05".
    const qint64 seconds = std::max<qint64>(0, start->secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = seconds / 3600;
    if (hours < 1)
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds % 60);
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

// Either a long drag or a fast one is enough, and exactly 50 or 400 is not. The rightward test
// comes first, so it wins when distance and speed disagree.
int LiveParts::swipeDirection(qreal distance, qreal velocity)
{
    if (distance > 50 || velocity > 400)
        return 1;
    if (distance < -50 || velocity < -400)
        return -1;
    return 0;
}

// Returns the level to move to, or nothing when the swipe changes nothing. From 0 a swipe of -1
// gives -1. From 1 only -1 leads back to 0, and a second swipe to the right is ignored.
std::optional<int> LiveParts::clearAfter(int level, int direction)
{
    if (direction == 0)
        return std::nullopt;
    if (level == 0)
        return direction;
    if (direction == -level)
        return 0;
    return std::nullopt;
}

qreal LiveParts::keyboardLift(qreal keyboard, qreal safeBottom, qreal gap)
{
    if (keyboard <= 0)
        return 0;
    // The widget already sits above the safe area and the gap, so both are taken off the keyboard
    // height. With keyboard 300, safe bottom 34 and gap 12 the lift is 300 + 8 - 34 - 12 = 262.
    return std::max<qreal>(0, keyboard + 8 - std::max<qreal>(0, safeBottom) - gap);
}

qreal LiveParts::liftedHeight(qreal available, qreal lift, qreal windowHeight, qreal keyboard, qreal safeTop,
                              qreal offset)
{
    if (lift <= 0)
        return available;
    // With window 800, keyboard 300, safe top 40 and offset 60, 392 remains. The floor of 150
    // keeps the content usable in a short window, but the outer limit wins: with 120 available the
    // result is 120.
    return std::min(available, std::max<qreal>(150, windowHeight - keyboard - 8 - safeTop - offset));
}

qreal stageMaxHeight(qreal windowHeight, const WindowInsets &insets, qreal footer)
{
    // The two limits cross near h = 690. For h = 706 the 58 percent share wins with about 409, and
    // for h = 600 the fixed 290 reserve wins with 310.
    const qreal h = windowHeight - insets.viewTop - insets.viewBottom - 20 - footer;
    // A short window would give a negative limit, which no stage can take.
    return std::max<qreal>(0, std::min(0.58 * h, h - 290));
}

qreal stageMaxHeight(const QWidget *place, qreal footer)
{
    const QWidget *screen = place ? place->window() : nullptr;
    return stageMaxHeight(screen ? screen->height() : 0, LiveWindow::insetsOf(place), footer);
}

LiveIconButton::LiveIconButton(char16_t glyph, int iconSize, int touchSize, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_icon(iconSize), m_touch(touchSize)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(touchSize, touchSize);
    // Reached with Tab; a click leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
}

void LiveIconButton::setGlyph(char16_t glyph, const QColor &color)
{
    m_glyph = glyph;
    m_color = color;
    update();
}

void LiveIconButton::setTouchSize(int size)
{
    m_touch = size;
    setFixedSize(size, size);
}

void LiveIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity is set on the painter, outside the cached picture, so enabled and disabled
    // buttons can share one glyph image. The hover circle is drawn directly for the same reason.
    if (!isEnabled())
        p.setOpacity(0.45);
    else if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 24));
        p.drawEllipse(QRectF(rect()));
    }
    // Over video this repaints with every frame: the glyph is drawn once.
    const QString key = QStringLiteral("liveIcon|%1|%2|%3").arg(int(m_glyph)).arg(m_color.rgba()).arg(m_icon);
    p.drawPixmap(0, 0, PaintCache::cached(key, size(), devicePixelRatioF(), [this](QPainter &on) {
        on.setRenderHint(QPainter::Antialiasing);
        BadgePaint::icon(on, QRectF((width() - m_icon) / 2.0, (height() - m_icon) / 2.0, m_icon, m_icon), m_glyph, m_color);
    }));
}

void LiveRoundButton::setLook(char16_t glyph, const QString &label, std::optional<TamvoGradient> gradient)
{
    // The comparison must come before the fields are overwritten. The label is only a tooltip, so
    // changing it alone keeps the painted picture.
    if (glyph != m_glyph || gradient != m_gradient)
        m_memo.clear();
    m_glyph = glyph;
    m_gradient = std::move(gradient);
    setToolTip(label);
    update();
}

LiveRoundButton::LiveRoundButton(char16_t glyph, const QString &label, std::function<void()> onTap,
                                 std::optional<TamvoGradient> gradient, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_gradient(std::move(gradient))
{
    setObjectName(QStringLiteral("liveRoundButton"));
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

// Worked out on each call instead of stored, as it depends on the window the button is in at that
// moment.
int LiveRoundButton::diameter() const { return LiveParts::liveNarrow(this) ? 40 : 44; }

bool LiveRoundButton::event(QEvent *event)
{
    // The window's width decides the size: follow it.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        updateGeometry();
    return QAbstractButton::event(event);
}

// Only the drawn circle takes clicks, not the corners of its square. In a 44 pixel button the
// point (5, 5) lies 17 from the centre both ways, and 578 exceeds 22 squared, 484, so it misses.
bool LiveRoundButton::hitButton(const QPoint &pos) const
{
    const QPointF c(width() / 2.0, height() / 2.0);
    const qreal r = diameter() / 2.0;
    const QPointF d = QPointF(pos) - c;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void LiveRoundButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int d = diameter();
    m_memo.paint(painter, size(), devicePixelRatioF(), [this, d](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
        if (m_gradient) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_gradient->over(circle));
        } else {
            p.setPen(QPen(QColor(255, 255, 255, 61), 1));
            p.setBrush(LiveColors::pill);
        }
        // The half pixel inset keeps the one pixel outline inside the circle's square, where it
        // would otherwise be cut off.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        const qreal icon = d / 2.0;
        BadgePaint::icon(p, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), m_glyph,
                         Qt::white);
    });
}

LiveShade::LiveShade(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("liveShade"));
    // It lies over the video for looks only, so presses have to reach what is beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LiveShade::paintEvent(QPaintEvent *event)
{
    const QPixmap &shade = m_memo.picture(size(), devicePixelRatioF(), [this](QPainter &p) {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0, 0, 0, 153));
        g.setColorAt(0.18, QColor(0, 0, 0, 0));
        g.setColorAt(0.55, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0, 178));
        p.fillRect(rect(), g);
    });
    // Under video this repaints with every frame: only its dark bands are
    // copied, the clear middle is left alone.
    QPainter p(this);
    // These must match the gradient's clear stops at 0.18 and 0.55. Rounding goes towards the
    // middle, so no partly dark row is skipped: a height of 710 gives bands 0 to 128 and 390 to
    // 710.
    const int top = int(std::ceil(height() * 0.18));
    const int bottom = int(std::floor(height() * 0.55));
    const qreal ratio = devicePixelRatioF();
    for (const QRect &band : {QRect(0, 0, width(), top), QRect(0, bottom, width(), height() - bottom)}) {
        const QRect part = band & event->rect();
        // The target is in widget units but the source rectangle is in the picture's own pixels,
        // hence the ratio.
        if (!part.isEmpty())
            p.drawPixmap(QPointF(part.topLeft()), shade, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}

LiveClearSwipe::LiveClearSwipe(int level, std::function<void(int)> onClear, QWidget *parent)
    : QWidget(parent), m_level(level), m_onClear(std::move(onClear))
{
    setObjectName(QStringLiteral("liveClearSwipe"));
    m_clock.start();
    // The filter sits on the application because children take many of the mouse events, and a
    // swipe must be noticed even when it starts on one of them.
    qApp->installEventFilter(this);
    m_tapDown = new QTimer(this);
    m_tapDown->setSingleShot(true);
    m_tapDown->setInterval(tapDownMs);
    connect(m_tapDown, &QTimer::timeout, this, [this] { tapNow(); });
}

// Only presses that no child took arrive here. They are left unaccepted so
// the screens around (a feed's drag) still see them.
void LiveClearSwipe::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    // Any new press drops the previous tap, even when this one cannot become a tap itself.
    m_tapAt.reset();
    m_tapDown->stop();
    if (!m_onTap || event->button() != Qt::LeftButton || !bare(childAt(event->position().toPoint())))
        return;
    m_tapAt = event->globalPosition().toPoint();
    // The tap fires when this timer ends or the button is released, whichever comes first. Moving
    // beyond tapSlop before then cancels it.
    m_tapDown->start();
}

void LiveClearSwipe::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    if (m_tapAt && (event->globalPosition().toPoint() - *m_tapAt).manhattanLength() > tapSlop) {
        m_tapAt.reset();
        m_tapDown->stop();
    }
}

void LiveClearSwipe::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
    if (m_tapAt && event->button() == Qt::LeftButton)
        tapNow();
}

// A control that acts on release lets its press go too: only the overlay's
// containers (and what says it falls through) count as empty space.
bool LiveClearSwipe::bare(QWidget *hit) const
{
    for (QWidget *w = hit; w && w != this; w = w->parentWidget())
        if (w->metaObject() != &QWidget::staticMetaObject && !w->property(tapThrough).toBool())
            return false;
    return true;
}

void LiveClearSwipe::tapNow()
{
    m_tapDown->stop();
    if (!m_tapAt)
        return;
    const QPoint at = *m_tapAt;
    // Forgotten before the callback runs, so the timer and the release cannot both report the same
    // tap.
    m_tapAt.reset();
    if (m_onTap)
        m_onTap(at);
}

void LiveClearSwipe::setChild(QWidget *child)
{
    m_child = child;
    child->setParent(this);
    child->setGeometry(rect());
    // Changing the parent hides a widget, so it must be shown again.
    child->show();
}

void LiveClearSwipe::resizeEvent(QResizeEvent *)
{
    if (m_child)
        m_child->setGeometry(rect());
}

// Measures the drag without taking part in it: it returns false throughout, so each event still
// reaches its target. Widgets outside this subtree are passed over.
bool LiveClearSwipe::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || (target != this && !isAncestorOf(target)))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Global coordinates, because events come from different children whose local positions cannot
    // be compared.
    const qreal x = mouse->globalPosition().x();
    const qint64 now = m_clock.elapsed();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_dragging = true;
        m_distance = 0;
        m_velocity = 0;
        m_lastX = x;
        m_lastMs = now;
    } else if (type == QEvent::MouseMove && m_dragging) {
        const qreal dx = x - m_lastX;
        const qint64 dt = now - m_lastMs;
        // An ignored event passes here again for each parent it is offered to. The repeat has the
        // same x and adds nothing to the distance.
        m_distance += dx;
        if (dt > 0)
            m_velocity = dx * 1000.0 / dt;
        m_lastX = x;
        m_lastMs = now;
    } else if (type == QEvent::MouseButtonRelease && m_dragging && mouse->button() == Qt::LeftButton) {
        // Ends the drag first, so the same release seen again through a parent does not count as a
        // second swipe.
        m_dragging = false;
        // A pause before letting go leaves no speed.
        release(now - m_lastMs > 100 ? 0 : m_velocity);
    }
    return false;
}

// Only asks for a new level through m_onClear and leaves m_level as it is.
void LiveClearSwipe::release(qreal velocity)
{
    const int direction = LiveParts::swipeDirection(m_distance, velocity);
    m_distance = 0;
    const std::optional<int> next = LiveParts::clearAfter(m_level, direction);
    if (!next)
        return;
    // Leaving level 0 hides the controls, so a text field among them must not go on receiving
    // keys.
    if (m_level == 0)
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    if (m_onClear)
        m_onClear(*next);
}

LiveHide::LiveHide(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("liveHide"));
    // This class has its own meta-object, so without the property its empty area would block taps
    // in LiveClearSwipe.
    setProperty(LiveClearSwipe::tapThrough, true);
    child->setParent(this);
    // The child is placed by hand, not by a layout: its size requests are
    // passed on so the layout around this one follows it.
    child->installEventFilter(this);
    m_anim->setDuration(durationMs);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { place(v.toReal()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] { place(1); });
}

QSize LiveHide::sizeHint() const { return m_child->sizeHint(); }

bool LiveHide::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

bool LiveHide::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }

int LiveHide::heightForWidth(int w) const { return m_child->heightForWidth(w); }

void LiveHide::setLevel(int level)
{
    if (level == m_level)
        return;
    m_from = m_level;
    m_level = level;
    // Set at once, not after the slide, so a departing child takes no more presses and a returning
    // one responds immediately.
    m_child->setAttribute(Qt::WA_TransparentForMouseEvents, level != 0);
    if (!m_fade) {
        m_fade = new QGraphicsOpacityEffect(m_child);
        m_child->setGraphicsEffect(m_fade);
    }
    m_anim->stop();
    m_anim->start();
}

void LiveHide::place(qreal t)
{
    // Position eases out; opacity runs linearly.
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const qreal from = m_from == 0 ? 0 : 1.2 * width() * m_from;
    const qreal to = m_level == 0 ? 0 : 1.2 * width() * m_level;
    m_child->setGeometry(int(from + (to - from) * eased), 0, width(), height());
    const qreal fromOpacity = m_from == 0 ? 1 : 0;
    const qreal toOpacity = m_level == 0 ? 1 : 0;
    const qreal opacity = fromOpacity + (toOpacity - fromOpacity) * t;
    if (m_fade) {
        if (t >= 1 && m_level == 0) {
            // Back in place: drop the effect so painting is direct again.
            m_child->setGraphicsEffect(nullptr);
            // Removing the effect deletes it, so the pointer is cleared here and the next
            // setLevel() creates a new one.
            m_fade = nullptr;
        } else {
            m_fade->setOpacity(opacity);
        }
    }
}

void LiveHide::resizeEvent(QResizeEvent *)
{
    // During a slide the new size is applied at the current progress. At rest 1 means the final
    // place, which also scales the hidden position to the new width.
    place(m_anim->state() == QAbstractAnimation::Running ? m_anim->currentValue().toReal() : 1);
}

LiveKeyboardLift::LiveKeyboardLift(QWidget *focus, qreal gap, qreal offset, QWidget *child, QWidget *parent)
    : QWidget(parent), m_focus(focus), m_gap(gap), m_offset(offset), m_child(child)
{
    setObjectName(QStringLiteral("liveKeyboardLift"));
    child->setParent(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Only focus moving to or from the watched field can change the lift, so other focus
        // changes are skipped.
        if (m_focus && (old == m_focus || now == m_focus))
            relayout();
    });
}

qreal LiveKeyboardLift::lift() const
{
    const WindowInsets insets = LiveWindow::insetsOf(this);
    // A keyboard opened for some other field counts as none, and the child stays down.
    const qreal keyboard = m_focus && m_focus->hasFocus() ? insets.keyboard : 0;
    return LiveParts::keyboardLift(keyboard, insets.safeBottom, m_gap);
}

void LiveKeyboardLift::relayout()
{
    const WindowInsets insets = LiveWindow::insetsOf(this);
    const qreal keyboard = m_focus && m_focus->hasFocus() ? insets.keyboard : 0;
    const qreal up = LiveParts::keyboardLift(keyboard, insets.safeBottom, m_gap);
    const QWidget *screen = window();
    const qreal h = LiveParts::liftedHeight(height(), up, screen ? screen->height() : height(), keyboard, insets.safeTop,
                                            m_offset);
    // The child's bottom edge ends up the lift above this widget's own. With height 700, lift 262
    // and child height 392 it starts at y = 46. Without a lift it fills the widget.
    m_child->setGeometry(0, int(height() - h - up), width(), int(h));
}

void LiveKeyboardLift::resizeEvent(QResizeEvent *)
{
    relayout();
}

} // namespace tamvo::app

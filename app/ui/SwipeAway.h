#pragma once

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace tamvo::app {

// Wraps a card (a notice, a toast) so the user can throw it off in any
// direction: drag it, swipe two fingers on a trackpad, or turn the wheel
// over it. It follows the pointer, tilts and fades; released far or fast
// enough it flies away and the owner is told once (while the card is still
// shown), else it springs back.
class SwipeAway : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal flingDistance = 70;   // drag length that throws
    static constexpr qreal flingSpeed = 700;     // px/s that throws
    static constexpr qreal panThreshold = 40;    // trackpad and wheel
    static constexpr int wheelGapMs = 250;       // wheel turns further apart start over
    static constexpr int animationMs = 280;
    static constexpr qreal flyDistance = 900;
    static constexpr qreal fadeDistance = 260;
    static constexpr qreal minDragOpacity = 0.2;

    SwipeAway(QWidget *child, std::function<void()> onDismiss, std::function<void()> onTap = {},
              QWidget *parent = nullptr);
    ~SwipeAway() override;

    QPointF offset() const { return m_offset; }
    qreal opacity() const;
    // Radians, from the horizontal offset.
    qreal rotation() const { return m_offset.x() / 900.0; }
    bool isGone() const { return m_gone; }
    bool isAnimating() const;
    // Starts the fly-away in a direction (straight up for a zero vector).
    void fling(QPointF direction);
    // Milliseconds of a monotonic clock; tests give their own.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void watch(QWidget *widget);
    bool press(QPointF global);
    bool move(QPointF global);
    bool release(QPointF global);
    bool wheel(QWheelEvent *event);
    void setOffset(QPointF offset);
    void animateTo(QPointF end, bool away);
    void springBack();
    QPointF releaseVelocity() const;
    qint64 now() const;
    // While it moves, the card is drawn on a stage the size of its window, so
    // it can tilt and fly past its own box; a top-level card draws itself.
    void showStage();
    void dropStage();
    void paintCard(QWidget *target);

    QWidget *m_child;
    std::function<void()> m_onDismiss;
    std::function<void()> m_onTap;
    std::function<qint64()> m_clock;
    QVariantAnimation *m_animation = nullptr;
    QPointF m_offset;
    QPointF m_animFrom;
    QPointF m_animTo;
    bool m_gone = false;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_dragBase;
    QList<std::pair<qint64, QPointF>> m_samples;
    QPointF m_scroll;
    qint64 m_lastScroll = -1'000'000'000;
    QPointF m_pan;
    QPixmap m_snapshot;
    QPointer<QWidget> m_stage;
};

} // namespace tamvo::app

/*
 * Turns wheel, trackpad and drag input into page steps. Notches and trackpad travel share one time
 * gap, while drags ignore it. A drag runs through press(), any number of move() calls and
 * release(), which forgets the press.
 */
#include "videos/PageSteps.h"

#include "core/Clock.h"
#include "videos/VideoState.h"

#include <QWheelEvent>
#include <cmath>

namespace tamvo::app {

// A true answer starts the next gap, so callers test the distance first; a tiny tick must not use
// up the step.
bool PageSteps::stepAllowed()
{
    const qint64 now = Clock::msecs();
    if (now < m_nextStepAt)
        return false;
    m_nextStepAt = now + kStepGapMs;
    return true;
}

int PageSteps::wheel(const QWheelEvent *event, bool zoomed)
{
    // Trackpads scroll in phases or by pixels: their travel is summed from
    // the phase start; wheel notches step one by one.
    if (event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull()) {
        if (event->phase() == Qt::ScrollBegin) {
            m_panDy = 0;
            return 0;
        }
        if (event->phase() == Qt::ScrollEnd || zoomed)
            return 0;
        m_panDy += event->pixelDelta().y();
        // Travel that reaches the limit during the gap stays summed, so a later event can still
        // step.
        if (std::abs(m_panDy) < kPanMin || !stepAllowed())
            return 0;
        const int step = m_panDy >= 0 ? -1 : 1;
        m_panDy = 0;
        return step;
    }
    const double dy = wheelPixels(event).y();
    if (std::abs(dy) < kWheelMin || !stepAllowed())
        return 0;
    return dy > 0 ? 1 : -1;
}

void PageSteps::press(QPointF global)
{
    m_pressAt = global;
    m_dragging = false;
    m_dragDy = 0;
}

bool PageSteps::move(QPointF global, bool locked)
{
    if (!m_pressAt)
        return false;
    m_dragDy = global.y() - m_pressAt->y();
    if (!m_dragging && (std::abs(m_dragDy) < kDragStart || locked))
        return false;
    m_dragging = true;
    return true;
}

int PageSteps::release(double height)
{
    m_pressAt.reset();
    if (!std::exchange(m_dragging, false))
        return 0;
    // At height 800 the limit is 160 px: -200 gives next, -100 nothing.
    if (m_dragDy <= -height * kDragTurn)
        return 1;
    if (m_dragDy >= height * kDragTurn)
        return -1;
    return 0;
}

} // namespace tamvo::app

/*
 * Keeps a video's scale and centre point and turns them into a drawing transform. Changes of
 * centre or scale pass through clampCenter() before listeners hear of them, so matrix() never
 * shows space outside the frame.
 */
#include "videos/ZoomState.h"

#include "core/Clock.h"

#include <algorithm>

namespace tamvo::app {

namespace {
constexpr qint64 kJustMovedMs = 350;
} // namespace

void ZoomState::clampCenter()
{
    // Half the visible width in video fractions: at scale 2 the centre may range from 0.25 to
    // 0.75, at scale 1 only 0.5 is left.
    const double lo = 0.5 / m_scale;
    const double hi = 1.0 - lo;
    m_cx = std::clamp(m_cx, lo, hi);
    m_cy = std::clamp(m_cy, lo, hi);
}

void ZoomState::reset()
{
    if (!zoomed() && m_cx == 0.5 && m_cy == 0.5)
        return;
    m_scale = 1.0;
    m_cx = m_cy = 0.5;
    emit changed();
}

void ZoomState::zoomTo(double scale, QPointF focus)
{
    const double s0 = m_scale;
    const double s1 = std::clamp(scale, kMin, kMax);
    // From scale 1 to 2 about x = 0.75 the centre moves from 0.5 to 0.625, and 0.625 + 0.25 / 2 is
    // still 0.75.
    m_cx += (focus.x() - 0.5) / s0 - (focus.x() - 0.5) / s1;
    m_cy += (focus.y() - 0.5) / s0 - (focus.y() - 0.5) / s1;
    m_scale = s1;
    clampCenter();
    emit changed();
}

void ZoomState::centerOn(double x, double y)
{
    m_cx = x;
    m_cy = y;
    clampCenter();
    emit changed();
}

void ZoomState::panBy(QPointF offset, QSizeF view)
{
    if (!zoomed() || view.width() <= 0 || view.height() <= 0)
        return;
    // Subtracted so that the picture follows the finger.
    m_cx -= offset.x() / view.width() / m_scale;
    m_cy -= offset.y() / view.height() / m_scale;
    clampCenter();
    emit changed();
}

QTransform ZoomState::matrix(QSizeF view) const
{
    QTransform t;
    t.translate((0.5 - m_cx * m_scale) * view.width(), (0.5 - m_cy * m_scale) * view.height());
    t.scale(m_scale, m_scale);
    return t;
}

bool ZoomState::justMoved() const
{
    return Clock::msecs() - m_lastMove < kJustMovedMs;
}

void ZoomState::markMoved()
{
    m_lastMove = Clock::msecs();
}

} // namespace tamvo::app

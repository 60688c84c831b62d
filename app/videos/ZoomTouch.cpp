/*
 * Turns finger events into zoom and pan calls on a ZoomState. down() and up() set the reference
 * values of the gesture, and move() measures against them. A pinch compares with its start, while
 * a pan compares with the previous event.
 */
#include "videos/ZoomTouch.h"

#include "videos/ZoomState.h"

#include <QLineF>
#include <cmath>

namespace tamvo::app {

ZoomTouch::ZoomTouch(ZoomState *zoom, std::function<QPointF(QPointF)> fraction, std::function<QSizeF()> view)
    : m_zoom(zoom), m_fraction(std::move(fraction)), m_view(std::move(view))
{
}

double ZoomTouch::spread() const
{
    return QLineF(m_points[0].at, m_points[1].at).length();
}

bool ZoomTouch::locks() const
{
    return m_zoom->zoomed() || m_points.size() >= 2;
}

void ZoomTouch::down(int id, QPointF global)
{
    // A second down for a finger already held would count it twice and fake a pinch.
    for (const Finger &f : std::as_const(m_points))
        if (f.id == id)
            return;
    m_points.append({id, global});
    if (m_points.size() == 2) {
        m_pinchFrom = spread();
        m_pinchScale = m_zoom->scale();
        m_panPoint.reset();
    } else if (m_points.size() == 1) {
        m_panPoint = global;
    }
}

void ZoomTouch::move(const QList<std::pair<int, QPointF>> &moved)
{
    bool known = false;
    for (const auto &[id, global] : moved) {
        for (Finger &f : m_points) {
            if (f.id == id) {
                f.at = global;
                known = true;
            }
        }
    }
    if (!known)
        return;
    if (m_points.size() >= 2 && m_pinchFrom && *m_pinchFrom > 0) {
        const QPointF mid = (m_points[0].at + m_points[1].at) / 2;
        // Always worked out from the scale at the start, so rounding does not pile up: 1.5 at 100
        // pixels becomes 3 at 200.
        m_zoom->zoomTo(m_pinchScale * spread() / *m_pinchFrom, m_fraction(mid));
        m_zoom->markMoved();
    } else if (m_points.size() == 1 && m_zoom->zoomed() && m_panPoint) {
        const QPointF at = m_points.first().at;
        const QPointF delta = at - *m_panPoint;
        m_panPoint = at;
        const double length = std::hypot(delta.x(), delta.y());
        if (length > 0)
            m_zoom->panBy(delta, m_view());
        // Shifts of one pixel or less still pan but do not count as movement for justMoved().
        if (length > 1)
            m_zoom->markMoved();
    }
}

void ZoomTouch::up(int id)
{
    m_points.removeIf([id](const Finger &f) { return f.id == id; });
    if (m_points.size() < 2)
        m_pinchFrom.reset();
    // The finger left after a pinch starts panning from where it is now, so the picture does not
    // jump.
    if (m_points.size() == 1)
        m_panPoint = m_points.first().at;
    else
        m_panPoint.reset();
}

void ZoomTouch::cancel()
{
    m_points.clear();
    m_pinchFrom.reset();
    m_panPoint.reset();
}

} // namespace tamvo::app

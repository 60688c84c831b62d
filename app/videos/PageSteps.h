#pragma once

#include <QPointF>
#include <optional>

class QWheelEvent;

namespace tamvo::app {

// The paging rules of the video pagers (the feed and the viewer): a wheel
// step needs 12 px, trackpad travel is summed from its phase start until it
// reaches 50 px (fingers down go back), one step per 650 ms, and a drag
// starts past 10 px and turns a page past a fifth of the height.
class PageSteps {
public:
    static constexpr int kStepGapMs = 650;
    static constexpr double kWheelMin = 12;
    static constexpr double kPanMin = 50;
    static constexpr double kDragStart = 10;
    static constexpr double kDragTurn = 0.2;

    // A wheel or trackpad event: +1 next, -1 back, 0 none. `zoomed` keeps
    // trackpad travel on a zoomed picture.
    int wheel(const QWheelEvent *event, bool zoomed = false);

    // Dragging with the mouse or a finger, in global positions.
    void press(QPointF global);
    // Whether the pointer is dragging the pager now; `locked` keeps a
    // drag from starting.
    bool move(QPointF global, bool locked);
    // Ends the press: +1 next, -1 back, 0 none for a page of `height`.
    int release(double height);
    bool pressed() const { return m_pressAt.has_value(); }
    bool dragging() const { return m_dragging; }
    double dragDy() const { return m_dragDy; }

private:
    bool stepAllowed();

    qint64 m_nextStepAt = 0;
    double m_panDy = 0;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    double m_dragDy = 0;
};

} // namespace tamvo::app

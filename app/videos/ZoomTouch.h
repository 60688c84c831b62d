#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <utility>

namespace tamvo::app {

class ZoomState;

// The fingers on a zoomable video: two pinch (the scale follows the ratio of
// their distance to the distance when the second came down, about their
// midpoint), one drags a zoomed picture. Fingers are kept in the order they
// came down; the first two pinch.
class ZoomTouch {
public:
    // `fraction` turns a global point into fractions of the view (0..1);
    // `view` is the view's size for panning.
    ZoomTouch(ZoomState *zoom, std::function<QPointF(QPointF)> fraction, std::function<QSizeF()> view);

    void down(int id, QPointF global);
    // The fingers one touch event moved, taken together: one zoom or pan step.
    void move(const QList<std::pair<int, QPointF>> &moved);
    void up(int id);
    void cancel();

    int count() const { return int(m_points.size()); }
    // Whether the feed must hold still: zoomed, or two fingers down.
    bool locks() const;

private:
    struct Finger {
        int id;
        QPointF at;
    };
    double spread() const;

    ZoomState *m_zoom;
    std::function<QPointF(QPointF)> m_fraction;
    std::function<QSizeF()> m_view;
    QList<Finger> m_points;
    std::optional<double> m_pinchFrom;
    double m_pinchScale = 1;
    std::optional<QPointF> m_panPoint;
};

} // namespace tamvo::app

#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace tamvo::app {

// The zoom of one video page: a scale of 1 to 4 and the point of the video
// (fractions, origin top left) shown in the middle of the view, kept so the
// view never leaves the frame. Tells its listeners after every change.
class ZoomState : public QObject {
    Q_OBJECT
public:
    static constexpr double kMin = 1.0;
    static constexpr double kMax = 4.0;
    using QObject::QObject;

    double scale() const { return m_scale; }
    QPointF center() const { return {m_cx, m_cy}; }
    // Above 1.001, not above 1: the one threshold of cursor, lock, pan, chips and keys.
    bool zoomed() const { return m_scale > 1.001; }

    void reset();
    // Keeps the video point under `focus` (fractions of the view) in place.
    void zoomTo(double scale, QPointF focus = {0.5, 0.5});
    void centerOn(double x, double y);
    // Moves the view by view pixels; only while zoomed and sized.
    void panBy(QPointF offset, QSizeF view);
    QTransform matrix(QSizeF view) const;

    // A pan or pinch step less than 350 ms ago.
    bool justMoved() const;
    void markMoved();

signals:
    void changed();

private:
    void clampCenter();
    double m_scale = 1.0;
    double m_cx = 0.5;
    double m_cy = 0.5;
    qint64 m_lastMove = std::numeric_limits<qint64>::min() / 2;
};

} // namespace tamvo::app

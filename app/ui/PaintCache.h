#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;

namespace tamvo::app {

// Drawing once and copying after: antialiased shapes and shaped text cost far
// more to draw than to copy, and lists repaint dozens of them per frame.
// Every kept picture is also tied to the look it was drawn in (the theme's
// brightness and the language), so a change of either draws it anew.
namespace PaintCache {
// The look in force: what every kept drawing depends on beyond its own inputs.
QString look();
// A transparent picture of `size` (in device-independent pixels) at `ratio`.
QPixmap paint(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);
// The same, shared by every caller drawing under `key`, which names all that
// the drawing depends on (size, ratio and the look are added).
QPixmap cached(const QString &key, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);
} // namespace PaintCache

// One widget's own drawing, kept while its size, its pixel ratio, the look and
// what it shows stay the same (its owner calls clear() where what it shows
// changes): over video a widget repaints with every frame, though it changes
// seldom.
class PaintMemo {
public:
    void clear() { m_picture = QPixmap(); }
    // The kept picture, drawn anew first when there is none of this size.
    const QPixmap &picture(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);
    // The same, drawn at the painter's origin.
    void paint(QPainter &p, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);

private:
    QPixmap m_picture;
    QString m_look;
};

} // namespace tamvo::app

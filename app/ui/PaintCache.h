#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QPainter;

namespace tamvo::app {

// Drawing once and copying after: antialiased shapes and shaped text cost far
// more to draw than to copy, and lists repaint dozens of them per frame.
namespace PaintCache {
// A transparent picture of `size` (in device-independent pixels) at `ratio`.
QPixmap paint(const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);
// The same, shared by every caller drawing under `key`, which names all that
// the drawing depends on (size and ratio are added).
QPixmap cached(const QString &key, const QSize &size, qreal ratio, const std::function<void(QPainter &)> &draw);
} // namespace PaintCache

} // namespace tamvo::app

#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tamvo::app::UnreadBadge {

// The red count pill: 18 high, at least 18 wide, the count in white, "99+"
// from 100. Nothing is drawn for a count below 1.
QString text(int count);
QRectF box(const QPointF &center, int count);
void paint(QPainter &p, const QPointF &center, int count);

} // namespace tamvo::app::UnreadBadge

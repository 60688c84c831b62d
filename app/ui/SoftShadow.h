#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QFont;
class QPainter;
class QPainterPath;
class QString;

namespace tamvo::app::SoftShadow {

// A shape blurred as a soft shadow or glow: `blur` is a blur radius as the
// design gives it (a gaussian of sigma 0.577 × blur + 0.5). The image is
// `color` where the blurred shape is; `origin` gets its top left against the
// shape's coordinates, in logical pixels.
QImage of(const QPainterPath &shape, qreal blur, const QColor &color, qreal devicePixelRatio, QPointF *origin);

// The same for text as it is drawn with its baseline at 0 (colour emoji
// included), to be kept by a caller that draws it often.
QImage ofText(const QString &text, const QFont &font, qreal blur, const QColor &color, qreal devicePixelRatio,
              QPointF *origin);

// A soft black shadow under text drawn over video, at `alpha`: an offset dark
// copy alone does not hold on bright or striped pictures. The shadows are
// kept in a small cache per thread.
void paintText(QPainter &p, const QPointF &baseline, const QString &text, const QFont &font, qreal alpha, qreal blur);

} // namespace tamvo::app::SoftShadow

#pragma once

#include <QPainterPath>
#include <QString>

namespace tamvo::app {

// A path from SVG path data: the commands M, L, H, V, C, S and Z in either
// case; every other character is skipped.
QPainterPath svgPath(const QString &data);

} // namespace tamvo::app

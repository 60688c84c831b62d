// libFuzzer target for the SVG path data parser of the brand marks.

#include "ui/SvgPath.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QPainterPath path = tamvo::app::svgPath(text);
    (void)path.boundingRect();
    (void)path.elementCount();
    return 0;
}

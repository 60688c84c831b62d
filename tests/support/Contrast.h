#pragma once
// How far apart two colours read: the contrast ratio of their relative
// luminances (1 for the same colour, 21 for black on white), and the most a
// drawn area holds against one colour.
#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace tamvo::test {

inline double luminance(const QColor &c)
{
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highest contrast between any pixel of `area` and `against`.
inline double mostContrast(const QImage &image, const QRect &area, const QColor &against)
{
    double most = 1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            most = std::max(most, contrast(image.pixelColor(x, y), against));
    return most;
}

// How well the text drawn in `area` stands out from the picture under it:
// over a light picture its darkest edge against the picture (the contour
// that parts light letters from it), over a dark one its brightest letter.
inline double standsOut(const QImage &drawn, const QRect &area, const QColor &picture)
{
    const bool light = luminance(picture) > 0.5;
    double best = 1;
    const QRect r = area.intersected(drawn.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (light == (luminance(c) < luminance(picture)))
                best = std::max(best, contrast(c, picture));
        }
    return best;
}

} // namespace tamvo::test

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

// How much of a light drawing's outline parts it from a light picture: of
// the edge pixels of its ink (what it draws over black), the share with a
// pixel at most 2 px outside the ink that reads at least 3:1 against
// `picture` where it is drawn over that picture. A contour all round gives
// 1; a shadow to one side leaves the other edges bare.
inline double outlined(const QImage &overBlack, const QImage &overPicture, const QColor &picture)
{
    const auto ink = [&](int x, int y) {
        return overBlack.rect().contains(x, y) && luminance(overBlack.pixelColor(x, y)) > 0.15;
    };
    int edges = 0, parted = 0;
    for (int y = 0; y < overBlack.height(); ++y)
        for (int x = 0; x < overBlack.width(); ++x) {
            if (!ink(x, y) || (ink(x - 1, y) && ink(x + 1, y) && ink(x, y - 1) && ink(x, y + 1)))
                continue;
            ++edges;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = !ink(x + dx, y + dy) && overPicture.rect().contains(x + dx, y + dy)
                            && contrast(overPicture.pixelColor(x + dx, y + dy), picture) >= 3;
            parted += found;
        }
    return edges ? double(parted) / edges : 0;
}

} // namespace tamvo::test

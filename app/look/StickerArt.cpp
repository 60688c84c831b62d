/*
 * Draws the sticker pictures with QPainter code and hands them out as PNG bytes or paints them
 * straight into a widget. A catalogue ties each id to a canvas size and a drawing function, and
 * each function works in the pixels of that canvas. The PNG path renders an id once and keeps the
 * bytes for the life of the process; the painting path scales the same drawing to a box each time
 * and keeps nothing. The kept bytes and the render count are shared without a lock, so calls
 * belong on one thread.
 */
#include "look/StickerArt.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

#include <cmath>
#include <functional>

namespace tamvo::app {

namespace {

using Draw = std::function<void(QPainter &, double w, double h)>;

// The colour is given as 0xRRGGBB; the top byte is filled in here and the opacity set separately.
QColor hex(unsigned rgb, double alpha = 1.0)
{
    QColor c = QColor::fromRgb(QRgb(0xFF000000u | rgb));
    c.setAlphaF(float(alpha));
    return c;
}

// k 0 gives c and k 1 gives the other colour; the opacity stays that of c. White mixed towards
// black by 0.15 keeps 0.85 of each channel.
QColor mix(const QColor &c, const QColor &towards, double k)
{
    return QColor::fromRgbF(float(c.redF() + (towards.redF() - c.redF()) * k),
                            float(c.greenF() + (towards.greenF() - c.greenF()) * k),
                            float(c.blueF() + (towards.blueF() - c.blueF()) * k), c.alphaF());
}

// Positions run from -1 to 1 across the box, with (0, 0) at its centre. In a box of 100 x 50 at
// the origin, (0.5, -1) is the point (75, 0).
QPointF align(const QRectF &r, QPointF a)
{
    return {r.center().x() + a.x() * r.width() / 2, r.center().y() + a.y() * r.height() / 2};
}

// Three colours land at 0, 0.5 and 1. A single colour gets 0, which avoids dividing by zero.
QGradientStops even(const QList<QColor> &colours)
{
    QGradientStops stops;
    for (int i = 0; i < colours.size(); ++i)
        stops.append({colours.size() == 1 ? 0.0 : double(i) / (colours.size() - 1), colours[i]});
    return stops;
}

// The gradient is laid over r and not over the path to be filled, from top to bottom unless told
// otherwise. Parts of a path beyond the ends take the end colour.
QBrush grad(const QRectF &r, const QList<QColor> &colours, QPointF begin = {0, -1}, QPointF end = {0, 1})
{
    QLinearGradient g(align(r, begin), align(r, end));
    g.setStops(even(colours));
    g.setSpread(QGradient::PadSpread);
    return g;
}

// The radius is a share of the shorter side: 0.9 in a box of 100 x 60 gives 54. The centre uses
// align's units.
QBrush radial(const QRectF &r, const QList<QColor> &colours, QPointF center = {0, 0}, double radius = 0.5)
{
    QRadialGradient g(align(r, center), radius * std::min(r.width(), r.height()));
    g.setStops(even(colours));
    return g;
}

void fill(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    p.fillPath(path, brush);
}

QPen roundPen(const QBrush &brush, double width)
{
    QPen pen(brush, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The line lies centred on the path, so a width of 4 reaches 2 outside the shape; the round caps
// add the same at open ends.
void stroke(QPainter &p, const QPainterPath &path, const QColor &colour, double width)
{
    p.strokePath(path, roundPen(colour, width));
}

// A separable Gaussian blur of a premultiplied image, in place.
void blur(QImage &img, double sigma)
{
    // So small a blur would not show, and a sigma of 0 would divide by zero below.
    if (sigma <= 0.1)
        return;
    // Three sigmas to each side hold nearly all of the curve's weight. A sigma of 8 gives radius
    // 24 and 49 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // The weights are made to add up to 1, so an evenly coloured area keeps its brightness.
    for (float &k : kernel)
        k /= sum;
    const int w = img.width(), h = img.height();
    // The result of the horizontal pass stays in floats, so values are rounded only once, at the
    // end.
    std::vector<float> tmp(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uchar *line = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                // Past the border the edge pixel is repeated, here and in the vertical pass. All
                // four bytes are treated alike, so their order does not matter; premultiplied
                // colour keeps clear pixels from tinting the edges.
                const int xx = std::clamp(x + k, 0, w - 1);
                const float f = kernel[size_t(k + radius)];
                for (int c = 0; c < 4; ++c)
                    acc[c] += f * line[xx * 4 + c];
            }
            for (int c = 0; c < 4; ++c)
                tmp[(size_t(y) * w + x) * 4 + c] = acc[c];
        }
    }
    // The vertical pass reads only tmp, so writing into the image does not disturb the neighbours
    // still to be computed.
    for (int y = 0; y < h; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const int yy = std::clamp(y + k, 0, h - 1);
                const float f = kernel[size_t(k + radius)];
                for (int c = 0; c < 4; ++c)
                    acc[c] += f * tmp[(size_t(yy) * w + x) * 4 + c];
            }
            for (int c = 0; c < 4; ++c)
                line[x * 4 + c] = uchar(std::clamp(std::lround(acc[c]), 0L, 255L));
        }
    }
}

// The mean scale of a transform, without its rotation, shift or mirroring: doubling both axes
// gives determinant 4 and scale 2, and a flip gives -1 and scale 1.
double scaleOf(const QTransform &t)
{
    return std::sqrt(std::abs(t.determinant()));
}

// Draws through an offscreen layer the size of the device, blurred.
void blurredLayer(QPainter &p, double sigma, const std::function<void(QPainter &)> &draw)
{
    const QRect device = p.viewport();
    if (device.isEmpty())
        return;
    QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // This painter has to end before blur works on the layer's pixels, hence the inner block.
        // It takes over the caller's transform, so draw can use the caller's coordinates.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(p.transform());
        draw(lp);
    }
    // Sigma comes in the caller's units and is turned into pixels: 8 at a scale of 0.25 blurs by 2
    // pixels.
    blur(layer, sigma * scaleOf(p.transform()));
    p.save();
    // The layer already holds device pixels; with the transform left on, it would be applied
    // twice.
    p.resetTransform();
    p.drawImage(device.topLeft(), layer);
    p.restore();
}

// Call it before the shape itself is filled, so that only the soft rim shows around it. Every call
// blurs a layer as large as the whole viewport.
void glow(QPainter &p, const QPainterPath &path, const QColor &colour, double sigma)
{
    blurredLayer(p, sigma, [&](QPainter &lp) { lp.fillPath(path, colour); });
}

// w and h are full sizes, halved here because addEllipse takes radii; oval does the same, while
// circle takes a radius.
void shine(QPainter &p, QPointF c, double w, double h, double opacity = 0.55)
{
    QPainterPath o;
    o.addEllipse(c, w / 2, h / 2);
    p.fillPath(o, hex(0xFFFFFF, opacity));
}

QPainterPath circle(QPointF c, double r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath oval(QPointF c, double w, double h)
{
    QPainterPath path;
    path.addEllipse(c, w / 2, h / 2);
    return path;
}

QPainterPath rrect(const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A rectangle with one radius at the top corners and another at the bottom.
QPainterPath rrect2(const QRectF &r, double top, double bottom)
{
    QPainterPath p;
    p.moveTo(r.left() + top, r.top());
    p.lineTo(r.right() - top, r.top());
    p.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    p.lineTo(r.right(), r.bottom() - bottom);
    p.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    p.lineTo(r.left() + bottom, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    p.lineTo(r.left(), r.top() + top);
    p.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    p.closeSubpath();
    return p;
}

// Starts at the bottom tip and draws the left half, then its mirror image. The control points lie
// outside the box, but the curve stays inside: its left side comes to about 0.12 of the width from
// the edge.
QPainterPath heartPath(const QRectF &r)
{
    const double L = r.left(), T = r.top(), W = r.width(), H = r.height();
    QPainterPath p;
    p.moveTo(L + 0.5 * W, T + 0.92 * H);
    p.cubicTo(L - 0.18 * W, T + 0.45 * H, L + 0.2 * W, T - 0.12 * H, L + 0.5 * W, T + 0.24 * H);
    p.cubicTo(L + 0.8 * W, T - 0.12 * H, L + 1.18 * W, T + 0.45 * H, L + 0.5 * W, T + 0.92 * H);
    p.closeSubpath();
    return p;
}

QPainterPath starPath(QPointF c)
{
    QPainterPath p;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, the first straight up, with outer and inner radius in turn.
        // The radii are fixed pixels, so the star does not grow with its canvas.
        const double a = i * M_PI / 5 - M_PI / 2, r = i % 2 == 0 ? 56 : 24;
        const QPointF v(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            p.moveTo(v);
        else
            p.lineTo(v);
    }
    p.closeSubpath();
    return p;
}

void heart(QPainter &p, double w, double h)
{
    const QRectF r(14, 16, w - 28, h - 30);
    glow(p, heartPath(r.adjusted(-6, -6, 6, 6)), hex(0xFF3D7F, 0.55), 8);
    // The light sits up and to the left of the middle. On the 128 x 128 canvas r is 100 x 98, so
    // the gradient starts at about (49, 45) and spreads over 88 pixels.
    fill(p, heartPath(r), radial(r, {hex(0xFF8FB8), hex(0xFF2E6E), hex(0xD6004F)}, {-0.3, -0.4}, 0.9));
    shine(p, {r.left() + 0.3 * r.width(), r.top() + 0.3 * r.height()}, 0.22 * r.width(), 0.14 * r.height());
}

void sparkle(QPainter &p, double w, double h)
{
    const QPointF c(w / 2, h / 2);
    glow(p, circle(c, 26), hex(0xFFF2B8, 0.9), 16);
    // The control points lie only 8 pixels from the centre, which pulls the sides inwards between
    // four tips 4 pixels from the edges.
    QPainterPath s;
    s.moveTo(c.x(), 4);
    s.quadTo(c.x() + 8, c.y() - 8, w - 4, c.y());
    s.quadTo(c.x() + 8, c.y() + 8, c.x(), h - 4);
    s.quadTo(c.x() - 8, c.y() + 8, 4, c.y());
    s.quadTo(c.x() - 8, c.y() - 8, c.x(), 4);
    s.closeSubpath();
    fill(p, s, radial(QRectF(0, 0, w, h), {hex(0xFFFFFF), hex(0xFFF4C2), hex(0xFFD34D)}));
    fill(p, circle(c, 7), Qt::white);
}

void star(QPainter &p, double w, double h)
{
    // Moved down by 4 because the star reaches 56 pixels up but only about 45 down. On a canvas
    // 128 high this leaves 12 pixels above and about 15 below.
    const QPointF c(w / 2, h / 2 + 4);
    const QPainterPath s = starPath(c);
    glow(p, s, hex(0xFFC83D, 0.7), 8);
    fill(p, s, grad(QRectF(0, 0, w, h), {hex(0xFFF0A0), hex(0xFFC83D), hex(0xF59E0B)}));
    stroke(p, s, hex(0xE08A00), 3);
    shine(p, c + QPointF(-14, -16), 22, 12, 0.7);
}

void butterfly(QPainter &p, double w, double h)
{
    const QRectF canvas(0, 0, w, h);
    // One wing pair is described for the right side and drawn twice; a scale of -1 mirrors it to
    // the left. The origin is the canvas centre, and the gradient box is laid from there too.
    for (int s : {-1, 1}) {
        p.save();
        p.translate(w / 2, h / 2);
        p.scale(s, 1);
        QPainterPath upper;
        upper.moveTo(4, -4);
        upper.cubicTo(20, -60, 76, -62, 72, -20);
        upper.cubicTo(70, 0, 30, 6, 4, 2);
        upper.closeSubpath();
        QPainterPath lower;
        lower.moveTo(4, 4);
        lower.cubicTo(34, 6, 62, 24, 50, 46);
        lower.cubicTo(38, 64, 10, 44, 4, 8);
        lower.closeSubpath();
        fill(p, upper, grad(canvas, {hex(0xB57BFF), hex(0xFF6FB5)}, {-1, -1}, {1, 1}));
        fill(p, lower, grad(canvas, {hex(0xFF8FC8), hex(0x8A5CFF)}, {1, -1}, {-1, 1}));
        stroke(p, upper, hex(0x4B2A7A), 3);
        stroke(p, lower, hex(0x4B2A7A), 3);
        fill(p, circle({48, -26}, 8), hex(0xFFFFFF, 0.75));
        fill(p, circle({32, 30}, 6), hex(0xFFFFFF, 0.6));
        QPainterPath antenna;
        antenna.moveTo(2, -26);
        antenna.quadTo(8, -46, 20, -54);
        stroke(p, antenna, hex(0x3A2150), 3);
        p.restore();
    }
    // Drawn after both sides, so the body covers the inner ends of the wings.
    fill(p, rrect(QRectF(w / 2 - 5, h / 2 + 4 - 28, 10, 56), 5), hex(0x3A2150));
}

void petal(QPainter &p, double w, double h)
{
    QPainterPath s;
    s.moveTo(w / 2, 6);
    // The two curves mirror each other about the middle: 0.95 pairs with 0.05 and 0.85 with 0.15.
    s.cubicTo(0.95 * w, 0.2 * h, 0.85 * w, 0.82 * h, w / 2, h - 6);
    s.cubicTo(0.15 * w, 0.82 * h, 0.05 * w, 0.2 * h, w / 2, 6);
    s.closeSubpath();
    fill(p, s, grad(QRectF(0, 0, w, h), {hex(0xFFE3EE), hex(0xFF9EC4), hex(0xF77AAE)}));
    QPainterPath vein;
    vein.moveTo(w / 2, 16);
    vein.quadTo(0.56 * w, 0.5 * h, w / 2, h - 18);
    stroke(p, vein, hex(0xFFFFFF, 0.6), 2.5);
}

void crown(QPainter &p, double w, double h)
{
    QPainterPath body;
    body.moveTo(0.1 * w, 0.88 * h);
    for (QPointF v : {QPointF(0.06 * w, 0.3 * h), QPointF(0.3 * w, 0.55 * h), QPointF(0.5 * w, 0.14 * h),
                      QPointF(0.7 * w, 0.55 * h), QPointF(0.94 * w, 0.3 * h), QPointF(0.9 * w, 0.88 * h)})
        body.lineTo(v);
    body.closeSubpath();
    glow(p, body, hex(0xFFB800, 0.45), 10);
    fill(p, body, grad(QRectF(0, 0, w, h), {hex(0xFFF1A6), hex(0xFFC933), hex(0xE09400)}));
    stroke(p, body, hex(0xB87300), 5);
    // Built from two corner points, not from a corner and a size. The band is painted over the
    // foot of the body.
    const QRectF bandRect(QPointF(0.09 * w, 0.7 * h), QPointF(0.91 * w, 0.92 * h));
    const QPainterPath band = rrect(bandRect, 10);
    fill(p, band, grad(bandRect, {hex(0xFFD54F), hex(0xD08600)}));
    stroke(p, band, hex(0xB87300), 4);
    // These are the three high tips of the body's outline, repeated here; moving a tip means
    // changing both places.
    for (QPointF c : {QPointF(0.06 * w, 0.3 * h), QPointF(0.5 * w, 0.14 * h), QPointF(0.94 * w, 0.3 * h)})
        fill(p, circle(c, 13), grad(QRectF(c.x() - 13, c.y() - 13, 26, 26), {hex(0xFFF6C8), hex(0xF0A800)}));
    const std::pair<double, unsigned> gems[] = {{0.25, 0x2E86FF}, {0.5, 0xFF2E5B}, {0.75, 0x22C55E}};
    for (const auto &[x, colour] : gems) {
        // 0.81 is the band's middle, halfway between 0.7 and 0.92.
        const QPointF c(x * w, 0.81 * h);
        const QColor col = hex(colour);
        fill(p, circle(c, 14),
             radial(QRectF(c.x() - 14, c.y() - 14, 28, 28), {Qt::white, col, mix(col, Qt::black, 0.4)}, {-0.4, -0.4},
                    0.9));
    }
    shine(p, {0.32 * w, 0.45 * h}, 26, 10);
}

void sunglasses(QPainter &p, double w, double h)
{
    const QColor frame = hex(0x15131A);
    fill(p, rrect(QRectF(QPointF(0.02 * w, 0.18 * h), QPointF(0.98 * w, 0.3 * h)), 12), frame);
    // The left edges of two lenses 0.4 wide: they cover 0.06 to 0.46 and 0.54 to 0.94, equally far
    // from both sides.
    for (double x : {0.06 * w, 0.54 * w}) {
        const QRectF L(x, 0.18 * h, 0.4 * w, 0.66 * h);
        // Box and radii all grow by 9, from 22 to 31 and from 70 to 79, so the rim has the same
        // width around the corners.
        fill(p, rrect2(L.adjusted(-9, -9, 9, 9), 31, 79), frame);
        const QPainterPath lens = rrect2(L, 22, 70);
        fill(p, lens, grad(L, {hex(0x3B3550), hex(0x141220), hex(0x2A2340)}));
        const double W = L.width();
        QPainterPath glint;
        glint.moveTo(x + 0.1 * W, L.bottom());
        glint.lineTo(x + 0.55 * W, L.top());
        glint.lineTo(x + 0.75 * W, L.top());
        glint.lineTo(x + 0.3 * W, L.bottom());
        glint.closeSubpath();
        p.save();
        // The slanted glint is longer at its foot than the rounded lens allows, so it is cut to
        // the lens. Intersecting keeps any clip the caller has set, and restore removes this one
        // before the next lens.
        p.setClipPath(lens, Qt::IntersectClip);
        fill(p, glint, hex(0xFFFFFF, 0.16));
        p.restore();
    }
    QPainterPath bridge;
    bridge.moveTo(0.44 * w, 0.32 * h);
    bridge.quadTo(0.5 * w, 0.22 * h, 0.56 * w, 0.32 * h);
    stroke(p, bridge, frame, 14);
}

void heartGlasses(QPainter &p, double w, double h)
{
    // Painted first, so the hearts cover its ends.
    QPainterPath bridge;
    bridge.moveTo(0.4 * w, 0.36 * h);
    bridge.quadTo(0.5 * w, 0.24 * h, 0.6 * w, 0.36 * h);
    stroke(p, bridge, hex(0xD6004F), 12);
    for (double x : {0.03 * w, 0.55 * w}) {
        const QRectF r(x, 0.02 * h, 0.42 * w, 0.94 * h);
        fill(p, heartPath(r), hex(0xD6004F));
        const QRectF in = r.adjusted(16, 16, -16, -16);
        fill(p, heartPath(in), grad(in, {hex(0xFF8FC0, 0.92), hex(0xFF2E7A, 0.9)}));
        fill(p, oval({in.left() + 0.3 * in.width(), in.top() + 0.3 * in.height()}, 34, 16), hex(0xFFFFFF, 0.6));
    }
}

void catEars(QPainter &p, double w, double h)
{
    for (int s : {-1, 1}) {
        p.save();
        // The ears stand at 0.33 of the width from the middle, but their outline is in fixed
        // pixels sideways. On a canvas 512 wide the right ear ends near 503, so a narrower canvas
        // would cut it off.
        p.translate(w / 2 + s * 0.33 * w, 0);
        p.scale(s, 1);
        QPainterPath outer;
        outer.moveTo(-70, 0.98 * h);
        outer.quadTo(-60, 0.2 * h, 10, 0.04 * h);
        outer.quadTo(60, 0.45 * h, 78, 0.98 * h);
        outer.closeSubpath();
        fill(p, outer, grad(QRectF(QPointF(-70, 0), QPointF(80, h)), {hex(0x5B4B45), hex(0x3A2E2A)}));
        stroke(p, outer, hex(0x2A201D), 4);
        QPainterPath inner;
        inner.moveTo(-38, 0.9 * h);
        inner.quadTo(-30, 0.38 * h, 8, 0.22 * h);
        inner.quadTo(40, 0.52 * h, 48, 0.9 * h);
        inner.closeSubpath();
        fill(p, inner, grad(QRectF(QPointF(-40, 0), QPointF(50, h)), {hex(0xFFC2D1), hex(0xFF8FAF)}));
        p.restore();
    }
}

void catNose(QPainter &p, double w, double h)
{
    for (int s : {-1, 1}) {
        const double x0 = w / 2 + s * 0.12 * w, x1 = w / 2 + s * 0.48 * w, xm = (x0 + x1) / 2;
        for (const auto &[a, b] : {std::pair{-0.16, -0.1}, std::pair{0.0, 0.0}, std::pair{0.16, 0.1}}) {
            const double y0 = (0.5 + 0.4 * a) * h;
            QPainterPath whisker;
            whisker.moveTo(x0, y0);
            // The whiskers fan out: they start at about 0.44, 0.5 and 0.56 of the height and end
            // at 0.16, 0.42 and 0.68.
            whisker.quadTo(xm, y0 - 6, x1, (a + 0.42 + b) * h);
            stroke(p, whisker, hex(0x2A201D, 0.85), 4);
        }
    }
    QPainterPath nose;
    nose.moveTo(0.42 * w, 0.3 * h);
    nose.quadTo(0.5 * w, 0.24 * h, 0.58 * w, 0.3 * h);
    nose.quadTo(0.6 * w, 0.36 * h, 0.5 * w, 0.52 * h);
    nose.quadTo(0.4 * w, 0.36 * h, 0.42 * w, 0.3 * h);
    nose.closeSubpath();
    fill(p, nose, grad(QRectF(QPointF(0.4 * w, 0.24 * h), QPointF(0.6 * w, 0.54 * h)), {hex(0xFFA3BC), hex(0xE5577E)}));
    shine(p, {0.47 * w, 0.32 * h}, 14, 7, 0.7);
}

void bunnyEars(QPainter &p, double w, double h)
{
    for (int s : {-1, 1}) {
        p.save();
        // The origin is moved to the ear's foot on the bottom edge, so the ear turns about its
        // foot. The lean of 0.18 radians, about 10 degrees, goes outwards on both sides.
        p.translate(w / 2 + s * 0.2 * w, h);
        p.rotate(qRadiansToDegrees(s * 0.18));
        const QPainterPath outer = oval({0, -0.5 * h}, 96, 0.98 * h);
        fill(p, outer, grad(outer.boundingRect(), {hex(0xFFFFFF), hex(0xEDE6EA)}));
        p.strokePath(outer, QPen(hex(0xC9BCC3), 4));
        const QPainterPath inner = oval({0, -0.48 * h}, 46, 0.78 * h);
        fill(p, inner, grad(inner.boundingRect(), {hex(0xFFC7D6), hex(0xFF9BB7)}));
        p.restore();
    }
}

void bunnyNose(QPainter &p, double w, double h)
{
    const QRectF r(10, 10, w - 20, h - 24);
    QPainterPath o;
    o.addEllipse(r);
    fill(p, o, radial(r, {hex(0xFFC2D1), hex(0xF0739A)}, {-0.3, -0.4}, 0.8));
    shine(p, {r.left() + 0.35 * r.width(), r.top() + 0.3 * r.height()}, 16, 8, 0.7);
}

// One drawing serves both ears. Shifting by w and then flipping sends x to w - x, so the mirrored
// ear stays on the canvas.
void dogEar(QPainter &p, double w, double h, bool mirror)
{
    p.save();
    if (mirror) {
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    QPainterPath ear;
    ear.moveTo(0.62 * w, 0.03 * h);
    ear.cubicTo(0.15 * w, 0.02 * h, 0, 0.55 * h, 0.2 * w, 0.95 * h);
    ear.cubicTo(0.34 * w, 1.02 * h, 0.6 * w, 0.9 * h, 0.7 * w, 0.62 * h);
    ear.cubicTo(0.82 * w, 0.32 * h, 0.95 * w, 0.1 * h, 0.62 * w, 0.03 * h);
    ear.closeSubpath();
    fill(p, ear, grad(QRectF(0, 0, w, h), {hex(0x9A6A45), hex(0x6B4528)}));
    stroke(p, ear, hex(0x4A2F1B), 5);
    QPainterPath inner;
    inner.moveTo(0.56 * w, 0.14 * h);
    inner.cubicTo(0.3 * w, 0.16 * h, 0.22 * w, 0.55 * h, 0.3 * w, 0.82 * h);
    inner.cubicTo(0.48 * w, 0.8 * h, 0.62 * w, 0.4 * h, 0.56 * w, 0.14 * h);
    inner.closeSubpath();
    fill(p, inner, hex(0xC79A74, 0.55));
    p.restore();
}

void dogNose(QPainter &p, double w, double h)
{
    QPainterPath s;
    s.moveTo(0.12 * w, 0.3 * h);
    s.quadTo(0.5 * w, 0.02 * h, 0.88 * w, 0.3 * h);
    s.quadTo(0.92 * w, 0.62 * h, 0.5 * w, 0.92 * h);
    s.quadTo(0.08 * w, 0.62 * h, 0.12 * w, 0.3 * h);
    s.closeSubpath();
    fill(p, s, radial(QRectF(0, 0, w, h), {hex(0x4A4048), hex(0x151116)}, {-0.2, -0.4}, 0.9));
    shine(p, {0.38 * w, 0.3 * h}, 30, 12, 0.6);
}

void devilHorns(QPainter &p, double w, double h)
{
    for (int s : {-1, 1}) {
        p.save();
        // The origin is the middle of the horn's foot, so heights are negative; the tip is at 0.96
        // of the canvas height.
        p.translate(w / 2 + s * 0.3 * w, h);
        p.scale(s, 1);
        QPainterPath horn;
        horn.moveTo(-44, 0);
        horn.quadTo(-40, -0.6 * h, 20, -0.96 * h);
        horn.quadTo(4, -0.5 * h, 40, 0);
        horn.closeSubpath();
        glow(p, horn, hex(0xFF2020, 0.5), 8);
        fill(p, horn, grad(QRectF(QPointF(-44, -h), QPointF(46, 0)), {hex(0xFF6B5B), hex(0xD11A1A), hex(0x8E0D0D)}));
        p.strokePath(horn, QPen(hex(0x6E0909), 4));
        p.restore();
    }
}

void halo(QPainter &p, double w, double h)
{
    QPainterPath ring;
    ring.addEllipse(QRectF(24, 22, w - 48, h - 44));
    // Stroked and not passed to glow, which would fill the ellipse and close the hole.
    blurredLayer(p, 12, [&](QPainter &lp) { lp.strokePath(ring, QPen(hex(0xFFE27A), 22)); });
    // A wide gold line with a narrow pale one on the same path makes the ring look like a lit
    // tube.
    stroke(p, ring, hex(0xFFD23D), 14);
    stroke(p, ring, hex(0xFFF6C8), 5);
}

void flowerCrown(QPainter &p, double w, double h)
{
    QPainterPath vine;
    vine.moveTo(0.03 * w, 0.76 * h);
    vine.quadTo(0.5 * w, -0.24 * h, 0.97 * w, 0.76 * h);
    stroke(p, vine, hex(0x4C8A3A), 8);
    // One colour for each of the seven flowers, so the loop's range and this list have to change
    // together.
    const unsigned colours[] = {0xFF8FB8, 0xFFFFFF, 0xFFD34D, 0xFF8FB8, 0xC9A0FF, 0xFFFFFF, 0xFF8FB8};
    for (int i = 0; i <= 6; ++i) {
        const double t = i / 6.0;
        // The flowers follow the vine's arch: the outer ones sit at 0.74 of the height, the middle
        // one at 0.74 - 0.5 = 0.24.
        const QPointF c((0.06 + 0.88 * t) * w, (0.74 - 4 * t * (1 - t) * 0.5) * h);
        // The middle flower is the largest; its index is odd, so it has to be tested before the
        // odd and even sizes.
        const double d = i == 3 ? 46 : (i % 2 ? 35 : 40);
        for (double r : {-0.9, 0.9}) {
            p.save();
            p.translate(c);
            // The pair of leaves turns with the arch, by -0.4 radians at the left end up to 0.4 at
            // the right.
            p.rotate(qRadiansToDegrees(r + (t - 0.5) * 0.8));
            fill(p, oval({0, 0.9 * d}, 0.55 * d, 1.1 * d), hex(0x5FA34A));
            p.restore();
        }
        const QColor col = hex(colours[i]);
        for (int k = 0; k < 5; ++k) {
            // Five petals 72 degrees apart. Adding i turns each flower one radian further than the
            // one before, so they do not all stand alike.
            const double a = 2 * M_PI * k / 5 + i;
            const QPainterPath petalPath = circle(c + 0.55 * d * QPointF(std::cos(a), std::sin(a)), 0.5 * d);
            fill(p, petalPath, col);
            p.strokePath(petalPath, QPen(mix(col, Qt::black, 0.15), 2));
        }
        const QRectF heartBox(c.x() - 0.32 * d, c.y() - 0.32 * d, 0.64 * d, 0.64 * d);
        fill(p, circle(c, 0.32 * d), radial(heartBox, {hex(0xFFF3B0), hex(0xF0A800)}));
    }
}

void bow(QPainter &p, double w, double h)
{
    const QRectF canvas(0, 0, w, h);
    for (int s : {-1, 1}) {
        p.save();
        p.translate(0.5 * w, 0.45 * h);
        p.scale(s, 1);
        QPainterPath loop;
        loop.moveTo(0, 0);
        loop.cubicTo(0.12 * w, -0.55 * h, 0.5 * w, -0.45 * h, 0.46 * w, 0.02 * h);
        loop.cubicTo(0.44 * w, 0.4 * h, 0.14 * w, 0.3 * h, 0, 0);
        loop.closeSubpath();
        QPainterPath tail;
        tail.moveTo(4, 8);
        tail.lineTo(0.2 * w, 0.52 * h);
        tail.lineTo(0.1 * w, 0.46 * h);
        tail.lineTo(0.04 * w, 0.55 * h);
        tail.closeSubpath();
        // The ribbon's gradient is laid over the canvas in these coordinates.
        fill(p, tail, grad(canvas, {hex(0xFF9EC8), hex(0xFF4F97), hex(0xE0287A)}));
        stroke(p, tail, hex(0xB81862), 4);
        fill(p, loop, grad(canvas, {hex(0xFF9EC8), hex(0xFF4F97), hex(0xE0287A)}));
        stroke(p, loop, hex(0xB81862), 4);
        QPainterPath highlight;
        highlight.moveTo(0.08 * w, -0.08 * h);
        highlight.quadTo(0.25 * w, -0.3 * h, 0.38 * w, -0.12 * h);
        stroke(p, highlight, hex(0xFFFFFF, 0.55), 6);
        p.restore();
    }
    // The knot has the same centre as the origin of both loops, and it comes last to hide where
    // loops and tails meet.
    const QRectF knotRect(0.5 * w - 0.08 * w, 0.45 * h - 0.18 * h, 0.16 * w, 0.36 * h);
    const QPainterPath knot = rrect(knotRect, 14);
    fill(p, knot, grad(knotRect, {hex(0xFF7AB4), hex(0xD01F6E)}));
    stroke(p, knot, hex(0xB81862), 4);
}

void clownNose(QPainter &p, double w, double h)
{
    const QPointF c(w / 2, h / 2);
    glow(p, circle(c, 54), hex(0xFF2020, 0.4), 6);
    fill(p, circle(c, 52),
         radial(QRectF(c.x() - 52, c.y() - 52, 104, 104), {hex(0xFF8A8A), hex(0xE81515), hex(0x9E0A0A)}, {-0.35, -0.4},
                0.9));
    shine(p, c + QPointF(-16, -18), 30, 18, 0.7);
}

struct Sprite {
    // Both the size of the PNG and the coordinate space of draw. Many drawings use fixed pixel
    // offsets, so a new size alone would shift or crop them.
    QSize size;
    Draw draw;
};

// The order here is the order ids() returns. The list is built on first use and never changes, so
// pointers into it stay valid.
const QList<std::pair<QString, Sprite>> &catalogue()
{
    static const QList<std::pair<QString, Sprite>> list = {
        {"heart", {{128, 128}, heart}},
        {"sparkle", {{128, 128}, sparkle}},
        {"star", {{128, 128}, star}},
        {"butterfly", {{160, 128}, butterfly}},
        {"petal", {{96, 96}, petal}},
        {"crown", {{256, 192}, crown}},
        {"sunglasses", {{512, 192}, sunglasses}},
        {"heartGlasses", {{512, 200}, heartGlasses}},
        {"catEars", {{512, 200}, catEars}},
        {"catNose", {{320, 160}, catNose}},
        {"bunnyEars", {{512, 300}, bunnyEars}},
        {"bunnyNose", {{96, 80}, bunnyNose}},
        {"dogEarL", {{180, 256}, [](QPainter &p, double w, double h) { dogEar(p, w, h, false); }}},
        {"dogEarR", {{180, 256}, [](QPainter &p, double w, double h) { dogEar(p, w, h, true); }}},
        {"dogNose", {{160, 120}, dogNose}},
        {"devilHorns", {{512, 170}, devilHorns}},
        {"halo", {{384, 120}, halo}},
        {"flowerCrown", {{512, 200}, flowerCrown}},
        {"bow", {{256, 160}, bow}},
        {"clownNose", {{128, 128}, clownNose}},
    };
    return list;
}

const Sprite *spriteOf(const QString &id)
{
    // The loop has to bind by reference: the returned address points into the catalogue, and that
    // of a copy would not outlive the loop.
    for (const auto &[name, sprite] : catalogue())
        if (name == id)
            return &sprite;
    return nullptr;
}

// Entries are never removed; it holds at most one per catalogue id.
QHash<QString, QByteArray> &cache()
{
    static QHash<QString, QByteArray> map;
    return map;
}

int s_renders = 0;

} // namespace

namespace StickerArt {

const QStringList &ids()
{
    static const QStringList list = [] {
        QStringList out;
        for (const auto &[name, sprite] : catalogue())
            out << name;
        return out;
    }();
    return list;
}

// An unknown id gives an invalid size.
QSize canvas(const QString &id)
{
    const Sprite *s = spriteOf(id);
    return s ? s->size : QSize();
}

// Nothing is returned for an unknown id or a failed encoding, and neither is remembered, so a
// later call tries again.
std::optional<QByteArray> png(const QString &id)
{
    const auto hit = cache().constFind(id);
    if (hit != cache().constEnd())
        return *hit;
    const Sprite *s = spriteOf(id);
    if (!s)
        return std::nullopt;
    // Counts renderings, not requests: an answer from the cache leaves it unchanged.
    ++s_renders;
    QImage image(s->size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter has to finish before the image is encoded, hence the inner block.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        s->draw(p, s->size.width(), s->size.height());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || bytes.isEmpty())
        return std::nullopt;
    cache().insert(id, bytes);
    return bytes;
}

// Fits the canvas into the box without distortion and centres it. The 512 x 192 glasses in a 64 x
// 64 box get k 0.125, measure 64 x 24 and start 20 from the top. An unknown id paints nothing.
void paint(QPainter &p, const QString &id, const QRectF &box)
{
    const Sprite *s = spriteOf(id);
    if (!s)
        return;
    const double sw = s->size.width(), sh = s->size.height();
    const double k = std::min(box.width() / sw, box.height() / sh);
    const double dx = box.left() + (box.width() - sw * k) / 2, dy = box.top() + (box.height() - sh * k) / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (id == QLatin1String("sunglasses")) {
        // A soft white halo so the dark glasses show on the dark panel.
        blurredLayer(p, 2, [&](QPainter &lp) {
            lp.translate(dx, dy);
            lp.scale(k, k);
            s->draw(lp, sw, sh);
            // The fill has to cover the whole layer, so it works in device pixels. SourceIn keeps
            // the drawing's opacity as a mask and replaces its colours with white.
            lp.resetTransform();
            lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            lp.fillRect(QRect(QPoint(0, 0), lp.device() ? QSize(lp.device()->width(), lp.device()->height()) : QSize()),
                        hex(0xFFFFFF, 0.9));
        });
    }
    // Shift first, then scale, so that dx and dy count in the box's units and not in canvas
    // pixels.
    p.translate(dx, dy);
    p.scale(k, k);
    s->draw(p, sw, sh);
    p.restore();
}

int renders()
{
    return s_renders;
}

} // namespace StickerArt

StickerArtIcon::StickerArtIcon(const QString &img, int size, QWidget *parent) : QWidget(parent), m_img(img)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so the icon can lie on a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Drawn anew at the widget's size, so it stays sharp at any size and does not touch the PNG cache.
void StickerArtIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    StickerArt::paint(p, m_img, QRectF(rect()));
}

} // namespace tamvo::app

// Paints the makeup atlas "assets/fx/makeup.png": 2 × 2 tiles, each holding
// three masks (red, green, blue) drawn in the texture space of the canonical
// face model, so the renderer can look them up through the face mesh.
//   tile 0 (top left):     lipstick, blush, strawberry flush
//   tile 1 (top right):    eyeshadow, eyeliner (strands and wing), lashes
//   tile 2 (bottom left):  brow wide field, straight brow, arched brow
//   tile 3 (bottom right): contour, highlighter, freckles
// Feature places come from the canonical model's texture coordinates.
//
// Build and run from the repository root:
//   g++ -std=c++20 -O2 -fPIC tools/fx-makeup-atlas/make_atlas.cpp host/tamvo_fx/render/FxMeshCanon.cpp \
//     -Ihost/tamvo_fx/render $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_atlas
//   /tmp/make_atlas app/assets/fx
// It writes makeup.png and makeup.png.inc (the same bytes as a C list, which
// the app embeds).
#include "FxMeshCanon.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <vector>

namespace {

constexpr int kTile = 256;

QPointF uv(int i)
{
    return {fx::canon::kUv[size_t(2 * i)] * kTile, fx::canon::kUv[size_t(2 * i + 1)] * kTile};
}

QPolygonF ring(std::initializer_list<int> ids)
{
    QPolygonF p;
    for (int i : ids)
        p << uv(i);
    return p;
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

// One mask: white on black, softened.
struct Mask {
    QImage img{kTile, kTile, QImage::Format_RGB32};
    Mask() { img.fill(Qt::black); }
    QPainter *begin()
    {
        auto *p = new QPainter(&img);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::white);
        return p;
    }
    void blur(double sigma)
    {
        const int r = int(std::ceil(sigma * 3));
        std::vector<double> k(size_t(2 * r + 1));
        double sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += k[size_t(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
        for (double &x : k)
            x /= sum;
        std::vector<double> a(size_t(kTile * kTile)), b(a.size());
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
                a[size_t(y * kTile + x)] = qRed(img.pixel(x, y));
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                double s = 0;
                for (int i = -r; i <= r; ++i)
                    s += k[size_t(i + r)] * a[size_t(y * kTile + std::clamp(x + i, 0, kTile - 1))];
                b[size_t(y * kTile + x)] = s;
            }
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                double s = 0;
                for (int i = -r; i <= r; ++i)
                    s += k[size_t(i + r)] * b[size_t(std::clamp(y + i, 0, kTile - 1) * kTile + x)];
                const int v = int(std::lround(std::clamp(s, 0.0, 255.0)));
                img.setPixel(x, y, qRgb(v, v, v));
            }
    }
    int at(int x, int y) const { return qRed(img.pixel(x, y)); }
};

void blob(QPainter *p, QPointF c, double rx, double ry, double level = 1.0)
{
    p->setBrush(QColor::fromRgbF(float(level), float(level), float(level)));
    p->drawEllipse(c, rx, ry);
    p->setBrush(Qt::white);
}

// Eye outlines (upper lid from outer to inner corner, then lower lid back).
const std::initializer_list<int> kEyeUpperL = {33, 246, 161, 160, 159, 158, 157, 173, 133};
const std::initializer_list<int> kEyeLowerL = {133, 155, 154, 153, 145, 144, 163, 7, 33};
const std::initializer_list<int> kEyeUpperR = {263, 466, 388, 387, 386, 385, 384, 398, 362};
const std::initializer_list<int> kEyeLowerR = {362, 382, 381, 380, 374, 373, 390, 249, 263};
// Brows, outer to inner: the upper edge and the lower edge.
const std::initializer_list<int> kBrowUpL = {70, 63, 105, 66, 107};
const std::initializer_list<int> kBrowLowL = {46, 53, 52, 65, 55};
const std::initializer_list<int> kBrowUpR = {300, 293, 334, 296, 336};
const std::initializer_list<int> kBrowLowR = {276, 283, 282, 295, 285};

void lipstick(Mask &m)
{
    QPainter *p = m.begin();
    QPainterPath lips;
    lips.setFillRule(Qt::OddEvenFill);
    lips.addPolygon(ring({61, 185, 40, 39, 37, 0, 267, 269, 270, 409, 291, 375, 321, 405, 314, 17, 84, 181, 91, 146}));
    lips.closeSubpath();
    lips.addPolygon(ring({78, 191, 80, 81, 82, 13, 312, 311, 310, 415, 308, 324, 318, 402, 317, 14, 87, 178, 88, 95}));
    lips.closeSubpath();
    p->drawPath(lips);
    delete p;
    m.blur(1.2);
}

void blush(Mask &m)
{
    QPainter *p = m.begin();
    for (const auto &[cheek, out] : {std::pair{50, 123}, std::pair{280, 352}}) {
        const QPointF c = lerp(uv(cheek), uv(out), 0.35);
        blob(p, c, 0.075 * kTile, 0.055 * kTile);
    }
    delete p;
    m.blur(0.03 * kTile);
}

void flush(Mask &m)
{
    QPainter *p = m.begin();
    for (int cheek : {50, 280})
        blob(p, uv(cheek), 0.08 * kTile, 0.05 * kTile, 0.9);
    // Across the nose between the cheeks.
    QPainterPath band;
    band.moveTo(uv(50));
    band.quadTo(uv(195), uv(280));
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor::fromRgbF(0.75f, 0.75f, 0.75f), 0.05 * kTile, Qt::SolidLine, Qt::RoundCap));
    p->drawPath(band);
    delete p;
    m.blur(0.025 * kTile);
}

void eyeshadow(Mask &m)
{
    QPainter *p = m.begin();
    for (const auto &[upper, browLow] : {std::pair{kEyeUpperL, kBrowLowL}, std::pair{kEyeUpperR, kBrowLowR}}) {
        QPolygonF lid = ring(upper);
        QPolygonF top;
        const QPolygonF brow = ring(browLow);
        // Up to a little over halfway to the brow, outer corner first.
        for (int i = brow.size() - 1; i >= 0; --i)
            top << lerp(lid[std::min<int>(lid.size() - 1, int(std::lround(double(i) / (brow.size() - 1) * (lid.size() - 1))))],
                        brow[i], 0.6);
        QPolygonF area = lid;
        for (int i = top.size() - 1; i >= 0; --i)
            area << top[i];
        std::reverse(area.begin() + lid.size(), area.end());
        p->drawPolygon(area);
    }
    delete p;
    m.blur(0.012 * kTile);
}

void liner(Mask &m)
{
    QPainter *p = m.begin();
    p->setBrush(Qt::NoBrush);
    for (const auto &[upper, sign] : {std::pair{kEyeUpperL, -1.0}, std::pair{kEyeUpperR, 1.0}}) {
        const QPolygonF lid = ring(upper);
        QPainterPath line;
        line.moveTo(lid.first());
        for (int i = 1; i < lid.size(); ++i)
            line.lineTo(lid[i]);
        p->setPen(QPen(Qt::white, 0.008 * kTile, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(line);
        // The wing: out and up from the outer corner.
        const QPointF outer = lid.first();
        QPainterPath wing;
        wing.moveTo(outer);
        wing.lineTo(outer + QPointF(sign * 0.035 * kTile, -0.018 * kTile));
        p->setPen(QPen(Qt::white, 0.006 * kTile, Qt::SolidLine, Qt::RoundCap));
        p->drawPath(wing);
    }
    delete p;
    m.blur(0.6);
}

void lashes(Mask &m)
{
    QPainter *p = m.begin();
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(Qt::white, 0.004 * kTile, Qt::SolidLine, Qt::RoundCap));
    for (const auto &[upper, sign] : {std::pair{kEyeUpperL, -1.0}, std::pair{kEyeUpperR, 1.0}}) {
        const QPolygonF lid = ring(upper);
        for (int i = 0; i + 1 < lid.size(); ++i) {
            for (double t : {0.0, 0.33, 0.66}) {
                const QPointF base = lerp(lid[i], lid[i + 1], t);
                // Longer and more slanted towards the outer corner.
                const double outerness = 1.0 - (i + t) / (lid.size() - 1);
                const double len = (0.012 + 0.012 * outerness) * kTile;
                p->drawLine(base, base + QPointF(sign * len * (0.2 + 0.6 * outerness), -len));
            }
        }
    }
    delete p;
    m.blur(0.5);
}

void browField(Mask &m, int style)
{
    QPainter *p = m.begin();
    for (const auto &[up, low] : {std::pair{kBrowUpL, kBrowLowL}, std::pair{kBrowUpR, kBrowLowR}}) {
        const QPolygonF top = ring(up), bottom = ring(low);
        if (style == 0) {
            QPolygonF field = top;
            for (int i = bottom.size() - 1; i >= 0; --i)
                field << bottom[i];
            p->drawPolygon(field);
            continue;
        }
        // A band from the inner end to the outer end: straight, or arched
        // with its peak two thirds of the way out.
        const QPointF inner = (top.last() + bottom.last()) / 2, outer = (top.first() + bottom.first()) / 2;
        const double thick = QLineF(top[2], bottom[2]).length();
        QPainterPath band;
        band.moveTo(inner);
        if (style == 1)
            band.lineTo(outer);
        else
            band.quadTo(lerp(inner, outer, 0.62) + QPointF(0, -0.9 * thick), outer);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(Qt::white, thick, Qt::SolidLine, Qt::RoundCap));
        p->drawPath(band);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::white);
    }
    delete p;
    m.blur(style == 0 ? 0.01 * kTile : 0.006 * kTile);
}

void contour(Mask &m)
{
    QPainter *p = m.begin();
    p->setBrush(Qt::NoBrush);
    // Under the cheekbones, from the ear towards the mouth corner, and the
    // sides of the jaw.
    for (const auto &[ear, towards, jaw] : {std::tuple{234, 205, 172}, std::tuple{454, 425, 397}}) {
        p->setPen(QPen(Qt::white, 0.05 * kTile, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(uv(ear), lerp(uv(ear), uv(towards), 0.75));
        p->setPen(QPen(QColor::fromRgbF(0.7f, 0.7f, 0.7f), 0.04 * kTile, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(uv(ear), uv(jaw));
    }
    delete p;
    m.blur(0.025 * kTile);
}

void highlighter(Mask &m)
{
    QPainter *p = m.begin();
    for (const auto &[cheekbone, out] : {std::pair{117, 227}, std::pair{346, 447}})
        blob(p, lerp(uv(cheekbone), uv(out), 0.3), 0.06 * kTile, 0.025 * kTile);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor::fromRgbF(0.85f, 0.85f, 0.85f), 0.018 * kTile, Qt::SolidLine, Qt::RoundCap));
    p->drawLine(uv(6), uv(195)); // the nose bridge
    p->setPen(Qt::NoPen);
    blob(p, uv(0) + QPointF(0, -0.012 * kTile), 0.015 * kTile, 0.007 * kTile, 0.8); // cupid's bow
    blob(p, uv(152) + QPointF(0, -0.03 * kTile), 0.025 * kTile, 0.015 * kTile, 0.6); // chin
    delete p;
    m.blur(0.012 * kTile);
}

void freckles(Mask &m)
{
    QPainter *p = m.begin();
    QRandomGenerator rng(20240611);
    // Scattered over the nose and the upper cheeks, denser in the middle.
    const QPointF centres[] = {uv(195), uv(50), uv(280)};
    const double spreads[] = {0.045, 0.06, 0.06};
    for (int area = 0; area < 3; ++area) {
        for (int i = 0; i < 45; ++i) {
            const double a = rng.generateDouble() * 2 * M_PI;
            const double r = std::sqrt(rng.generateDouble()) * spreads[area] * kTile;
            const QPointF at = centres[area] + QPointF(std::cos(a) * r, std::sin(a) * r * 0.7);
            const double size = (0.0025 + 0.003 * rng.generateDouble()) * kTile;
            blob(p, at, size, size, 0.6 + 0.4 * rng.generateDouble());
        }
    }
    delete p;
    m.blur(0.6);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    Mask masks[4][3];
    lipstick(masks[0][0]);
    blush(masks[0][1]);
    flush(masks[0][2]);
    eyeshadow(masks[1][0]);
    liner(masks[1][1]);
    lashes(masks[1][2]);
    browField(masks[2][0], 0);
    browField(masks[2][1], 1);
    browField(masks[2][2], 2);
    contour(masks[3][0]);
    highlighter(masks[3][1]);
    freckles(masks[3][2]);

    QImage atlas(2 * kTile, 2 * kTile, QImage::Format_RGB32);
    for (int tile = 0; tile < 4; ++tile) {
        const int ox = (tile % 2) * kTile, oy = (tile / 2) * kTile;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
                atlas.setPixel(ox + x, oy + y,
                               qRgb(masks[tile][0].at(x, y), masks[tile][1].at(x, y), masks[tile][2].at(x, y)));
    }
    const QString png = outDir + QStringLiteral("/makeup.png");
    if (!atlas.save(png, "PNG", 0))
        return 1;
    QFile in(png);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    QFile inc(png + QStringLiteral(".inc"));
    if (!inc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    inc.write("// The makeup atlas (makeup.png) as bytes; made by tools/fx-makeup-atlas.\n");
    for (int i = 0; i < bytes.size(); ++i) {
        inc.write(QByteArray::number(uchar(bytes[i])));
        inc.write((i + 1) % 24 == 0 ? ",\n" : ",");
    }
    inc.write("\n");
    return 0;
}

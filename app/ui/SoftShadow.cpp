/*
 * Makes soft shadows by drawing a shape or text into an image, blurring its alpha and tinting the
 * result. Both image functions pass a drawing callback to blurredInk(), which handles margins,
 * device pixels and the blur. paintText() builds on the text version and keeps its black images in
 * a per-thread cache, applying the strength at draw time.
 */
#include "ui/SoftShadow.h"

#include <QCache>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace tamvo::app::SoftShadow {

namespace {
// KiB of text shadows kept per thread.
constexpr int kCacheKiB = 4096;

// The origin is the image's top left relative to the text baseline, in logical pixels.
struct Shadow {
    QImage image;
    QPointF origin;
};

// Being per thread, the cache needs no lock. It owns its entries and may delete them on an insert,
// so a pointer from it must not be kept across one.
QCache<QString, Shadow> &textShadows()
{
    thread_local QCache<QString, Shadow> cache(kCacheKiB);
    return cache;
}

// One box pass of radius r along n values `step` apart; outside counts as 0.
void boxLine(const uchar *in, uchar *out, int n, int step, int r)
{
    // A running sum replaces adding up the window for each value. With r = 1, the values 0, 255, 0
    // become 85, 85, 85. Input and output must be different buffers, because values already passed
    // are read again when they leave the window.
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = 0; i < std::min(r, n); ++i)
        sum += in[i * step];
    for (int i = 0; i < n; ++i) {
        if (i + r < n)
            sum += in[(i + r) * step];
        out[i * step] = uchar((sum + width / 2) / width);
        if (i - r >= 0)
            sum -= in[(i - r) * step];
    }
}

// A gaussian blur of w × h values as three box passes each way.
void blur(std::vector<uchar> &a, int w, int h, qreal sigma)
{
    if (sigma <= 0)
        return;
    // Picks odd box widths whose three passes together come close to the wanted sigma. For sigma 2
    // the ideal is about 4.1, so lower becomes 3 and m becomes 2: the passes are 3, 3 and 5 wide.
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int m = int(std::lround((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4)));
    std::vector<uchar> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < m ? lower : lower + 2) - 1) / 2;
        // Rows go into tmp and columns come back, so each pass leaves its result in a.
        for (int y = 0; y < h; ++y)
            boxLine(a.data() + size_t(y) * w, tmp.data() + size_t(y) * w, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(tmp.data() + x, a.data() + x, h, w, r);
    }
}
} // namespace

namespace {
// `ink` drawn in black over `box` (in logical pixels), its alpha blurred and
// tinted with `color`.
template <typename Ink>
QImage blurredInk(const QRectF &shapeBox, qreal blurRadius, const QColor &color, qreal dpr, QPointF *origin, Ink ink)
{
    const qreal sigma = blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
    // Room for the blur to fade out before the image edge. A radius of 10 gives sigma 6.27 and a
    // margin of 20; without blur, 1 pixel remains for antialiasing.
    const qreal margin = std::ceil(3 * sigma) + 1;
    const QRectF box = shapeBox.adjusted(-margin, -margin, margin, margin);
    if (origin)
        *origin = box.topLeft();
    const QSize size = (box.size() * dpr).toSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-box.topLeft());
        ink(p);
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<uchar> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Just the alpha is taken, so the ink's own colours, as in emoji, do not reach the shadow.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = uchar(qAlpha(line[x]));
    }
    // The blur works on device pixels, so sigma grows with the pixel ratio.
    blur(alpha, w, h, sigma * dpr);
    const QRgb tint = color.rgba();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint),
                                         alpha[size_t(y) * w + x] * qAlpha(tint) / 255));
    }
    // Set after painting: set earlier, it would make the painter scale a second time on top of
    // p.scale().
    image.setDevicePixelRatio(dpr);
    return image;
}
} // namespace

QImage of(const QPainterPath &shape, qreal blurRadius, const QColor &color, qreal dpr, QPointF *origin)
{
    return blurredInk(shape.boundingRect(), blurRadius, color, dpr, origin,
                      [&shape](QPainter &p) { p.fillPath(shape, Qt::black); });
}

QImage ofText(const QString &text, const QFont &font, qreal blurRadius, const QColor &color, qreal dpr, QPointF *origin)
{
    // Drawn as the text is, not as outlines: colour emoji have none, and
    // asking the font for them spoils its cached bitmaps for later text.
    const QFontMetricsF fm(font);
    // The union covers glyphs that reach beyond their advance, such as slanted ones, as well as
    // the full line height.
    const QRectF box = fm.boundingRect(text).united(
        QRectF(0, -fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent()));
    return blurredInk(box, blurRadius, color, dpr, origin, [&](QPainter &p) {
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(0, 0), text);
    });
}

void paintText(QPainter &p, const QPointF &baseline, const QString &text, const QFont &font, qreal alpha, qreal blur)
{
    if (text.isEmpty() || alpha <= 0)
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The 0x1F separators keep neighbouring fields from running together. Alpha is left out
    // because it is applied when drawing, so a fading text reuses one image.
    const QString key = text + QChar(0x1F) + font.key() + QChar(0x1F) + QString::number(blur) + QChar(0x1F) +
                        QString::number(dpr);
    Shadow *shadow = textShadows().object(key);
    if (!shadow) {
        auto made = std::make_unique<Shadow>();
        made->image = ofText(text, font, blur, Qt::black, dpr, &made->origin);
        // Cost is counted in KiB, with at least 1 so that tiny images count too.
        const int cost = std::max(1, int(made->image.sizeInBytes() / 1024));
        shadow = made.get();
        // On failure QCache has already deleted the object, so shadow must not be touched.
        if (!textShadows().insert(key, made.release(), cost))
            return; // larger than the whole cache
    }
    p.save();
    p.setOpacity(p.opacity() * alpha);
    p.drawImage(baseline + shadow->origin, shadow->image);
    p.restore();
}

} // namespace tamvo::app::SoftShadow

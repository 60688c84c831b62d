/*
 * Turns pictures into raw camera frames and back, and supplies fixed vision answers, so that
 * rendering can be checked without a camera or a detector. A picture goes through fromImage, which
 * sizes the buffers with make and fills them in the wanted layout; toImage reads the same layout
 * back into RGB. The results can then be judged with meanColour over an area, or with maxDiff
 * where single pixels matter. Both conversions share one set of BT.601 formulas, so a change to
 * one side needs the matching change on the other. The two vision classes ignore the picture they
 * are given and answer only the request for a mask.
 */
#pragma once

#include "FxFrame.h"
#include "FxVision.h"

#include <atomic>
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// A frame that owns its planes, built from an RGB picture in any layout the
// renderer reads, and turned back into a picture for checks.
struct OwnedFrame {
    std::vector<uint8_t> data[3];
    // Its plane pointers lead into data, so they hold only while those vectors keep their storage:
    // resizing one afterwards leaves its pointer dangling.
    FxFrame frame;

    // Gives a zero-filled frame with strides and planes set for the layout. Planes the layout does
    // not use stay empty and get a null pointer.
    static OwnedFrame make(FxFormat format, int w, int h)
    {
        OwnedFrame o;
        o.frame.format = format;
        o.frame.width = w;
        o.frame.height = h;
        // Rounded up, so that an odd last column or row still has a chroma sample: a width of 5
        // gives 3 samples, where plain halving would give 2 and leave the last pixel without one.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        auto plane = [&](int i, int stride, int rows) {
            o.data[i].assign(size_t(stride) * size_t(rows), 0);
            o.frame.strides[i] = stride;
        };
        switch (format) {
        case FxFormat::I420:
        case FxFormat::YV12:
            plane(0, w + 8, h); // padded rows, as cameras give them
            plane(1, cw + 4, ch);
            plane(2, cw + 4, ch);
            break;
        case FxFormat::NV12:
        case FxFormat::NV21:
            plane(0, w, h);
            plane(1, 2 * cw, ch);
            break;
        case FxFormat::YUY2:
        case FxFormat::UYVY:
            // Two pixels share four bytes, so an odd width is padded to a whole pair: 5 pixels
            // take 12 bytes a row.
            plane(0, 4 * cw, h);
            break;
        default:
            plane(0, 4 * w, h);
            break;
        }
        // Done after every plane has its final size, since assign may move a vector's storage.
        for (int i = 0; i < 3; ++i)
            o.frame.planes[i] = o.data[i].empty() ? nullptr : o.data[i].data();
        return o;
    }
    OwnedFrame() = default;
    OwnedFrame(const OwnedFrame &other) { *this = other; }
    // Copying the frame alone would leave its pointers in the other object's buffers, so they are
    // set again to this object's own. The copy constructor goes through here too, and as declaring
    // it rules out an implicit move, moving an OwnedFrame also copies.
    OwnedFrame &operator=(const OwnedFrame &other)
    {
        frame = other.frame;
        for (int i = 0; i < 3; ++i) {
            data[i] = other.data[i];
            frame.planes[i] = data[i].empty() ? nullptr : data[i].data();
        }
        return *this;
    }
    // Compares whole buffers, row padding included, so a stray write past the visible width counts
    // as a difference. Format, size and strides are not compared.
    bool operator==(const OwnedFrame &o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2];
    }

    // Rounds first, then limits to 0..255, because casting an out-of-range value straight to a
    // byte would wrap: 256 would become 0.
    static uint8_t clip(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

    // BT.601, video range for YUV layouts.
    static OwnedFrame fromImage(const QImage &src, FxFormat format)
    {
        const QImage img = src.convertToFormat(QImage::Format_RGB32);
        const int w = img.width(), h = img.height();
        OwnedFrame o = make(format, w, h);
        FxFrame &f = o.frame;
        // Coordinates past the right or bottom edge repeat the last pixel, which lets the chroma
        // code below read whole pairs and blocks at odd sizes.
        auto rgb = [&](int x, int y) {
            const QRgb p = img.pixel(std::min(x, w - 1), std::min(y, h - 1));
            return std::array<float, 3>{float(qRed(p)), float(qGreen(p)), float(qBlue(p))};
        };
        // Luma lands in 16..235: black gives 16 and white 16 + 219 = 235. The chroma formulas
        // centre on 128 and reach 112 to either side, so pure blue has U = 240.
        auto Y = [](std::array<float, 3> c) { return 16 + (0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]) * 219 / 255; };
        auto U = [](std::array<float, 3> c) { return 128 + (-0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2]) * 224 / 255; };
        auto V = [](std::array<float, 3> c) { return 128 + (0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2]) * 224 / 255; };
        auto avg = [&](int x, int y) {
            std::array<float, 3> s{};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const auto c = rgb(x + dx, y + dy);
                    for (int k = 0; k < 3; ++k)
                        s[size_t(k)] += c[size_t(k)] / 4;
                }
            return s;
        };
        if (fx::isPacked32(format)) {
            // These two formats keep blue in the first byte and red in the third; the other packed
            // ones start with red.
            const bool swap = format == FxFormat::BGRx || format == FxFormat::BGRA;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const auto c = rgb(x, y);
                    uint8_t *d = f.planes[0] + y * f.strides[0] + 4 * x;
                    d[0] = clip(c[swap ? 2 : 0]);
                    d[1] = clip(c[1]);
                    d[2] = clip(c[swap ? 0 : 2]);
                    d[3] = 255;
                }
            return o;
        }
        f.videoRange = true;
        if (format == FxFormat::YUY2 || format == FxFormat::UYVY) {
            const bool yFirst = format == FxFormat::YUY2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; x += 2) {
                    // x moves in steps of two, so 2 * x is the start of a four-byte pair: x = 2
                    // begins at byte 4. Both pixels keep their own luma and share the chroma of
                    // their mean colour.
                    uint8_t *d = f.planes[0] + y * f.strides[0] + 2 * x;
                    const auto a = rgb(x, y), b = rgb(x + 1, y);
                    std::array<float, 3> m{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
                    d[yFirst ? 0 : 1] = clip(Y(a));
                    d[yFirst ? 2 : 3] = clip(Y(b));
                    d[yFirst ? 1 : 0] = clip(U(m));
                    d[yFirst ? 3 : 2] = clip(V(m));
                }
            return o;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f.planes[0][y * f.strides[0] + x] = clip(Y(rgb(x, y)));
        for (int y = 0; y < (h + 1) / 2; ++y)
            for (int x = 0; x < (w + 1) / 2; ++x) {
                const auto c = avg(2 * x, 2 * y);
                const uint8_t u = clip(U(c)), v = clip(V(c));
                switch (format) {
                case FxFormat::NV12:
                    f.planes[1][y * f.strides[1] + 2 * x] = u;
                    f.planes[1][y * f.strides[1] + 2 * x + 1] = v;
                    break;
                case FxFormat::NV21:
                    f.planes[1][y * f.strides[1] + 2 * x] = v;
                    f.planes[1][y * f.strides[1] + 2 * x + 1] = u;
                    break;
                case FxFormat::I420:
                    f.planes[1][y * f.strides[1] + x] = u;
                    f.planes[2][y * f.strides[2] + x] = v;
                    break;
                default: // YV12
                    f.planes[1][y * f.strides[1] + x] = v;
                    f.planes[2][y * f.strides[2] + x] = u;
                    break;
                }
            }
        return o;
    }

    // Decodes YUV as video range whatever frame.videoRange says. Each pixel takes the chroma
    // sample of its block without interpolation, so colour edges come back blocky and a round trip
    // is close, not exact.
    QImage toImage() const
    {
        const FxFrame &f = frame;
        const int w = f.width, h = f.height;
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float r, g, b;
                if (fx::isPacked32(f.format)) {
                    const uint8_t *s = f.planes[0] + y * f.strides[0] + 4 * x;
                    const bool swap = f.format == FxFormat::BGRx || f.format == FxFormat::BGRA;
                    r = s[swap ? 2 : 0];
                    g = s[1];
                    b = s[swap ? 0 : 2];
                } else {
                    float yy, u, v;
                    if (f.format == FxFormat::YUY2 || f.format == FxFormat::UYVY) {
                        const bool yFirst = f.format == FxFormat::YUY2;
                        // For x = 3 the pair starts at byte 4, and its second luma is at byte 6 in
                        // YUY2 and byte 7 in UYVY.
                        const uint8_t *s = f.planes[0] + y * f.strides[0] + 4 * (x / 2);
                        yy = s[(yFirst ? 0 : 1) + 2 * (x % 2)];
                        u = s[yFirst ? 1 : 0];
                        v = s[yFirst ? 3 : 2];
                    } else {
                        yy = f.planes[0][y * f.strides[0] + x];
                        const int cx = x / 2, cy = y / 2;
                        switch (f.format) {
                        case FxFormat::NV12:
                            u = f.planes[1][cy * f.strides[1] + 2 * cx];
                            v = f.planes[1][cy * f.strides[1] + 2 * cx + 1];
                            break;
                        case FxFormat::NV21:
                            v = f.planes[1][cy * f.strides[1] + 2 * cx];
                            u = f.planes[1][cy * f.strides[1] + 2 * cx + 1];
                            break;
                        case FxFormat::I420:
                            u = f.planes[1][cy * f.strides[1] + cx];
                            v = f.planes[2][cy * f.strides[2] + cx];
                            break;
                        default:
                            v = f.planes[1][cy * f.strides[1] + cx];
                            u = f.planes[2][cy * f.strides[2] + cx];
                            break;
                        }
                    }
                    // Undoes the scaling of fromImage. Pure red is stored as Y 81, U 90, V 240;
                    // here Yf is about 75.7 and Cr 127.5, so red returns as 254, and the slightly
                    // negative green and blue are clipped to 0.
                    const float Yf = (yy - 16) * 255 / 219, Cb = (u - 128) * 255 / 224, Cr = (v - 128) * 255 / 224;
                    r = Yf + 1.402f * Cr;
                    g = Yf - 0.344136f * Cb - 0.714136f * Cr;
                    b = Yf + 1.772f * Cb;
                }
                img.setPixel(x, y, qRgb(clip(r), clip(g), clip(b)));
            }
        return img;
    }
};

// Mean colour over a rectangle.
inline std::array<double, 3> meanColour(const QImage &img, const QRect &r)
{
    std::array<double, 3> s{};
    int n = 0;
    // QRect's right and bottom are the last pixels inside it, hence <=. The rectangle must lie
    // within the picture.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            s[0] += qRed(p);
            s[1] += qGreen(p);
            s[2] += qBlue(p);
            ++n;
        }
    for (double &v : s)
        v /= std::max(n, 1);
    return s;
}

// The largest difference in any single channel, so one wrong pixel shows where a mean would hide
// it. Both pictures must cover the rectangle; an empty one gives 0.
inline double maxDiff(const QImage &a, const QImage &b, const QRect &r)
{
    double m = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            m = std::max({m, double(std::abs(qRed(p) - qRed(q))), double(std::abs(qGreen(p) - qGreen(q))),
                          double(std::abs(qBlue(p) - qBlue(q)))});
        }
    return m;
}

// A vision that answers with a fixed mask (and no faces), and counts the
// analyses asked of it.
class MaskVision : public FxVision {
public:
    // Called anew for each analysis that wants a mask; left unset, the result carries no mask. It
    // is read without a lock, so set it before analyses can run on another thread.
    std::function<QImage()> mask;
    std::atomic<int> calls{0};
    Result perform(const QImage &, bool, bool segmentation) override
    {
        // Counts analyses that ask for no mask as well.
        ++calls;
        Result r;
        if (segmentation && mask)
            r.mask = mask();
        return r;
    }
};

// An image encoded as PNG (sprites and the makeup atlas arrive so).
inline QByteArray pngBytes(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The fixture portrait in a camera frame, 720 x 720 in the middle of 1280 x 720.
inline QImage portraitFrame()
{
    QImage cam(1280, 720, QImage::Format_RGB32);
    cam.fill(QColor(90, 90, 100));
    QPainter p(&cam);
    // 280 is (1280 - 720) / 2, which leaves equal plain strips at both sides.
    p.drawImage(QRect(280, 0, 720, 720),
                QImage(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png")).convertToFormat(QImage::Format_RGB32));
    return cam;
}

// No faces from the detector (a stand-in mesh source gives the face); a
// person mask over the portrait when one is asked for.
class PortraitVision : public FxVision {
public:
    Result perform(const QImage &, bool, bool segmentation) override
    {
        Result r;
        if (segmentation) {
            // The mask has its own size, not the frame's. Stretched over a 1280-wide picture, the
            // ellipse's columns 70 to 186 fall on pixels 350 to 930, inside the portrait's 280 to
            // 1000.
            QImage mask(256, 256, QImage::Format_Grayscale8);
            mask.fill(0);
            QPainter p(&mask);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(70, 10, 116, 250));
            // Ends painting before the image is copied into the result, so the painter no longer
            // holds it.
            p.end();
            r.mask = mask;
        }
        return r;
    }
};

/*
 * Translates between camera pixel layouts and the two the renderer works with: luma plus
 * interleaved Cb/Cr at half size, or 32-bit pixels. On the way in, planesForUpload points at the
 * frame's own memory or converts into scratch buffers, and uprightLuma then samples that result.
 * On the way out, writeYuv or writeRgba puts the rendered picture back into the frame's own
 * layout. The writers do not check the planes, so the frame must already have passed hasPlanes,
 * which planesForUpload calls first.
 */
#include "FxFrame.h"

#include <algorithm>
#include <cstring>

// The match is exact and case-sensitive; a name outside the table gives Unknown.
FxFormat fxFormatFromName(const QString &name)
{
    static const struct {
        const char *name;
        FxFormat format;
    } table[] = {{"I420", FxFormat::I420}, {"YV12", FxFormat::YV12}, {"NV12", FxFormat::NV12},
                 {"NV21", FxFormat::NV21}, {"YUY2", FxFormat::YUY2}, {"UYVY", FxFormat::UYVY},
                 {"RGBx", FxFormat::RGBx}, {"BGRx", FxFormat::BGRx}, {"RGBA", FxFormat::RGBA},
                 {"BGRA", FxFormat::BGRA}};
    for (const auto &e : table)
        if (name == QLatin1String(e.name))
            return e.format;
    return FxFormat::Unknown;
}

namespace fx {

namespace {

int planeCount(FxFormat f)
{
    switch (f) {
    case FxFormat::I420:
    case FxFormat::YV12:
        return 3;
    case FxFormat::NV12:
    case FxFormat::NV21:
        return 2;
    default:
        return 1; // an unknown layout still has its pixels: it fails on reading, counted

    }
}

} // namespace

bool isYuv(FxFormat f)
{
    // Unknown belongs neither here nor in isPacked32, so a frame that is not YUV is not
    // necessarily 32-bit.
    return f == FxFormat::I420 || f == FxFormat::YV12 || f == FxFormat::NV12 || f == FxFormat::NV21
        || f == FxFormat::YUY2 || f == FxFormat::UYVY;
}

bool isPacked32(FxFormat f)
{
    return f == FxFormat::RGBx || f == FxFormat::BGRx || f == FxFormat::RGBA || f == FxFormat::BGRA;
}

// Looks just at the planes the format uses, so leftover pointers in the others do not matter.
// Strides must be positive, which rules out bottom-up images, but they are not compared with the
// width.
bool hasPlanes(const FxFrame &frame)
{
    const int n = planeCount(frame.format);
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (!frame.planes[i] || frame.strides[i] <= 0)
            return false;
    return true;
}

// Works backwards from an upright pixel to the camera pixel it came from: normalise, undo the
// turn, apply the crop, clamp. The frame's geometry is copied into the function, but the planes
// are held by reference and may point into the camera's memory, so both must stay alive. W and H
// must be positive.
std::function<float(int, int)> uprightLuma(const FxFrame &f, const FxUploadPlanes &planes, int W, int H)
{
    const int sw = f.width, sh = f.height;
    const float cx = float(f.cropX), cy = float(f.cropY);
    const float cw = float(f.cropW >= 1 ? f.cropW : sw), ch = float(f.cropH >= 1 ? f.cropH : sh);
    const int rotation = f.rotation;
    const bool video = planes.yuv && f.videoRange;
    return [=, &planes](int x, int y) {
        const float u = (float(x) + 0.5f) / float(W), v = (float(y) + 0.5f) / float(H);
        float tu = u, tv = v;
        // Undoes the clockwise turn. For an uncropped 640 x 480 frame turned by 90, upright pixel
        // (0, 0) of 480 x 640 has u and v near 0, so tu is near 0 and tv near 1: camera column 0,
        // row 479, the bottom-left corner that the turn brings to the top left.
        if (rotation == 90) {
            tu = v;
            tv = 1 - u;
        } else if (rotation == 180) {
            tu = 1 - u;
            tv = 1 - v;
        } else if (rotation == 270) {
            tu = 1 - v;
            tv = u;
        }
        // The clamp keeps the read inside the planes when a crop reaches past the frame's edge.
        const int sx = std::clamp(int(cx + tu * cw), 0, sw - 1), sy = std::clamp(int(cy + tv * ch), 0, sh - 1);
        if (planes.yuv) {
            const float luma = planes.y[size_t(sy) * size_t(planes.yStride) + size_t(sx)];
            // Video range puts black at 16 and white at 235, so 16 gives 0 and 235 gives 1; values
            // beyond them are clamped.
            return video ? std::clamp((luma - 16.f) / 219.f, 0.f, 1.f) : luma / 255.f;
        }
        const uint8_t *p = planes.y + size_t(sy) * size_t(planes.yStride) + 4 * size_t(sx);
        const float r = planes.swapRB ? p[2] : p[0], b = planes.swapRB ? p[0] : p[2];
        return (0.299f * r + 0.587f * float(p[1]) + 0.114f * b) / 255.f;
    };
}

// The pointers in out lead into the frame or into out's own scratch, so both must outlive their
// use, and a copy of out would still point at the first one's buffers. Reusing one out keeps the
// scratch memory between frames. For 32-bit frames uv is not touched and may be stale: check yuv
// before reading it.
bool planesForUpload(const FxFrame &f, FxUploadPlanes &out)
{
    if (!hasPlanes(f))
        return false;
    // Chroma sizes round up, so a 5-pixel side has 3 chroma samples and the last pixel keeps its
    // colour.
    const int w = f.width, h = f.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    out.swapRB = false;
    switch (f.format) {
    case FxFormat::NV12:
        out.yuv = true;
        out.y = f.planes[0];
        out.yStride = f.strides[0];
        out.uv = f.planes[1];
        out.uvStride = f.strides[1];
        return true;
    case FxFormat::NV21:
    case FxFormat::I420:
    case FxFormat::YV12: {
        out.yuv = true;
        out.y = f.planes[0];
        out.yStride = f.strides[0];
        out.uvScratch.resize(size_t(2 * cw * ch));
        uint8_t *d = out.uvScratch.data();
        for (int r = 0; r < ch; ++r) {
            uint8_t *row = d + size_t(r) * size_t(2 * cw);
            if (f.format == FxFormat::NV21) {
                const uint8_t *s = f.planes[1] + size_t(r) * size_t(f.strides[1]);
                for (int x = 0; x < cw; ++x) {
                    row[2 * x] = s[2 * x + 1];
                    row[2 * x + 1] = s[2 * x];
                }
            } else {
                // I420 is Y, U, V; YV12 is Y, V, U.
                const int ui = f.format == FxFormat::I420 ? 1 : 2, vi = 3 - ui;
                const uint8_t *u = f.planes[ui] + size_t(r) * size_t(f.strides[ui]);
                const uint8_t *v = f.planes[vi] + size_t(r) * size_t(f.strides[vi]);
                for (int x = 0; x < cw; ++x) {
                    row[2 * x] = u[x];
                    row[2 * x + 1] = v[x];
                }
            }
        }
        out.uv = d;
        out.uvStride = 2 * cw;
        return true;
    }
    case FxFormat::YUY2:
    case FxFormat::UYVY: {
        // 4:2:2 packed: luma every pixel, chroma per pixel pair; rows are
        // paired for 4:2:0.
        const bool yFirst = f.format == FxFormat::YUY2;
        out.yuv = true;
        out.yScratch.resize(size_t(w) * size_t(h));
        out.uvScratch.resize(size_t(2 * cw * ch));
        for (int r = 0; r < h; ++r) {
            const uint8_t *s = f.planes[0] + size_t(r) * size_t(f.strides[0]);
            uint8_t *y = out.yScratch.data() + size_t(r) * size_t(w);
            for (int x = 0; x < w; ++x)
                y[x] = s[2 * x + (yFirst ? 0 : 1)];
            // Each even row makes one chroma row by averaging with the row below. With an odd
            // height the last row pairs with itself: for h = 5, r = 4 gives min(5, 4) = 4.
            if (r % 2 == 0) {
                const uint8_t *s2 = f.planes[0] + size_t(std::min(r + 1, h - 1)) * size_t(f.strides[0]);
                uint8_t *c = out.uvScratch.data() + size_t(r / 2) * size_t(2 * cw);
                for (int x = 0; x < cw; ++x) {
                    const int base = 4 * x + (yFirst ? 1 : 0);
                    const int bx = std::min(base, 2 * w - 4 + (yFirst ? 1 : 0));
                    // Adding 1 rounds halves up: 100 and 101 give 101.
                    c[2 * x] = uint8_t((s[bx] + s2[bx] + 1) / 2);
                    c[2 * x + 1] = uint8_t((s[bx + 2] + s2[bx + 2] + 1) / 2);
                }
            }
        }
        out.y = out.yScratch.data();
        out.yStride = w;
        out.uv = out.uvScratch.data();
        out.uvStride = 2 * cw;
        return true;
    }
    case FxFormat::RGBx:
    case FxFormat::RGBA:
    case FxFormat::BGRx:
    case FxFormat::BGRA:
        out.yuv = false;
        out.swapRB = f.format == FxFormat::BGRx || f.format == FxFormat::BGRA;
        out.y = f.planes[0];
        out.yStride = f.strides[0];
        return true;
    case FxFormat::Unknown:
        break;
    }
    // Reached by Unknown, which passes hasPlanes when its first plane is present.
    return false;
}

// Planar and semi-planar formats get their luma in the first switch and their chroma in the
// second; packed 4:2:2 gets both in the second. Other formats are left unwritten. Copying goes row
// by row because source and frame strides may differ, and row padding stays as it was.
void writeYuv(FxFrame &f, const uint8_t *luma, int lumaStride, const uint8_t *chroma, int chromaStride)
{
    const int w = f.width, h = f.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (f.format) {
    case FxFormat::I420:
    case FxFormat::YV12:
    case FxFormat::NV12:
    case FxFormat::NV21:
        for (int r = 0; r < h; ++r)
            std::memcpy(f.planes[0] + size_t(r) * size_t(f.strides[0]), luma + size_t(r) * size_t(lumaStride),
                        size_t(w));
        break;
    default:
        break;
    }
    switch (f.format) {
    case FxFormat::NV12:
        for (int r = 0; r < ch; ++r)
            std::memcpy(f.planes[1] + size_t(r) * size_t(f.strides[1]), chroma + size_t(r) * size_t(chromaStride),
                        size_t(2 * cw));
        break;
    case FxFormat::NV21:
        for (int r = 0; r < ch; ++r) {
            uint8_t *d = f.planes[1] + size_t(r) * size_t(f.strides[1]);
            const uint8_t *s = chroma + size_t(r) * size_t(chromaStride);
            for (int x = 0; x < cw; ++x) {
                // The source is Cb, Cr and NV21 stores Cr first, so each pair is swapped,
                // mirroring planesForUpload.
                d[2 * x] = s[2 * x + 1];
                d[2 * x + 1] = s[2 * x];
            }
        }
        break;
    case FxFormat::I420:
    case FxFormat::YV12: {
        const int ui = f.format == FxFormat::I420 ? 1 : 2, vi = 3 - ui;
        for (int r = 0; r < ch; ++r) {
            uint8_t *u = f.planes[ui] + size_t(r) * size_t(f.strides[ui]);
            uint8_t *v = f.planes[vi] + size_t(r) * size_t(f.strides[vi]);
            const uint8_t *s = chroma + size_t(r) * size_t(chromaStride);
            for (int x = 0; x < cw; ++x) {
                u[x] = s[2 * x];
                v[x] = s[2 * x + 1];
            }
        }
        break;
    }
    case FxFormat::YUY2:
    case FxFormat::UYVY: {
        const bool yFirst = f.format == FxFormat::YUY2;
        for (int r = 0; r < h; ++r) {
            uint8_t *d = f.planes[0] + size_t(r) * size_t(f.strides[0]);
            const uint8_t *y = luma + size_t(r) * size_t(lumaStride);
            // Two frame rows share one half-height chroma row: rows 6 and 7 both read chroma row
            // 3.
            const uint8_t *c = chroma + size_t(r / 2) * size_t(chromaStride);
            for (int x = 0; x < w; ++x) {
                d[2 * x + (yFirst ? 0 : 1)] = y[x];
                // An even pixel carries the pair's Cb and the odd one after it the Cr. In YUY2, x
                // = 4 writes c[4] to byte 9 and x = 5 writes c[5] to byte 11.
                d[2 * x + (yFirst ? 1 : 0)] = c[2 * (x / 2) + (x % 2)];
            }
        }
        break;
    }
    default:
        break;
    }
}

// Expects a 32-bit frame and does not check the format. Red and blue trade places for the
// blue-first layouts.
void writeRgba(FxFrame &f, const uint8_t *rgba, int stride)
{
    const bool swap = f.format == FxFormat::BGRx || f.format == FxFormat::BGRA;
    const bool keepX = f.format == FxFormat::RGBx || f.format == FxFormat::BGRx;
    for (int r = 0; r < f.height; ++r) {
        uint8_t *d = f.planes[0] + size_t(r) * size_t(f.strides[0]);
        const uint8_t *s = rgba + size_t(r) * size_t(stride);
        for (int x = 0; x < f.width; ++x) {
            d[4 * x] = s[4 * x + (swap ? 2 : 0)];
            d[4 * x + 1] = s[4 * x + 1];
            d[4 * x + 2] = s[4 * x + (swap ? 0 : 2)];
            // Formats with an alpha channel are made opaque; in the x formats the fourth byte is
            // unused and keeps its value.
            if (!keepX)
                d[4 * x + 3] = 255;
        }
    }
}

} // namespace fx

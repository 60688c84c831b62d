#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Raw pixel layouts a camera branch hands over. Anything else is not read.
enum class FxFormat { Unknown, I420, YV12, NV12, NV21, YUY2, UYVY, RGBx, BGRx, RGBA, BGRA };

// The format for a raw-video format name ("I420", "NV12", "YUY2", "BGRx", ...).
FxFormat fxFormatFromName(const QString &name);

// A camera frame as planes in memory. Crop width or height below 1 means the
// whole frame; rotation turns the image upright (0, 90, 180, 270 clockwise).
// YUV frames are video range unless said otherwise.
struct FxFrame {
    FxFormat format = FxFormat::Unknown;
    int width = 0, height = 0;
    uint8_t *planes[3] = {nullptr, nullptr, nullptr};
    int strides[3] = {0, 0, 0};
    int cropX = 0, cropY = 0, cropW = 0, cropH = 0;
    int rotation = 0;
    bool videoRange = true;
    int64_t timestampNs = -1;
};

namespace fx {

bool isYuv(FxFormat format);
bool isPacked32(FxFormat format);
// Whether the frame's planes are there for its format.
bool hasPlanes(const FxFrame &frame);

// The frame brought to one of the two layouts the upright pass reads: a luma
// plane with interleaved Cb/Cr at half size, or 32-bit pixels. Planes are
// used in place where the layout already fits, else converted into scratch.
struct FxUploadPlanes {
    bool yuv = true;
    bool swapRB = false;                    // 32-bit pixels with blue first
    const uint8_t *y = nullptr;             // luma, or the 32-bit pixels
    int yStride = 0;                        // bytes
    const uint8_t *uv = nullptr;            // Cb, Cr pairs
    int uvStride = 0;                       // bytes
    std::vector<uint8_t> yScratch, uvScratch;
};
bool planesForUpload(const FxFrame &frame, FxUploadPlanes &out);

// The luminance 0..1 at pixel (x, y) of the W x H upright picture, read from
// the camera's planes as prepared for upload (nearest pixel, after the crop
// and turn): what the trackers follow, without reading the upright copy back
// from the device. `planes` must outlive the function.
std::function<float(int, int)> uprightLuma(const FxFrame &frame, const FxUploadPlanes &planes, int W, int H);

// Writes the rendered image into a frame of the same size. luma: rows of
// lumaStride bytes; chroma: rows of Cb, Cr pairs at half size. rgba: rows of
// 4 * width bytes (for 32-bit frames).
void writeYuv(FxFrame &out, const uint8_t *luma, int lumaStride, const uint8_t *chroma, int chromaStride);
void writeRgba(FxFrame &out, const uint8_t *rgba, int stride);

} // namespace fx

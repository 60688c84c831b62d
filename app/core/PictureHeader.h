#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace tamvo::app {

// What a picture's header says, read before any pixel is decoded.
struct PictureHeader {
    QByteArray format; // as the image reader names it: "png", "jpeg", "webp" ...
    QSize size;
};

// The largest picture the app decodes: a header may promise any size, and
// decoding reserves the memory up front.
constexpr qint64 kMaxPicturePixels = 40LL * 1000 * 1000;
constexpr int kMaxPictureSide = 16384;

// The header of bytes that hold a picture the image reader knows, of a sane
// size; nothing otherwise.
std::optional<PictureHeader> readPictureHeader(const QByteArray &bytes);

} // namespace tamvo::app

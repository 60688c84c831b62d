/*
 * Finds a picture's format and size from its bytes without decoding it, and turns down what is
 * unknown, empty or too large.
 */
#include "core/PictureHeader.h"

#include <QBuffer>
#include <QImageReader>

namespace tamvo::app {

std::optional<PictureHeader> readPictureHeader(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes decide, never an address or a file name.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return std::nullopt;
    const QSize size = reader.size();
    // Both limits are needed: 16384 x 16384 passes the side test but has over 268 million pixels,
    // while 8000 x 5000 is exactly at the pixel limit and passes.
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;
    return PictureHeader{format, size};
}

} // namespace tamvo::app

#pragma once

// Builds animated WebP files for tests: each frame is encoded as a still by
// Qt's WebP writer, and its image chunks are wrapped into animation frames.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QtEndian>

namespace tamvo::test {

inline QByteArray webpLe24(int v)
{
    QByteArray out(3, '\0');
    out[0] = char(v & 0xff);
    out[1] = char((v >> 8) & 0xff);
    out[2] = char((v >> 16) & 0xff);
    return out;
}

inline QByteArray webpChunk(const QByteArray &tag, const QByteArray &payload)
{
    QByteArray out = tag;
    quint32 size = qToLittleEndian(quint32(payload.size()));
    out.append(reinterpret_cast<const char *>(&size), 4);
    out.append(payload);
    if (payload.size() % 2)
        out.append('\0');
    return out;
}

// The image chunks (ALPH, VP8, VP8L) of a still WebP.
inline QByteArray webpStillChunks(const QImage &image)
{
    QByteArray still;
    QBuffer buffer(&still);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(100);
    writer.write(image);
    QByteArray chunks;
    for (int at = 12; at + 8 <= still.size();) {
        const QByteArray tag = still.mid(at, 4);
        const int size = int(qFromLittleEndian<quint32>(still.constData() + at + 4));
        const int whole = 8 + size + (size % 2);
        if (tag == "ALPH" || tag == "VP8 " || tag == "VP8L")
            chunks.append(still.mid(at, whole));
        at += whole;
    }
    return chunks;
}

// `durations` in ms, one per frame (0 writes no delay).
inline QByteArray animatedWebp(const QList<QImage> &frames, const QList<int> &durations)
{
    const QSize canvas = frames.first().size();
    QByteArray vp8x(10, '\0');
    vp8x[0] = char(0x02 | 0x10); // animation, alpha
    vp8x.replace(4, 3, webpLe24(canvas.width() - 1));
    vp8x.replace(7, 3, webpLe24(canvas.height() - 1));
    QByteArray body = "WEBP" + webpChunk("VP8X", vp8x) + webpChunk("ANIM", QByteArray(6, '\0'));
    for (int i = 0; i < frames.size(); ++i) {
        QByteArray head = webpLe24(0) + webpLe24(0) + webpLe24(frames[i].width() - 1)
                          + webpLe24(frames[i].height() - 1) + webpLe24(durations.value(i)) + QByteArray(1, '\0');
        body += webpChunk("ANMF", head + webpStillChunks(frames[i]));
    }
    QByteArray out = "RIFF";
    quint32 size = qToLittleEndian(quint32(body.size()));
    out.append(reinterpret_cast<const char *>(&size), 4);
    return out + body;
}

inline QImage webpSolidFrame(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace tamvo::test

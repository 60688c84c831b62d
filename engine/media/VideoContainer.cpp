#include "VideoContainer.h"

#include <algorithm>

namespace tamvo::media {

namespace {

quint32 byteAt(const QByteArray &head, qsizetype i) { return quint32(quint8(head.at(i))); }

bool isoPrefix(const QByteArray &head)
{
    const qsizetype n = std::min<qsizetype>(head.size(), isoHeadBytes);
    // The first box's size: at least its brand and version, at most a list
    // of brands as long as a real one's (4096).
    if (n >= 4) {
        const quint32 size = byteAt(head, 0) << 24 | byteAt(head, 1) << 16 | byteAt(head, 2) << 8 | byteAt(head, 3);
        if (size < quint32(isoHeadBytes) || size > 4096)
            return false;
    } else if ((n >= 1 && byteAt(head, 0) != 0) || (n >= 2 && byteAt(head, 1) != 0) || (n >= 3 && byteAt(head, 2) > 0x10)) {
        return false;
    }
    for (qsizetype i = 4; i < std::min<qsizetype>(n, 8); ++i)
        if (head.at(i) != "ftyp"[i - 4])
            return false;
    for (qsizetype i = 8; i < std::min<qsizetype>(n, 12); ++i)
        if (byteAt(head, i) < 0x20 || byteAt(head, i) > 0x7e)
            return false;
    return true;
}

bool matroska(const QByteArray &head)
{
    if (head.left(4) != QByteArray("\x1a\x45\xdf\xa3", 4))
        return false;
    // The header's DocType element (0x4282, a one-byte size) names the kind.
    for (qsizetype at = head.indexOf("\x42\x82", 4); at >= 0 && at + 3 <= head.size(); at = head.indexOf("\x42\x82", at + 1)) {
        const quint32 size = byteAt(head, at + 2);
        if ((size & 0x80) == 0)
            continue;
        const QByteArray type = head.mid(at + 3, qsizetype(size & 0x7f));
        if (type == "webm" || type == "matroska")
            return true;
    }
    return false;
}

} // namespace

bool mayBeIsoMedia(const QByteArray &prefix) { return isoPrefix(prefix); }

VideoContainer videoContainerOf(const QByteArray &head)
{
    if (head.size() >= isoHeadBytes && isoPrefix(head))
        return VideoContainer::isoMedia;
    if (matroska(head))
        return VideoContainer::matroska;
    return VideoContainer::none;
}

} // namespace tamvo::media

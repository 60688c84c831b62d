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

bool VideoStreamCheck::refuse()
{
    m_refused = true;
    return false;
}

bool VideoStreamCheck::declare(qint64 length)
{
    if (length > m_cap)
        return refuse();
    return !m_refused;
}

bool VideoStreamCheck::pass(qint64 offset, const char *data, qint64 size)
{
    if (m_refused)
        return false;
    if (offset < 0)
        offset = m_end;
    size = std::max<qint64>(size, 0);
    m_end = offset + size;
    m_read += size;
    if (m_read > m_cap)
        return refuse();
    if (m_head.size() < isoHeadBytes) {
        // The start must arrive in one piece: a buffer that leaves a gap
        // before it, or disagrees with what came, is not checked but refused.
        const qint64 have = m_head.size();
        if (offset > have)
            return refuse();
        const qint64 overlap = std::min(have - offset, size);
        if (QByteArrayView(data, overlap) != QByteArrayView(m_head).sliced(offset, overlap))
            return refuse();
        m_head.append(data + overlap, std::min<qint64>(size - overlap, isoHeadBytes - have));
        if (!mayBeIsoMedia(m_head))
            return refuse();
    }
    walkBoxes(offset, data, size);
    return !m_refused;
}

// Reads each top-level box's size where its header passes; a box read out
// of order is not followed until its header comes.
void VideoStreamCheck::walkBoxes(qint64 offset, const char *data, qint64 size)
{
    while (m_box >= 0) {
        const qint64 at = m_box + m_boxHead.size();
        if (at < offset || at >= offset + size)
            return;
        const qint64 needed = m_boxHead.size() < 8 ? 8 : 16;
        m_boxHead.append(data + (at - offset), std::min(needed - m_boxHead.size(), offset + size - at));
        if (m_boxHead.size() < needed)
            return;
        const auto be = [this](int from, int n) {
            quint64 v = 0;
            for (int i = from; i < from + n; ++i)
                v = v << 8 | quint8(m_boxHead.at(i));
            return v;
        };
        quint64 boxSize = be(0, 4);
        if (boxSize == 1 && needed == 8)
            continue; // a 64-bit size follows the type
        if (boxSize == 1)
            boxSize = be(8, 8);
        if (boxSize > quint64(m_cap)) {
            refuse();
            return;
        }
        // Size 0 runs to the end of the file; a size below its own header
        // is no box to follow (the demuxer judges it).
        if (boxSize < quint64(needed)) {
            m_box = -1;
            return;
        }
        m_box += qint64(boxSize);
        m_boxHead.clear();
    }
}

} // namespace tamvo::media

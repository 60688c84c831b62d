#pragma once

#include "../EngineExport.h"

#include <QByteArray>

namespace tamvo::media {

// What a video file's first bytes say it is. ISO base media (MP4, MOV, 3GP)
// opens with an "ftyp" box naming its brand; Matroska and WebM with an EBML
// header naming their document type. Playlists, pages and anything else
// are none of these.
enum class VideoContainer { none, isoMedia, matroska };

// How many of the first bytes the check reads.
inline constexpr int containerHeadBytes = 64;
TAMVO_ENGINE_EXPORT VideoContainer videoContainerOf(const QByteArray &head);
// Whether a stream's first bytes, however few yet, can still open ISO base
// media; from `isoHeadBytes` on the answer is final.
inline constexpr int isoHeadBytes = 16;
TAMVO_ENGINE_EXPORT bool mayBeIsoMedia(const QByteArray &prefix);

// No video the service takes is larger (its upload limit).
inline constexpr qint64 maxVideoBytes = 300LL * 1024 * 1024;

// Follows a network video's bytes as its source reads them, buffer by
// buffer, and says when to stop: the first bytes, however they are split,
// must open ISO media before any of them passes; no top-level box and no
// whole download may be larger than `cap`. Once refused it stays refused.
class TAMVO_ENGINE_EXPORT VideoStreamCheck {
public:
    explicit VideoStreamCheck(qint64 cap = maxVideoBytes) : m_cap(cap) {}

    // The length the server declared for the body, or for the whole file
    // when it sent a range.
    bool declare(qint64 length);
    // A buffer read at `offset` (negative: right after the previous one);
    // false when it, and everything after it, must not pass.
    bool pass(qint64 offset, const char *data, qint64 size);
    bool isRefused() const { return m_refused; }

private:
    bool refuse();
    void walkBoxes(qint64 offset, const char *data, qint64 size);

    qint64 m_cap;
    bool m_refused = false;
    QByteArray m_head;   // the first bytes until isoHeadBytes are in
    qint64 m_end = 0;    // where the previous buffer ended
    qint64 m_read = 0;   // every byte passed so far
    qint64 m_box = 0;    // where the next top-level box starts; -1: none follows
    QByteArray m_boxHead; // that box's header as far as read
};

} // namespace tamvo::media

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

} // namespace tamvo::media

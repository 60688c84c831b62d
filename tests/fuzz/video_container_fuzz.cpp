// libFuzzer target for the video container check: any bytes give one
// answer, a stream's growing start never turns from refused to accepted,
// and what passes as ISO media opens with an "ftyp" box.

#include "engine/media/VideoContainer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const VideoContainer kind = videoContainerOf(bytes);
    if (kind == VideoContainer::isoMedia && bytes.mid(4, 4) != "ftyp") {
        std::fprintf(stderr, "video_container_fuzz: ISO media without ftyp\n");
        std::abort();
    }
    bool refused = false;
    for (qsizetype n = 0; n <= std::min<qsizetype>(bytes.size(), isoHeadBytes); ++n) {
        const bool may = mayBeIsoMedia(bytes.left(n));
        if (refused && may) {
            std::fprintf(stderr, "video_container_fuzz: a refused start accepted again\n");
            std::abort();
        }
        refused = !may;
    }
    if (bytes.size() >= isoHeadBytes && (kind == VideoContainer::isoMedia) != mayBeIsoMedia(bytes)) {
        std::fprintf(stderr, "video_container_fuzz: the two checks disagree\n");
        std::abort();
    }
    return 0;
}

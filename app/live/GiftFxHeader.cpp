/*
 * Judges a gift effect file by its leading bytes alone, without decoding it; too short a head
 * counts as unfit.
 */
#include "live/GiftFxHeader.h"

#include "engine/media/VideoContainer.h"

namespace tamvo::app {

bool giftHeaderFits(const QByteArray &head, bool sound)
{
    if (head.size() < giftHeaderBytes)
        return false;
    if (sound)
        return media::videoContainerOf(head) == media::VideoContainer::isoMedia;
    // Chunk names are four bytes long, hence the blank in "VP8 ".
    const QByteArray chunk = head.mid(12, 4);
    return head.startsWith("RIFF") && head.mid(8, 4) == "WEBP" && (chunk == "VP8 " || chunk == "VP8L" || chunk == "VP8X");
}

} // namespace tamvo::app

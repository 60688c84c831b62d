// libFuzzer target for the gift effect files' header check: the first byte
// picks the kind, the rest is the file's start.

#include "live/GiftFxHeader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool sound = data[0] & 1;
    const QByteArray head(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (tamvo::app::giftHeaderFits(head, sound) &&
        (head.size() < tamvo::app::giftHeaderBytes || (sound ? head.mid(4, 4) != "ftyp" : !head.startsWith("RIFF")))) {
        std::fprintf(stderr, "gift_header_fuzz: a header passed that is not its kind's\n");
        std::abort();
    }
    return 0;
}

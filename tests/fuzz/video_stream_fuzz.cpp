// libFuzzer target for the player's check of a network video as it arrives:
// a file read in buffers, in order or at any offsets. No buffer passes
// before the start it completes could open ISO media; a refusal stays; no
// more than the cap passes; read in order, the answer does not depend on
// how the bytes were split, and no top-level box over the cap passes.
//
// Input: [cap][mode][4 bytes per read ...][the file]. The cap is
// 16 + 32 * cap; mode's high bit reads at any offsets, its low four bits
// give 1 + n reads.

#include "engine/media/VideoContainer.h"

#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::media;

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "video_stream_fuzz: %s\n", what);
    std::abort();
}

struct Read {
    qint64 offset; // -1: right after the previous one
    qint64 size;
};

// Where, reading the file in order, the check must have stopped: the end
// of the first top-level box header that declares more than the cap, or
// -1 when none does.
qint64 firstOversizedBoxEnd(const QByteArray &file, qint64 cap)
{
    const auto be = [&file](qint64 at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | quint8(file.at(at + i));
        return v;
    };
    for (qint64 at = 0; at + 8 <= file.size();) {
        quint64 size = be(at, 4);
        qint64 header = 8;
        if (size == 1) {
            if (at + 16 > file.size())
                return -1;
            size = be(at + 8, 8);
            header = 16;
        }
        if (size > quint64(cap))
            return at + header;
        if (size < quint64(header))
            return -1;
        at += qint64(size);
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 cap = 16 + 32 * qint64(data[0]);
    const bool anyOrder = data[1] & 0x80;
    const int reads = 1 + (data[1] & 0x0f);
    if (size < 2 + 4 * size_t(reads))
        return 0;
    const uint8_t *steps = data + 2;
    const QByteArray file(reinterpret_cast<const char *>(steps + 4 * reads), qsizetype(size - 2 - 4 * reads));
    const qint64 length = file.size();

    QList<Read> plan;
    qint64 end = 0;
    for (int i = 0; i < reads; ++i) {
        const quint32 a = steps[4 * i] | steps[4 * i + 1] << 8;
        const quint32 b = steps[4 * i + 2] | steps[4 * i + 3] << 8;
        qint64 at = anyOrder ? (b & 0x8000 ? -1 : qint64(a) % (length + 1)) : -1;
        const qint64 from = at < 0 ? end : at;
        const qint64 n = std::min<qint64>(anyOrder ? qint64(b & 0x7fff) : qint64(a % 1024), length - from);
        plan << Read{at, n};
        end = from + n;
    }
    if (!anyOrder && end < length)
        plan << Read{-1, length - end};

    VideoStreamCheck check(cap);
    bool refused = false;
    qint64 passed = 0;
    end = 0;
    for (const Read &r : plan) {
        const qint64 from = r.offset < 0 ? end : r.offset;
        const bool ok = check.pass(r.offset, file.constData() + from, r.size);
        end = from + r.size;
        if (refused && ok)
            fault("a refused stream passed again");
        if (ok != !check.isRefused())
            fault("the answer and the state disagree");
        refused = !ok;
        if (!ok)
            continue;
        passed += r.size;
        if (passed > cap)
            fault("more than the cap passed");
        if (from < isoHeadBytes && !mayBeIsoMedia(file.left(std::min<qint64>(end, isoHeadBytes))))
            fault("a start that is no ISO media passed");
    }

    if (!anyOrder) {
        VideoStreamCheck whole(cap);
        const bool wholeOk = whole.pass(0, file.constData(), length);
        if (wholeOk != !refused)
            fault("the answer depends on how the bytes were split");
        const qint64 oversized = firstOversizedBoxEnd(file, cap);
        if (!refused && oversized >= 0 && oversized <= length)
            fault("a box over the cap passed");
    }
    return 0;
}

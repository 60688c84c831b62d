// libFuzzer target for the realtime link's frame reader: any bytes the server
// sends are read without a crash, and a head that is taken is one the link
// may act on.

#include "core/realtime/WebSocketFrame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::app::sio::ws;

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "ws_frame_fuzz: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the room left in the message being put together.
    const qint64 maxLength = qint64(data[0]) * 4096;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    FrameHead head;
    if (readHead(bytes, maxLength, head) == HeadRead::Done) {
        if (head.size != 2 && head.size != 4 && head.size != 10)
            fail("a head of an impossible size");
        if (head.size > bytes.size())
            fail("a head longer than the bytes read");
        if (head.length < 0)
            fail("a negative length");
        const bool control = head.opcode >= Close;
        if (control && (!head.final || head.length > 125))
            fail("a control frame in pieces or over 125 bytes");
        if (!control && head.length > maxLength)
            fail("a data frame over the room left");
        if (head.opcode > Pong || (head.opcode > Binary && head.opcode < Close))
            fail("a reserved opcode");
        const qsizetype end = qsizetype(qMin<qint64>(head.size + head.length, bytes.size()));
        (void)closeBodyValid(bytes.sliced(head.size, end - head.size));
    }
    // What the client sends reads back as one final frame of the same length
    // once its mask bit is put aside.
    QByteArray frame = clientFrame(Text, bytes, 0x12345678u);
    frame[1] = char(frame.at(1) & 0x7f);
    frame.remove(frame.size() - bytes.size() - 4, 4);
    FrameHead back;
    if (readHead(frame, bytes.size(), back) != HeadRead::Done || !back.final || back.opcode != Text
        || back.length != bytes.size() || back.size + back.length != frame.size())
        fail("a client frame does not read back");
    return 0;
}

// libFuzzer target for the realtime channel's packet decoder: any frame the
// server sends is decoded without a crash, and what decodes is well formed.

#include "core/realtime/SocketIoPacket.h"

#include <QJsonArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo::app::sio;

namespace {
// Aborting is what makes libFuzzer count a broken rule as a crash and keep the input.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "sio_fuzz: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters here, so every input yields a frame to decode.
    const QString frame = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto engine = decodeEngine(frame);
    if (!engine)
        return 0;
    if (int(engine->type) < 0 || int(engine->type) > 6)
        fail("an Engine.IO type out of range");
    // Only a Message frame carries a Socket.IO packet in its data; the other types end here.
    if (engine->type != EngineType::Message)
        return 0;
    const auto packet = decode(engine->data);
    if (!packet)
        return 0;
    switch (packet->type) {
    case PacketType::Event:
        // The emptiness test comes before at(0), so the name is only looked up in an array that
        // has one.
        if (!packet->data.isArray() || packet->data.toArray().isEmpty() || !packet->data.toArray().at(0).isString())
            fail("an event without a name decoded");
        break;
    case PacketType::Ack:
        if (!packet->data.isArray() || packet->id < 0)
            fail("an ack without arguments or id decoded");
        break;
    case PacketType::Connect:
        // An undefined payload means the packet came without one, which is allowed.
        if (!packet->data.isUndefined() && !packet->data.isObject())
            fail("a connect packet with a payload that is not an object decoded");
        break;
    case PacketType::BinaryEvent:
    case PacketType::BinaryAck:
        fail("a binary packet decoded");
    default:
        break;
    }
    // What the client sends back decodes to the same event.
    if (packet->type == PacketType::Event) {
        const QJsonArray args = packet->data.toArray();
        // Only the name and first argument are sent back; an event with a name alone gets a null
        // argument.
        const QString out = encodeEvent(args.at(0).toString(), args.size() > 1 ? args.at(1) : QJsonValue(), packet->id);
        // mid(1) drops the leading Engine.IO type digit, since decode() takes the bare packet:
        // 42["a",1] becomes 2["a",1].
        const auto again = decode(out.mid(1));
        if (!again || again->data.toArray().at(0) != args.at(0))
            fail("an encoded event does not decode to its name");
    }
    return 0;
}

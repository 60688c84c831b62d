// libFuzzer target for the standard codec: whatever the bytes, decoding must
// neither crash nor over-allocate, and whatever decodes must survive another
// trip through the codec unchanged.

#include "engine/channel/StandardCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tamvo;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "codec_fuzz: %s\n", what);
    std::abort();
}

// The encoder is canonical for decoded values, so equal bytes mean an equal
// value, NaN and -0.0 included.
void checkValue(const QVariant &value)
{
    const QByteArray once = StandardCodec::encode(value);
    const std::optional<QVariant> again = StandardCodec::decode(once);
    if (!again)
        fail("a decoded value does not decode after re-encoding");
    if (StandardCodec::encode(*again) != once)
        fail("a value changed on its second trip");
}

void checkCall(const MethodCall &call)
{
    const QByteArray once = StandardMethodCodec::encodeCall(call);
    const std::optional<MethodCall> again = StandardMethodCodec::decodeCall(once);
    if (!again)
        fail("a decoded call does not decode after re-encoding");
    if (again->method != call.method || StandardMethodCodec::encodeCall(*again) != once)
        fail("a call changed on its second trip");
}

void checkResult(const MethodResult &result)
{
    const QByteArray once = StandardMethodCodec::encodeResult(result);
    const MethodResult again = StandardMethodCodec::decodeResult(once);
    if (again.kind != result.kind || again.code != result.code
        || again.message.isNull() != result.message.isNull() || again.message != result.message
        || StandardMethodCodec::encodeResult(again) != once)
        fail("a result changed on its second trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    if (const std::optional<QVariant> value = StandardCodec::decode(bytes))
        checkValue(*value);
    if (const std::optional<MethodCall> call = StandardMethodCodec::decodeCall(bytes))
        checkCall(*call);
    checkResult(StandardMethodCodec::decodeResult(bytes));
    return 0;
}

// Cost of the standard codec on what the channels carry most: a camera look
// (a settings map of mixed kinds) and a large byte list (an image).

#include "engine/channel/StandardCodec.h"

#include <benchmark/benchmark.h>

using namespace tamvo;

namespace {

// Times the codec in both directions on two values: this nested map, whose strings, numbers, flags
// and lists make it branch by kind, and a byte array of 1 MiB, where bulk copying weighs more. The
// encode benchmarks build their value once before the loop, and the decode ones also encode it
// there, so the loops time the codec alone. DoNotOptimize keeps the unused results from being
// dropped.
QVariant lookSettings()
{
    QVariantList stickers;
    for (int i = 0; i < 3; ++i) {
        stickers.append(QVariantMap{
            {"id", QStringLiteral("sticker-%1").arg(i)},
            {"anchor", QStringLiteral("forehead")},
            {"scale", 1.0 + i * 0.25},
            {"offset", QVariant::fromValue(QList<double>{0.0, -0.12})},
            {"visible", true},
        });
    }
    return QVariantMap{
        {"enabled", true},
        {"smooth", 0.45},
        {"whiten", 0.2},
        {"sharpen", 0.1},
        {"slimFace", 0.3},
        {"bigEyes", 0.25},
        {"chin", -0.1},
        {"nose", 0.05},
        {"lipstick", true},
        {"lipColor", QStringLiteral("#C2185B")},
        {"lipOpacity", 0.6},
        {"blush", false},
        {"filter", QStringLiteral("quente")},
        {"filterStrength", 0.8},
        {"background", QStringLiteral("blur")},
        {"blurRadius", 12},
        {"mirror", true},
        {"frameCount", QVariant::fromValue<qint64>(123456789012)},
        {"trackId", QStringLiteral("camera-0")},
        {"stickers", stickers},
    };
}

// Makes 1,048,576 bytes; they start uninitialized, so the loop must write each one. The cast keeps
// the low eight bits: index 9 gives 279, stored as 23.
QVariant megabyte()
{
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31);
    return bytes;
}

void BM_EncodeLook(benchmark::State &state)
{
    const QVariant look = lookSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardCodec::encode(look));
}
BENCHMARK(BM_EncodeLook);

void BM_DecodeLook(benchmark::State &state)
{
    const QByteArray bytes = StandardCodec::encode(lookSettings());
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardCodec::decode(bytes));
    // Counts the encoded size, with whatever the codec adds to the values.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeLook);

void BM_EncodeMegabyte(benchmark::State &state)
{
    const QVariant bytes = megabyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardCodec::encode(bytes));
    // Counts the payload of 1 MiB, whereas the decode benchmark below counts the encoded length.
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_EncodeMegabyte);

void BM_DecodeMegabyte(benchmark::State &state)
{
    const QByteArray bytes = StandardCodec::encode(megabyte());
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardCodec::decode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeMegabyte);

} // namespace

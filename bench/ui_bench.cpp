// A screen full of avatars: 100 cached pictures read from disk and decoded
// off the GUI thread, then found in memory; and the safe-text rewrite and
// span split of a 10 KB user text.

#include "BenchOffline.h"
#include "core/FileCache.h"
#include "core/Format.h"
#include "ui/SafeText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

namespace {

QStringList &avatarUrls()
{
    static QStringList urls;
    return urls;
}

// 100 avatars of 128 x 128 stored as the cache stores them.
void fillCache()
{
    // The list also tells whether the files exist: the library may call a benchmark function
    // several times to settle its iteration count, and later calls need not write them again.
    if (!avatarUrls().isEmpty())
        return;
    const QString folder = PictureCache::instance()->folder();
    for (int i = 0; i < 100; ++i) {
        QImage image(128, 128, QImage::Format_RGB32);
        // Steps of 37 repeat no hue here, as 37 and 360 share no factor: picture 10 gets 370 % 360
        // = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        QPainter p(&image);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(30 + i % 20, 30, 60, 60));
        p.end();
        const QString url = QStringLiteral("https://bench.test/file/image/128x128/avatar-%1.png").arg(i);
        // Named by the cache's own rule from the address, so that a load of that address finds
        // this file.
        QFile file(folder + QLatin1Char('/') + PictureCache::nameOf(url));
        file.open(QIODevice::WriteOnly);
        image.save(&file, "PNG");
        avatarUrls() << url;
    }
}

void loadAll()
{
    int done = 0;
    QObject context;
    for (const QString &url : avatarUrls())
        CachedImage(url).load(&context, [&done](const QImage &, const QString &) { ++done; });
    // The callbacks write to the local done, so the function stays until the last one has run.
    // Each counts whatever picture it gets, null or not.
    while (done < avatarUrls().size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_AvatarsFromDisk(benchmark::State &state)
{
    fillCache();
    for (auto _ : state) {
        CachedImage::clearMemory();
        loadAll();
    }
    state.SetItemsProcessed(state.iterations() * avatarUrls().size());
}
// Wall time decides, because decoding runs on other threads whose work this thread's CPU time
// would miss.
BENCHMARK(BM_AvatarsFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AvatarsFromMemory(benchmark::State &state)
{
    fillCache();
    // Outside the timed loop: it puts the pictures in memory, so peek has only to find them.
    loadAll();
    for (auto _ : state) {
        for (const QString &url : avatarUrls())
            benchmark::DoNotOptimize(CachedImage(url).peek());
    }
    state.SetItemsProcessed(state.iterations() * avatarUrls().size());
}
BENCHMARK(BM_AvatarsFromMemory)->Unit(benchmark::kMicrosecond);

// About 10 KB of chat-like text; with marks, some symbols carry stacked
// combining marks and enclosing marks.
QString userText(bool marks)
{
    QString text;
    int i = 0;
    while (text.size() < 10 * 1024) {
        text += QString::fromUtf8("Olá, pessoal! Que live incrível 🔥🔥 ação é ótima ");
        if (marks) {
            text += QString::fromUtf16(u"\u2605\u0301\u0301\u0301\u0301 ");
            // The counter rises first, so the triangle comes in rounds 4, 8, 12 and so on.
            if (++i % 4 == 0)
                text += QString::fromUtf16(u"\u25B2\u20E4 ");
        }
    }
    return text;
}

void BM_SafeTextRewrite(benchmark::State &state)
{
    const QString text = userText(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Format::safeText(text));
    // Two bytes per UTF-16 unit: a text of 10240 units counts as 20480 bytes a pass.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_SafeTextRewrite)->Arg(0)->Arg(1)->ArgNames({"marks"});

void BM_SafeTextSpans(benchmark::State &state)
{
    // Spans are split from text already rewritten; doing that here keeps its cost out of the
    // timing.
    const QString text = Format::safeText(userText(true));
    for (auto _ : state)
        benchmark::DoNotOptimize(SafeText::safeSpans(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_SafeTextSpans);

} // namespace

int main(int argc, char **argv) { return tamvo::bench::runOffline(argc, argv); }

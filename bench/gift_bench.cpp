// Gift animations: the per-frame decode of a 600 x 600, 72-frame animated
// WebP (goal: under 20 ms at p95), a `live:gift` line with its file cached
// to the first frame on screen (goal: under 100 ms), and what stays in
// memory after 200 animations (goal: at most four files held).
// The files come from the stand-in's set-up (service/make-gift-fx.sh).

#include "BenchOffline.h"
#include "BenchStats.h"
#include "core/Timers.h"
#include "live/GiftFx.h"
#include "live/GiftQueue.h"
#include "live/LiveEvent.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

// Times animated WebP decoding on its own, then the way from a gift line to its first visible
// frame, and last counts what 200 plays leave in memory. The playback benchmarks write effect
// files into the GiftFx folder under made-up addresses, start them through a queue or directly,
// and poll the window until a view has a frame. GiftFx's state is shared between plays, so each
// one is stopped before the next begins. A file that can't be read comes back as empty bytes,
// which the benchmarks turn into a skip.
QByteArray fxFile(const QString &name)
{
    QFile file(QStringLiteral(TAMVO_FX_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts a file in the cache under an address, as a finished download would.
QString cachedAddress(int n, const QByteArray &bytes)
{
    const QString address = QStringLiteral("https://bench.test/fx/%1.webp").arg(n);
    QFile file(GiftFx::folder() + QLatin1Char('/') + GiftFx::fileName(address));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // Closing flushes the bytes to disk, so the fetch that follows finds the whole file.
    file.close();
    GiftFx::fetch(address);
    return address;
}

LiveEvent giftLine(const QString &animation)
{
    // The result is dereferenced unchecked, so this JSON has to stay one that LiveEvent::from
    // accepts.
    return *LiveEvent::from(QJsonObject{{"type", "gift"},
                                        {"user", QJsonObject{{"id", 7}, {"nickname", "Nina"}}},
                                        {"quantity", 1},
                                        {"gift", QJsonObject{{"id", 900}, {"animationUrl", animation}}}});
}

// Waits for the animation on screen to show its first frame.
bool firstFrame(QWidget *window)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 5000) {
        // Looked up again on each turn, since the view may not exist yet; one without a decoded
        // frame doesn't count. After 5 seconds the wait ends with false.
        if (auto *view = window->findChild<GiftFxView *>(QStringLiteral("giftFxView")); view && !view->frame().isNull())
            return true;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

void BM_GiftFrameDecode(benchmark::State &state)
{
    const QByteArray bytes = fxFile(QStringLiteral("bench-600.webp"));
    if (bytes.isEmpty()) {
        state.SkipWithError("no bench-600.webp: run ./dev setup");
        return;
    }
    std::vector<double> frames;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "webp");
        QElapsedTimer clock;
        // Started once the reader exists, so its construction is left out, while the first sample
        // includes whatever read() does to open the animation.
        clock.start();
        for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
            frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            benchmark::DoNotOptimize(image.constBits());
            // Restarted after the sample is stored, so that bookkeeping isn't charged to the next
            // frame. The null image that ends the loop is not recorded.
            clock.restart();
        }
    }
    state.counters["frames"] = double(frames.size());
    state.counters["p95_frame_ms"] = p95Of(frames);
    std::sort(frames.begin(), frames.end());
    // With an even count this takes the upper of the two middle values: index 108 of 216 samples.
    state.counters["median_frame_ms"] = frames.empty() ? 0 : frames[frames.size() / 2];
}
BENCHMARK(BM_GiftFrameDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GiftLineToFirstFrame(benchmark::State &state)
{
    const QByteArray bytes = fxFile(QStringLiteral("1.webp"));
    if (bytes.isEmpty()) {
        state.SkipWithError("no 1.webp: run ./dev setup");
        return;
    }
    QWidget window;
    window.resize(720, 1280);
    auto *page = new QWidget(&window);
    page->resize(window.size());
    window.show();
    const QString address = cachedAddress(1, bytes);
    std::vector<double> times;
    for (auto _ : state) {
        // A fresh queue for each sample. Its first callback does nothing, and the second hands the
        // line to GiftFx along with the callback that reports back to the queue.
        GiftQueue queue([](const std::optional<LiveEvent> &) {},
                        [page](const LiveEvent &line, std::function<void(bool)> ran) { GiftFx::play(page, line, ran); });
        QElapsedTimer clock;
        clock.start();
        queue.add(giftLine(address));
        if (!firstFrame(&window)) {
            state.SkipWithError("no frame");
            return;
        }
        // Taken before the clean-up below, so p95_ms leaves out disposing of the queue and
        // stopping the animation.
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        queue.dispose();
        GiftFx::stop();
        QApplication::processEvents();
    }
    state.counters["p95_ms"] = p95Of(times);
}
BENCHMARK(BM_GiftLineToFirstFrame)->Iterations(40)->Unit(benchmark::kMillisecond);

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages, counted here as 4 KB each: 25000
    // pages give 100000 KB. An unreadable file gives 0.
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

void BM_GiftMemoryAfter200(benchmark::State &state)
{
    QList<QByteArray> files;
    for (const char *name : {"1.webp", "2.webp", "3.webp"})
        files << fxFile(QString::fromLatin1(name));
    if (files.contains(QByteArray())) {
        state.SkipWithError("no effect files: run ./dev setup");
        return;
    }
    QWidget window;
    window.resize(720, 1280);
    auto *page = new QWidget(&window);
    page->resize(window.size());
    window.show();
    // Twelve addresses, so the memory turns over.
    QStringList addresses;
    // The three files repeat, so each is stored under four addresses: 100, 103, 106 and 109 share
    // the first.
    for (int i = 0; i < 12; ++i)
        addresses << cachedAddress(100 + i, files[i % files.size()]);
    long before = 0;
    for (auto _ : state) {
        // Read after the set-up, so the window and the file bytes held here don't count as growth.
        before = residentKb();
        for (int i = 0; i < 200; ++i) {
            GiftFx::play(page, giftLine(addresses[i % addresses.size()]));
            firstFrame(&window);
            GiftFx::stop();
            QApplication::processEvents();
            // processEvents alone doesn't deliver deferred deletes when no event loop is running,
            // so objects released with deleteLater would pile up and inflate the growth figure.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    state.counters["memory_files"] = GiftFx::memoryCount();
    state.counters["rss_growth_mb"] = double(residentKb() - before) / 1024.0;
}
// One iteration already makes the 200 plays; a second would overwrite the starting value.
BENCHMARK(BM_GiftMemoryAfter200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The extra step creates the folder that cachedAddress writes into, as opening a file doesn't
    // create missing folders.
    return tamvo::bench::runOffline(argc, argv, [] { QDir().mkpath(GiftFx::folder()); });
}

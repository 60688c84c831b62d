// Discover's broadcasts grid: 200 tiles whose pictures are in the picture
// cache, scrolled 40 pixels a frame through the whole list at 1280 x 800.
// Reports the frame time at p95 (goal: under 16 ms) next to the mean.

#include "BenchOffline.h"
#include "BenchStats.h"
#include "core/FileCache.h"
#include "discover/LiveCard.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include <benchmark/benchmark.h>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

// Builds a scroll area holding a grid of live cards, writes the cards' pictures straight into the
// picture cache's folder, and renders the area into an image while moving its scroll bar. The
// set-up, a first pass down the list and a wait for the picture loads all come before the timed
// loop. The loop then collects wall time and thread CPU time for each frame, and both lists are
// reduced to a p95 at the end.
constexpr int kFrameW = 1280;
constexpr int kFrameH = 800;
constexpr int kCards = 200;
constexpr int kPictures = 12;

// The index wraps, so cards 1 and 13 share avatar/1.png and the 200 cards need 12 files between
// them.
QString pictureAddress(int i) { return QStringLiteral("https://bench.test/file/avatar/%1.png").arg(i % kPictures); }

// Puts the pictures in the cache folder, as earlier runs would have left them.
void cachePictures()
{
    const QString folder = PictureCache::instance()->folder();
    for (int i = 0; i < kPictures; ++i) {
        QImage image(640, 640, QImage::Format_RGB32);
        QPainter p(&image);
        p.fillRect(image.rect(), QColor::fromHsv(i * 30, 160, 200));
        p.setBrush(QColor::fromHsv((i * 30 + 90) % 360, 120, 240));
        p.drawEllipse(QRect(120, 80, 400, 480));
        p.end();
        // The file is named after the address cachedImage gives for size 640, not after the plain
        // picture address, so only a request for that same address finds it.
        const QString address = FileCache::cachedImage(pictureAddress(i), 640).address();
        image.save(QDir(folder).filePath(PictureCache::nameOf(address)), "PNG");
    }
}

void BM_LiveGridScroll(benchmark::State &state)
{
    cachePictures();
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(kFrameW, kFrameH);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *grid = new LiveGrid(content);
    for (int i = 0; i < kCards; ++i) {
        QJsonObject live{{"id", i},
                         {"title", QStringLiteral("Live número %1 com um título de duas linhas para cortar").arg(i)},
                         {"viewers", 10 + i * 37},
                         {"streamer", QJsonObject{{"nickname", QStringLiteral("Streamer %1").arg(i)},
                                                  {"pictureUrl", pictureAddress(i)}}}};
        // Cards 0, 3, 6 and so on also carry a distance (card 21 gets 3.0), so the grid mixes both
        // kinds of card.
        if (i % 3 == 0)
            live.insert("distanceKm", i / 7.0);
        grid->add(new LiveCard(live, {}));
    }
    column->addWidget(grid);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();
    QImage frame(kFrameW, kFrameH, QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = area.verticalScrollBar();
    // One pass draws every tile once, so every picture is read from the cache.
    for (int y = 0; y <= bar->maximum(); y += kFrameH / 2) {
        bar->setValue(y);
        QPainter p(&frame);
        area.render(&p);
        p.end();
        QApplication::processEvents();
    }
    QElapsedTimer settle;
    settle.start();
    // Waits for picture loads to end so they don't run into the timed frames, but gives up after
    // 10 seconds.
    while (PictureCache::instance()->running() > 0 && settle.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    std::vector<double> frames, cpu;
    int y = 0;
    for (auto _ : state) {
        // Goes back to the top when the next step would pass the end: with a maximum of 1000, 1000
        // is followed by 0.
        y = y + 40 > bar->maximum() ? 0 : y + 40;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadMs();
        bar->setValue(y);
        QPainter p(&frame);
        area.render(&p);
        p.end();
        // Covers the scroll bar move and the render; no events are processed inside the timed
        // loop.
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        cpu.push_back(threadMs() - cpuStart);
    }
    int pictured = 0;
    // Shows whether the run measured tiles with pictures: 200 means every card had one.
    for (LiveCard *card : grid->findChildren<LiveCard *>())
        pictured += card->showsPicture() ? 1 : 0;
    state.counters["tiles_with_picture"] = pictured;
    state.counters["p95_wall_ms"] = p95Of(frames);
    state.counters["p95_cpu_ms"] = p95Of(cpu);
}
BENCHMARK(BM_LiveGridScroll)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runOffline(argc, argv);
}

// The viewers' overlay: GUI-thread CPU time per 1280 x 720 video frame drawn
// with a colour filter (fitted to cover, mirrored, filtered, painted).
#include "BenchOffline.h"
#include "BenchStats.h"
#include "look/FxVideo.h"
#include "look/LiveFx.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QVariant>
#include <QWindow>

#include <ctime>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

QImage videoFrame(int shade)
{
    QImage img(1280, 720, QImage::Format_RGB32);
    img.fill(QColor(90 + shade, 90, 100));
    QPainter p(&img);
    p.drawImage(QRect(280, 0, 720, 720),
                QImage(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png")).convertToFormat(QImage::Format_RGB32));
    return img;
}

void BM_OverlayFilteredFrameGuiThread(benchmark::State &state)
{
    LiveFxState fx;
    fx.filter = QStringLiteral("vintage");
    FxVideo video(nullptr, fx, true);
    video.resize(1280, 720);
    video.show();
    QElapsedTimer shown;
    shown.start();
    while ((!video.windowHandle() || !video.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage frames[2] = {videoFrame(0), videoFrame(20)};
    int i = 0;
    double gui = 0;
    for (auto _ : state) {
        const double t0 = threadMs();
        // A new frame arrives; the overlay prepares it off this thread,
        // then paints it. The wait sleeps in the event loop.
        QEventLoop prepared;
        QObject::connect(&video, &FxVideo::framePrepared, &prepared, &QEventLoop::quit);
        QTimer::singleShot(2000, &prepared, &QEventLoop::quit);
        video.setPicture(frames[i++ % 2]);
        prepared.exec();
        video.repaint();
        gui += threadMs() - t0;
    }
    state.counters["gui_ms"] = state.iterations() ? gui / double(state.iterations()) : 0;
}
BENCHMARK(BM_OverlayFilteredFrameGuiThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) { return tamvo::bench::runOffline(argc, argv); }

// Short videos: time from creating a player to its first frame, from a local
// (cached) file in a warm process and from the stand-in's HTTPS on loopback.
#include "support/ServiceFixture.h"

#include "engine/media/MediaTrack.h"
#include "engine/media/VideoPlayer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

using namespace tamvo::media;
using tamvo::test::ServiceFixture;

namespace {

// Stays null when the service did not start; otherwise points at main's local, which outlives the
// benchmark run.
ServiceFixture *g_service = nullptr;

// Milliseconds to the first frame, or a negative value on failure.
double firstFrameMs(VideoPlayer *p)
{
    QElapsedTimer t;
    t.start();
    bool failed = false;
    // A null error means the player opened, which is not enough: the wait below goes on until the
    // track has a frame.
    p->initialize([&failed](const MediaError &e) { failed = !e.isNull(); });
    MediaTrack *track = p->videoTrack();
    while (!failed && track->frameCount() == 0 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The frame count is read again to tell a timeout from success; 2,500,000 ns gives 2.5 ms.
    return failed || track->frameCount() == 0 ? -1 : t.nsecsElapsed() / 1e6;
}

QString localClip()
{
    return QStringLiteral(TAMVO_SERVICE_DIR) + "/media/video/video-201.mp4";
}

void runFirstFrame(benchmark::State &state, const std::function<VideoPlayer *()> &make)
{
    for (auto _ : state) {
        // A new player each time, built before the clock starts and destroyed before the next one
        // is made.
        std::unique_ptr<VideoPlayer> p(make());
        const double ms = firstFrameMs(p.get());
        if (ms < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        // The library takes seconds: 250 ms is set as 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_FirstFrameProcessFirst(benchmark::State &state)
{
    runFirstFrame(state, [] { return VideoPlayer::file(localClip()); });
}
// Registered first and run once, so in a full run it bears the one-time start-up costs that the
// warm runs below no longer pay.
BENCHMARK(BM_FirstFrameProcessFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

void BM_FirstFrameCachedWarm(benchmark::State &state)
{
    runFirstFrame(state, [] { return VideoPlayer::file(localClip()); });
}
// Each repetition times one first frame, and the report gives statistics over the 15.
BENCHMARK(BM_FirstFrameCachedWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)
    ->ReportAggregatesOnly(true);

void BM_FirstFrameHttps(benchmark::State &state)
{
    if (!g_service) {
        state.SkipWithError("stand-in service did not start");
        return;
    }
    const QUrl url = g_service->apiUrl().resolved(QUrl("/media/video/video-202.mp4"));
    runFirstFrame(state, [url] { return VideoPlayer::network(url); });
}
BENCHMARK(BM_FirstFrameHttps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ServiceFixture service;
    // A failed start only skips the HTTPS benchmark; the local file ones still run.
    if (service.start()) {
        service.exportEnvironment();
        g_service = &service;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

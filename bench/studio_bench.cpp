// The studio against the stand-in service on loopback with test sources:
// from pressing "Iniciar live" to on air (broadcast created, camera and
// microphone published, room joined); and an on-air studio fed 20 chat lines
// and 2 gifts a second by scripted viewers, with the time of each redraw
// followed by a full repaint of the window.
#include "BenchStats.h"
#include "BenchService.h"
#include "BenchSignIn.h"

#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

using namespace tamvo::app;

using namespace tamvo::bench;

namespace {

tamvo::test::ServiceFixture *g_studioService = nullptr;
Navigator *g_studioNav = nullptr;

// This thread's context switches so far: voluntary ones are waits (a lock,
// the network, a pipe), involuntary ones are the scheduler taking the core.
std::pair<long, long> studioSwitches()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_nvcsw, u.ru_nivcsw};
}

LiveStudio *studioOpen()
{
    LiveStudio::open(g_studioNav);
    LiveStudio *studio = nullptr;
    spin([&] { return (studio = qobject_cast<LiveStudio *>(g_studioNav->current())) && studio->state().cameraReady; }, 10000);
    return studio;
}

void studioClose()
{
    g_studioNav->pop();
    spin([] { return false; }, 300);
}

void BM_PressToOnAir(benchmark::State &state)
{
    for (auto _ : state) {
        LiveStudio *studio = studioOpen();
        if (!studio) {
            state.SkipWithError("the camera did not open");
            break;
        }
        QElapsedTimer t;
        t.start();
        studio->start();
        const bool ok = spin([&] { return studio->onAir() && studio->subscriptionCount() > 0; }, 20000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ok)
            state.SkipWithError("the studio did not go on air");
        studioClose();
    }
}
BENCHMARK(BM_PressToOnAir)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond);

void BM_OnAirFrames(benchmark::State &state)
{
    LiveStudio *studio = studioOpen();
    if (!studio) {
        state.SkipWithError("the camera did not open");
        return;
    }
    studio->start();
    spin([&] { return studio->onAir() && studio->subscriptionCount() > 0; }, 20000);
    const QString id = studio->liveId();
    for (auto _ : state) {
        std::vector<double> redraws;
        std::vector<double> redrawsCpu;
        long waits = 0, preempted = 0;
        QMetaObject::Connection c = QObject::connect(studio, &LiveStudio::redrawn, studio, [&] {
            QElapsedTimer r;
            r.start();
            const double cpu = threadMs();
            const auto [v0, i0] = studioSwitches();
            g_studioNav->window()->repaint();
            redraws.push_back(r.nsecsElapsed() / 1e6);
            redrawsCpu.push_back(threadMs() - cpu);
            const auto [v1, i1] = studioSwitches();
            waits += v1 - v0;
            preempted += i1 - i0;
        });
        // Every 50 ms a chat line; every 500 ms a gift.
        int n = 0;
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            ++n;
            const int who = 301 + n % 12;
            QJsonObject body{{"liveId", id}, {"userId", who}, {"act", "chat"}, {"text", QStringLiteral("linha %1").arg(n)}};
            if (n % 10 == 0)
                body = {{"liveId", id}, {"userId", who}, {"act", "gift"}, {"giftId", 1 + n % 5}};
            Api::post(QStringLiteral("/__test/studio/viewer"), body);
        });
        feed.start(50);
        QElapsedTimer all;
        all.start();
        const double processBefore = processMs();
        while (all.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double processCores = (processMs() - processBefore) / double(all.elapsed());
        feed.stop();
        QObject::disconnect(c);
        state.counters["redraw_p50_ms"] = quantile(redraws, 0.5);
        state.counters["redraw_p95_ms"] = quantile(redraws, 0.95);
        state.counters["redraw_cpu_p50_ms"] = quantile(redrawsCpu, 0.5);
        state.counters["redraw_cpu_p95_ms"] = quantile(redrawsCpu, 0.95);
        state.counters["redraws"] = double(redraws.size());
        // Cores this process kept busy meanwhile (encoder, pipelines, network, GUI).
        state.counters["process_cores"] = processCores;
        // Per redraw: how often the GUI thread blocked, and how often it lost its core.
        state.counters["redraw_waits"] = redraws.empty() ? 0.0 : double(waits) / double(redraws.size());
        state.counters["redraw_preempted"] = redraws.empty() ? 0.0 : double(preempted) / double(redraws.size());
        state.counters["lines"] = double(studio->state().chat.size());
    }
    studioClose();
}
BENCHMARK(BM_OnAirFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "studio_bench", [] { qputenv("TAMVO_MEDIA_TEST_SOURCES", "1"); },
        [](tamvo::bench::BenchWorld &world) {
            AppTheme::loadFonts();
            g_studioService = &world.service;
            g_studioNav = signedInWindow(world.service, QStringLiteral("rafa@tamvo.test"));
        });
}

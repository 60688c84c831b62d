// The live room against the stand-in service on loopback: from opening a
// broadcast's page to its snapshot drawn and to the first decoded video
// frame; and the room under a crowd of 100 chat lines and 50 likes a second,
// with the gaps of the user-interface thread (a frame can be drawn only
// between them) and the time of each redraw of the room.
#include "BenchOffline.h"
#include "BenchSignIn.h"
#include "BenchStats.h"
#include "support/ServiceFixture.h"

#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "live/GiftCatalog.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "media/LiveMediaViewer.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <optional>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

ServiceFixture *g_roomService = nullptr;
Navigator *g_roomNav = nullptr;

// Page open to the snapshot drawn (`video` false) or to the first frame.
void pageOpenTo(benchmark::State &state, bool video)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *page = LivePage::open(g_roomNav, QStringLiteral("101"), {}, false);
        bool drawn = false;
        bool hooked = false;
        const bool ok = spin([&] {
            LiveRoom *room = page->room();
            if (room && !hooked && room->state().likes > 0) {
                hooked = true;
                QObject::connect(room, &LiveRoom::redrawn, page, [&] { drawn = true; });
            }
            return room && (video ? room->state().hasVideo : drawn);
        }, 20000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ok)
            state.SkipWithError("the room did not get there");
        g_roomNav->pop();
        spin([] { return false; }, 300);
    }
}

void BM_PageOpenToSnapshotDrawn(benchmark::State &state) { pageOpenTo(state, false); }
BENCHMARK(BM_PageOpenToSnapshotDrawn)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

void BM_PageOpenToFirstFrame(benchmark::State &state) { pageOpenTo(state, true); }
BENCHMARK(BM_PageOpenToFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

// Five seconds of the crowd: p95 of the thread's gaps and of the redraws
// (each redraw followed by a full repaint of the window).
void BM_CrowdFrames(benchmark::State &state)
{
    g_roomService->set({{"crowd", QJsonObject{{"lines", 100}, {"likes", 50}, {"entries", 2}}}});
    auto *page = LivePage::open(g_roomNav, QStringLiteral("101"), {}, false);
    spin([&] { return page->room() && page->room()->state().hasVideo; }, 20000);
    LiveRoom *room = page->room();
    for (auto _ : state) {
        std::vector<double> gaps;
        std::vector<double> redraws;
        QMetaObject::Connection c = QObject::connect(room, &LiveRoom::redrawn, room, [&] {
            QElapsedTimer r;
            r.start();
            g_roomNav->window()->repaint();
            redraws.push_back(r.nsecsElapsed() / 1e6);
        });
        QElapsedTimer all, last;
        all.start();
        last.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gaps.push_back(last.nsecsElapsed() / 1e6);
            last.restart();
        });
        tick.start(1);
        while (all.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        state.counters["gap_p95_ms"] = quantile(gaps, 0.95);
        state.counters["redraw_p95_ms"] = quantile(redraws, 0.95);
        state.counters["redraws"] = double(redraws.size());
        state.counters["lines"] = double(room->state().chat.size());
    }
    g_roomService->set({{"crowd", QJsonValue::Null}});
    g_roomNav->pop();
}
BENCHMARK(BM_CrowdFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest the user-interface thread went without running a 1 ms tick,
// from its making on.
struct StallWatch {
    double longest = 0;
    QElapsedTimer last;
    QTimer tick;
    StallWatch()
    {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = std::max(longest, last.nsecsElapsed() / 1e6);
            last.restart();
        });
        last.start();
        tick.start(1);
    }
};

// 10,000 `live:likes` of six likes of others each, in one go: the longest the
// user-interface thread is busy while they arrive and their hearts float.
void BM_LikesFlood(benchmark::State &state)
{
    auto *page = LivePage::open(g_roomNav, QStringLiteral("101"), {}, false);
    spin([&] { return page->room() && page->room()->state().likes > 0; }, 20000);
    LiveRoom *room = page->room();
    for (auto _ : state) {
        const qint64 from = room->state().likes;
        QElapsedTimer all;
        all.start();
        StallWatch watch;
        g_roomService->emitEvent(QStringLiteral("live:likes"),
                                 QJsonObject{{"liveId", "101"}, {"added", 6}, {"likes", double(from + 60000)}},
                                 QStringLiteral("live:101"), 10000);
        // Long enough for the flood to arrive and its hearts to float away.
        while (room->state().likes < from + 60000 || all.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["stall_ms"] = watch.longest;
    }
    g_roomNav->pop();
}
BENCHMARK(BM_LikesFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 chat lines (0) or gifts (1) of fifty senders in one go, no two in a
// row alike (so no gift folds into a combo and the gift queue stays full):
// the longest the user-interface thread is busy while they arrive, and the
// time until the last one is in.
void BM_LinesFlood(benchmark::State &state)
{
    constexpr int kLines = 10000;
    const bool gifts = state.range(0) == 1;
    std::optional<QJsonArray> catalogue;
    GiftCatalog::load(g_roomNav, [&](const ApiResult &r) { catalogue = r.ok() ? r.value().toArray() : QJsonArray(); });
    spin([&] { return catalogue.has_value(); }, 10000);
    if (!catalogue || catalogue->isEmpty()) {
        state.SkipWithError("no gift catalogue");
        return;
    }
    auto *page = LivePage::open(g_roomNav, QStringLiteral("101"), {}, false);
    spin([&] { return page->room() && page->room()->state().likes > 0; }, 20000);
    LiveRoom *room = page->room();
    int round = 0;
    for (auto _ : state) {
        QJsonArray lines;
        const QString last = QStringLiteral("flood%1-%2").arg(round).arg(kLines - 1);
        for (int i = 0; i < kLines; ++i) {
            QJsonObject line{{"liveId", "101"},
                             {"id", QStringLiteral("flood%1-%2").arg(round).arg(i)},
                             {"user", QJsonObject{{"id", 5000 + i % 50}, {"nickname", QStringLiteral("Fã %1").arg(i % 50)}}}};
            if (gifts) {
                line.insert("type", "gift");
                line.insert("gift", catalogue->at(i % catalogue->size()));
                line.insert("quantity", 1);
            } else {
                line.insert("type", "chat");
                line.insert("text", QStringLiteral("mensagem %1").arg(i));
            }
            lines.append(line);
        }
        ++round;
        QElapsedTimer all;
        all.start();
        StallWatch watch;
        g_roomService->emitEach(gifts ? QStringLiteral("live:gift") : QStringLiteral("live:chat"), lines,
                                QStringLiteral("live:101"));
        const bool in = spin([&] { return !room->state().chat.isEmpty() && room->state().chat.constLast().id == last; }, 60000);
        state.counters["arrived_ms"] = double(all.elapsed());
        spin([] { return false; }, 500);
        state.counters["stall_ms"] = watch.longest;
        if (!in)
            state.SkipWithError("the flood did not arrive");
    }
    g_roomNav->pop();
}
BENCHMARK(BM_LinesFlood)->ArgName("gifts")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    tamvo::bench::useHome(home);
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    ServiceFixture service;
    if (!service.start()) {
        fprintf(stderr, "live_room_bench: the stand-in service did not start: %s\n", qPrintable(service.error()));
        return 1;
    }
    service.exportEnvironment();
    g_roomService = &service;
    Api::init();
    if (!signIn(service, QStringLiteral("ana@tamvo.test"))) {
        fprintf(stderr, "live_room_bench: could not sign in\n");
        return 1;
    }
    Navigator nav;
    nav.resize(420, 860);
    nav.push(new QWidget);
    nav.show();
    g_roomNav = &nav;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

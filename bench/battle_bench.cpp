// Battles: from a `live:battle` that links another broadcast to that
// broadcast's first decoded frame on the stage (stand-in service on
// loopback), and one redraw and paint of a four-broadcast stage with its bar
// and gifter slots.
#include "BenchStats.h"
#include "BenchService.h"

#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "guests/BattleStage.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QTimer>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

// Measures the battle stage along two routes: a record sent by the service through the realtime
// channel to a handler that feeds the stage, and a record handed to the stage directly and then
// painted repeatedly. Both records come from benchRecord. The first route emits through this
// pointer and needs the signed-in, connected channel that main sets up; the service it points to
// outlives the benchmarks, as runWithService holds it until they have run.
ServiceFixture *g_battleService = nullptr;

// Builds a battle with one member per entry of `lives`, each in its own slot and team. Two lives
// give scores 1000 and 2000, gifter ids 300 to 302 and 303 to 305, and 900, 700 and 500 coins for
// each member's three gifters.
QJsonObject benchRecord(const QStringList &lives, const QString &status)
{
    QJsonArray members;
    for (int i = 0; i < lives.size(); ++i) {
        QJsonArray top;
        for (int g = 0; g < 3; ++g)
            top.append(QJsonObject{{"user", QJsonObject{{"id", 300 + i * 3 + g}, {"nickname", "Fã"}}}, {"coins", 900 - g * 200}});
        members.append(QJsonObject{{"liveId", lives[i]}, {"slot", i}, {"team", i}, {"status", "ACCEPTED"},
                                   {"score", 1000 * (i + 1)}, {"streamer", QJsonObject{{"nickname", "Live " + lives[i]}}}, {"top", top}});
    }
    // One clock reading serves both times, so the end lies exactly 120 s after `now`.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {{"id", 1}, {"status", status}, {"kind", "SOLO"}, {"now", now.toString(Qt::ISODateWithMs)},
            {"endsAt", now.addSecs(120).toString(Qt::ISODateWithMs)}, {"members", members}};
}

// The event arrives over the realtime channel; the stage made for it
// receives the other broadcast as a preview.
void BM_BattleEventToOtherFrame(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(480, 860);
        auto *stage = new BattleStage(&window);
        stage->setGeometry(0, 0, 480, 560);
        window.show();
        QElapsedTimer t;
        const int sub = Realtime::instance()->on(QStringLiteral("live:battle"), stage, [stage](const QJsonValue &p) {
            BattleStage::Inputs in;
            in.battle = p.toObject().value(QStringLiteral("battle")).toObject();
            in.myLiveId = QStringLiteral("900");
            // A plain widget stands for the own broadcast, so the wait below depends on the other
            // one's video alone.
            in.myVideo = new QWidget;
            stage->setInputs(in);
        });
        // Started before the event is sent, so the figure covers its delivery, the stage's set-up
        // and the first frame.
        t.start();
        g_battleService->emitEvent(QStringLiteral("live:battle"),
                                   QJsonObject{{"liveId", "900"}, {"battle", benchRecord({"900", "101"}, "LINKED")}});
        // The stage has no feed for 101 until the event is handled, so the pointer is tested
        // before its flag.
        const bool ok = spin([stage] { return stage->feed("101") && stage->feed("101")->hasVideo; }, 20000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        Realtime::instance()->off(sub);
        if (!ok)
            state.SkipWithError("no frame of the other broadcast");
        // Runs the event loop for 300 ms outside the measured time, while the window still exists.
        spin([] { return false; }, 300);
    }
}
// One event per repetition, ten repetitions: the aggregates are taken over ten separate events.
BENCHMARK(BM_BattleEventToOtherFrame)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

// One redraw of the stage (as its 500 ms timer does) and one paint of it.
void BM_FourBroadcastStageFrame(benchmark::State &state)
{
    QWidget window;
    window.resize(480, 860);
    auto *stage = new BattleStage(&window);
    stage->setGeometry(0, 0, 480, 560);
    BattleStage::Inputs in;
    in.battle = benchRecord({"900", "901", "902", "903"}, "ACTIVE");
    in.myLiveId = QStringLiteral("900");
    in.myVideo = new QWidget;
    stage->setInputs(in);
    window.show();
    // Longer than the 500 ms timer's period, so the stage has settled before the loop starts.
    spin([] { return false; }, 600);
    QImage frame(stage->size(), QImage::Format_ARGB32_Premultiplied);
    // The loop never hands control back to the event loop, so the stage's own timer adds no
    // redraws to the count.
    for (auto _ : state) {
        stage->redraw();
        stage->render(&frame);
    }
}
BENCHMARK(BM_FourBroadcastStageFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(argc, argv, "battle_bench", {}, [](tamvo::bench::BenchWorld &w) {
        // runWithService loads no fonts, unlike runOffline, and the stage paints text.
        AppTheme::loadFonts();
        g_battleService = &w.service;
        Api::init();
        const QJsonObject reply = w.service.call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
        bool started = false;
        Session::instance()->start(reply, nullptr, [&](const ApiResult &) { started = true; });
        spin([&] { return started; }, 10000);
        // Connects only after the wait for the session to start.
        Realtime::instance()->connect();
        spin([] { return Realtime::instance()->isConnected(); }, 10000);
    });
}

// What the program costs while nobody touches it, against the stand-in
// service: its CPU over 10 s (every thread, as a share of one core) and its
// resident memory, on the wide sign-in screen, on Home signed in (its feed
// playing), on Home with the window minimised, and on Home covered by a
// conversation: one whose user is live (its header's rings turn) and one
// whose user is not (a still page, so what is left is Home's own cost).
// Each state is one "iteration" whose time is the measured CPU time; the
// counters carry the figures.
#include "BenchStats.h"
#include "BenchService.h"
#include "BenchSignIn.h"

#include "App.h"
#include "chat/ChatPage.h"
#include "core/TokenStore.h"
#include "profile/LiveAvatar.h"
#include "shell/Splash.h"
#include "ui/Navigator.h"

#include "engine/Engine.h"
#include "engine/platform/HeapTuning.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

ServiceFixture *g_service = nullptr;
tamvo::Engine *g_engine = nullptr;
QWidget *g_root = nullptr;

constexpr int kSettleMs = 2000;
constexpr int kMeasureMs = 10000;

QString screenName()
{
    QWidget *w = App::navigator() ? App::navigator()->currentWidget() : nullptr;
    return w ? w->objectName() : QString();
}

// Lets the state settle, then measures the program doing nothing.
void measure(benchmark::State &state)
{
    for (auto _ : state) {
        runFor(kSettleMs);
        const double cpu0 = processMs() / 1000.0;
        QElapsedTimer wall;
        wall.start();
        runFor(kMeasureMs);
        const double cpu = processMs() / 1000.0 - cpu0;
        const double seconds = wall.nsecsElapsed() / 1e9;
        state.SetIterationTime(cpu);
        state.counters["cpu_pct"] = 100.0 * cpu / seconds;
        state.counters["rss_MB"] = residentMB();
    }
}

void BM_IdleSignInWide(benchmark::State &state)
{
    if (!g_root) {
        g_root = App::start(g_engine, nullptr);
        g_root->resize(1400, 860);
        g_root->show();
    }
    if (!spin([] { return screenName() == QLatin1String("login"); }, 20000, 50)) {
        state.SkipWithError(qPrintable(QStringLiteral("the sign-in screen did not open (at %1)").arg(screenName())));
        return;
    }
    measure(state);
}
BENCHMARK(BM_IdleSignInWide)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleHome(benchmark::State &state)
{
    if (!g_root) {
        state.SkipWithError("no program");
        return;
    }
    if (!startOnHome(*g_service, QStringLiteral("ana@tamvo.test"))) {
        state.SkipWithError("Home did not open");
        return;
    }
    measure(state);
}
BENCHMARK(BM_IdleHome)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleHomeMinimised(benchmark::State &state)
{
    if (!g_root || screenName() != QLatin1String("home")) {
        state.SkipWithError("Home is not open");
        return;
    }
    g_root->showMinimized();
    measure(state);
    g_root->showNormal();
}
BENCHMARK(BM_IdleHomeMinimised)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Home under a conversation; `still` asks that nothing on it turns.
void coveredBy(benchmark::State &state, const QString &conversationId, bool still)
{
    if (!g_root || screenName() != QLatin1String("home")) {
        state.SkipWithError("Home is not open");
        return;
    }
    openChat(App::navigator()->currentWidget(), conversationId);
    if (!spin([] { return screenName() == QLatin1String("chatPage"); }, 10000, 50)) {
        state.SkipWithError("the conversation did not open");
        return;
    }
    measure(state);
    if (still) {
        for (const LiveAvatar *a : App::navigator()->currentWidget()->findChildren<LiveAvatar *>()) {
            if (a->turning()) {
                state.SkipWithError("the conversation's user is live: the page was not still");
                break;
            }
        }
    }
    App::navigator()->pop();
}

// Luna, who is live in the demo data.
void BM_IdleHomeCovered(benchmark::State &state) { coveredBy(state, QStringLiteral("c1"), false); }
BENCHMARK(BM_IdleHomeCovered)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Théo, who never goes live in the demo data.
void BM_IdleHomeCoveredStill(benchmark::State &state) { coveredBy(state, QStringLiteral("c3"), true); }
BENCHMARK(BM_IdleHomeCoveredStill)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "idle_bench",
        // The heap tuned as the program's main does, before any thread
        // starts: resident memory is measured as users run it.
        [] { tamvo::tuneHeap(); },
        [](tamvo::bench::BenchWorld &w) {
            g_service = &w.service;
            g_engine = &w.engine;
        },
        [] { delete g_root; });
}

// The app's start: from the entry to the splash's first painted frame (the
// first run in the process is the cold one), and from the splash to Home
// with a stored session against the stand-in service.
#include "BenchStats.h"
#include "BenchService.h"

#include "App.h"
#include "core/Session.h"
#include "core/TokenStore.h"
#include "shell/Splash.h"
#include "ui/Navigator.h"

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

ServiceFixture *g_service = nullptr;
tamvo::Engine *g_engine = nullptr;

// One start of the app's entry; the time to the splash's first frame.
double startToSplashFrame()
{
    QElapsedTimer t;
    t.start();
    QWidget *root = App::start(g_engine, nullptr);
    auto *splash = qobject_cast<Splash *>(App::navigator()->currentWidget());
    bool drawn = false;
    QObject::connect(splash, &Splash::firstFrame, root, [&] { drawn = true; });
    root->resize(1000, 700);
    root->show();
    const bool ok = spin([&] { return drawn; }, 10000);
    const double seconds = t.nsecsElapsed() / 1e9;
    // Let the splash's own requests end before the next start.
    spin([&] { return App::navigator()->currentWidget() != splash; }, 10000);
    delete root;
    QCoreApplication::processEvents();
    return ok ? seconds : -1;
}

void BM_ColdStartToSplashFrame(benchmark::State &state)
{
    for (auto _ : state) {
        const double s = startToSplashFrame();
        if (s < 0)
            state.SkipWithError("no splash frame");
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_ColdStartToSplashFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WarmStartToSplashFrame(benchmark::State &state)
{
    for (auto _ : state) {
        const double s = startToSplashFrame();
        if (s < 0)
            state.SkipWithError("no splash frame");
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_WarmStartToSplashFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The splash's whole path to Home: gate, update check, session restore.
void BM_SplashToHomeStoredSession(benchmark::State &state)
{
    const QJsonObject reply =
        g_service->call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
    const QString token = reply.value("securityToken").toString();
    QWidget *root = App::start(g_engine, nullptr);
    root->resize(1300, 800);
    root->show();
    Navigator *nav = App::navigator();
    for (auto _ : state) {
        bool stored = false;
        TokenStore store;
        store.write(token, [&] { stored = true; });
        spin([&] { return stored; }, 5000);
        QElapsedTimer t;
        t.start();
        nav->replaceAll(new Splash);
        const bool ok = spin([&] { return nav->currentWidget()->objectName() == QLatin1String("home"); }, 10000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ok)
            state.SkipWithError("Home did not open");
    }
    delete root;
}
BENCHMARK(BM_SplashToHomeStoredSession)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(argc, argv, "shell_bench", {}, [](tamvo::bench::BenchWorld &w) {
        g_service = &w.service;
        g_engine = &w.engine;
    });
}

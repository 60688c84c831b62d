// The studio on air with the host's effects renderer on its test camera, the
// look chosen through the effects panel as a streamer does: the whole
// process's CPU (every thread, in cores) before any look, with the look on,
// and after "Nenhum" and "Redefinir" on each tab the look touched. Every
// run starts from a new studio with nothing on; the busiest threads of each
// phase go to the log.
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"

#include "plugin/FxState.h"
#include "plugin/TamvoFxPlugin.h"
#include "FxProcessor.h"

#include "core/Api.h"
#include "core/Platform.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "look/EffectsPanel.h"
#include "look/LiveFxLook.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <algorithm>
#include <ctime>
#include <map>
#include <unistd.h>

using namespace tamvo::app;
using namespace tamvo::bench;

namespace {

Navigator *g_nav = nullptr;
constexpr int kSettleMs = 3000;
constexpr int kMeasureMs = 10000;

// CPU ticks of each of the process's threads, by name.
std::map<QString, double> threadTicks()
{
    std::map<QString, double> out;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || rest.size() < 13)
            continue;
        out[QString::fromUtf8(line.mid(open + 1, close - open - 1))] += rest[11].toDouble() + rest[12].toDouble();
    }
    return out;
}

// Cores the process keeps busy once the state has settled; the busiest
// threads go to the log.
double cores(const char *phase)
{
    runFor(kSettleMs);
    const auto ticks0 = threadTicks();
    const double before = processMs();
    QElapsedTimer wall;
    wall.start();
    runFor(kMeasureMs);
    const double used = (processMs() - before) / double(wall.elapsed());
    std::vector<std::pair<double, QString>> busy;
    for (const auto &[name, t] : threadTicks()) {
        const auto it = ticks0.find(name);
        busy.push_back({(t - (it == ticks0.end() ? 0 : it->second)) / double(sysconf(_SC_CLK_TCK)) * 1000.0
                            / double(wall.elapsed()),
                        name});
    }
    std::sort(busy.rbegin(), busy.rend());
    std::fprintf(stderr, "studio_fx_bench: %s %.2f cores:", phase, used);
    for (size_t i = 0; i < busy.size() && i < 8; ++i)
        std::fprintf(stderr, " %s %.2f", qPrintable(busy[i].second), busy[i].first);
    std::fprintf(stderr, "\n");
    return used;
}

// The shown widget of that name (a rebuilt panel's old ones wait for deletion).
template <typename T = QAbstractButton>
T *find(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<T *> all = top->findChildren<T *>(name);
        if (auto *w = qobject_cast<T *>(top); w && top->objectName() == name)
            all.prepend(w);
        for (T *w : all)
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

bool click(const QString &name)
{
    QAbstractButton *b = nullptr;
    if (!spin([&] { return (b = find(name)); }, 5000)) {
        std::fprintf(stderr, "studio_fx_bench: no %s to click\n", qPrintable(name));
        return false;
    }
    b->click();
    QCoreApplication::processEvents();
    return true;
}

// Whether the settings the renderer holds change a frame.
bool rendering()
{
    return FxProcessor::isActive(FxState::shared().settings());
}

LiveStudio *openOnAir()
{
    LiveStudio::open(g_nav);
    LiveStudio *studio = nullptr;
    if (!spin([&] { return (studio = qobject_cast<LiveStudio *>(g_nav->current())) && studio->state().cameraReady
                           && studio->publisher()->fxAttached; },
              30000))
        return nullptr;
    studio->start();
    if (!spin([&] { return studio->onAir() && studio->subscriptionCount() > 0; }, 30000))
        return nullptr;
    return studio;
}

// `apply`: the clicks in the panel that put the look on; `reset`: those
// that take it off ("Nenhum", then "Redefinir" on each tab it touched).
void BM_LookThenReset(benchmark::State &state, QStringList apply, QStringList reset)
{
    for (auto _ : state) {
        LiveLook::instance()->resetForTesting();
        LiveLook::instance()->loaded = true;
        LiveStudio *studio = openOnAir();
        if (!studio) {
            state.SkipWithError("the studio did not go on air with the renderer");
            break;
        }
        const double before = cores("before");

        studio->openEffects();
        if (!std::all_of(apply.cbegin(), apply.cend(), click)) {
            state.SkipWithError("the look could not be chosen");
            break;
        }
        spin([] { return rendering(); }, 5000);
        const double withLook = cores("look");

        if (!std::all_of(reset.cbegin(), reset.cend(), click)) {
            state.SkipWithError("the look could not be reset");
            break;
        }
        if (auto *panel = find<EffectsPanel>(QStringLiteral("effectsPanel")))
            panel->close();
        spin([] { return !rendering(); }, 5000);
        const double after = cores("after");

        state.counters["before_cores"] = before;
        state.counters["look_cores"] = withLook;
        state.counters["after_cores"] = after;
        state.counters["after_over_before"] = before > 0 ? after / before : 0;
        state.counters["rendering_after"] = rendering() ? 1 : 0;
        g_nav->pop();
        spin([] { return false; }, 1000);
    }
}
// Presets: makeup alone; makeup with skin beauty, taken off on both tabs;
// the same left on the beauty tab ("Nenhum" keeps a preset's skin beauty, so
// the renderer and the face worker go on: rendering_after is 1); makeup
// with a filter.
BENCHMARK_CAPTURE(BM_LookThenReset, preset, QStringList{"fxEffect_sardinhas"},
                  QStringList{"fxEffectNone", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookThenReset, preset_beauty, QStringList{"fxEffect_morangoMel"},
                  QStringList{"fxEffectNone", "fxReset", "fxTab_beauty", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookThenReset, preset_beauty_kept, QStringList{"fxEffect_morangoMel"},
                  QStringList{"fxEffectNone", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookThenReset, preset_filter, QStringList{"fxCat_vibe", "fxEffect_bronzeVerao"},
                  QStringList{"fxEffectNone", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
// A makeup look; a background (the person mask); a face sticker.
BENCHMARK_CAPTURE(BM_LookThenReset, makeup_look, QStringList{"fxTab_makeup", "fxLook_glam"},
                  QStringList{"fxLook_none", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookThenReset, background, QStringList{"fxTab_background", "fxBackground_blur"},
                  QStringList{"fxBackground_none", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LookThenReset, sticker, QStringList{"fxTab_stickers", "fxSticker_cat"},
                  QStringList{"fxSticker_none", "fxReset"})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "studio_fx_bench",
        [] {
            qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
            if (qEnvironmentVariableIsEmpty("TAMVO_FX_RESOURCES"))
                qputenv("TAMVO_FX_RESOURCES", QByteArray(TAMVO_BIN_DIR "/tamvo_fx_resources"));
            if (qEnvironmentVariableIsEmpty("DISPLAY"))
                qputenv("EGL_PLATFORM", "surfaceless");
        },
        [](tamvo::bench::BenchWorld &world) {
            AppTheme::loadFonts();
            // Left to the process's end, with the application.
            new TamvoFxPlugin(world.engine.hostMessenger(), qApp);
            LiveLook::bridgePublisher();
            g_nav = signedInWindow(world.service, QStringLiteral("rafa@tamvo.test"));
        });
}

// The studio on air with the host's effects renderer on its test camera, the
// look chosen through the effects panel as a streamer does: the whole
// process's CPU (every thread, in cores) and resident memory before any
// look, with the look on, and after "Nenhum" and "Redefinir" on each tab the
// look touched; and the studio on air against the bare capture and encode
// chain, with and without the panel open. Every run starts from a new studio
// with nothing on; the busiest threads of each phase and the machine's load
// go to the log.
#include "BenchBeside.h"
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"
#include "BenchUi.h"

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
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tamvo::app;
using namespace tamvo::bench;

namespace {

Navigator *g_nav = nullptr;
constexpr int kSettleMs = 3000;
constexpr int kMeasureMs = 10000;

Phase cores(const char *phase, int settleMs = kSettleMs)
{
    return measurePhase("studio_fx_bench", phase, settleMs, kMeasureMs);
}

bool click(const QString &name)
{
    return clickShown("studio_fx_bench", name);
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

// The studio on air with no look against the bare capture and encode chain
// at the same settings (the size, frame rate and bit rate its sender used),
// measured just after it; then with the effects panel open against the
// studio without it.
void BM_OnAirAgainstBareChain(benchmark::State &state)
{
    for (auto _ : state) {
        LiveLook::instance()->resetForTesting();
        LiveLook::instance()->loaded = true;
        LiveStudio *studio = openOnAir();
        if (!studio) {
            state.SkipWithError("the studio did not go on air with the renderer");
            break;
        }
        const Phase onAir = cores("on air");
        const LivePublisher *pub = studio->publisher();
        const QString tier = pub->tier;
        const int kbps = LiveQuality::videoKbps(pub->tier, pub->kbps);
        studio->openEffects();
        if (!spin([] { return shownWidget<EffectsPanel>(QStringLiteral("effectsPanel")); }, 5000)) {
            state.SkipWithError("the effects panel did not open");
            break;
        }
        const Phase panel = cores("panel open");
        if (auto *p = shownWidget<EffectsPanel>(QStringLiteral("effectsPanel")))
            p->close();
        g_nav->pop();
        spin([] { return false; }, 1000);
        // The bare chain sends the full picture at 30 frames a second.
        if (tier != QLatin1String("full")) {
            state.SkipWithError(qPrintable(QStringLiteral("the studio sent at the \"%1\" tier").arg(tier)));
            break;
        }
        const Phase bare = measureBareChain("studio_fx_bench", kSettleMs, kMeasureMs, kbps * 1000);
        if (bare.cores <= 0) {
            state.SkipWithError("the bare chain did not run");
            break;
        }
        reportPhase(state, "bare", bare);
        reportPhase(state, "on_air", onAir);
        reportPhase(state, "panel", panel);
        state.counters["video_kbps"] = kbps;
        state.counters["on_air_over_bare"] = onAir.cores / bare.cores;
        state.counters["panel_over_on_air"] = onAir.cores > 0 ? panel.cores / onAir.cores : 0;
        std::fprintf(stderr, "studio_fx_bench: on air %.2f / bare %.2f = %.2fx; panel open %.2f = %.2fx of on air\n",
                     onAir.cores, bare.cores, onAir.cores / bare.cores, panel.cores,
                     onAir.cores > 0 ? panel.cores / onAir.cores : 0.0);
    }
}
BENCHMARK(BM_OnAirAgainstBareChain)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        const Phase before = cores("before");

        studio->openEffects();
        if (!std::all_of(apply.cbegin(), apply.cend(), click)) {
            state.SkipWithError("the look could not be chosen");
            break;
        }
        spin([] { return rendering(); }, 5000);
        const Phase withLook = cores("look");

        if (!std::all_of(reset.cbegin(), reset.cend(), click)) {
            state.SkipWithError("the look could not be reset");
            break;
        }
        if (auto *panel = shownWidget<EffectsPanel>(QStringLiteral("effectsPanel")))
            panel->close();
        spin([] { return !rendering(); }, 5000);
        // The renderer of a look gone goes a few seconds later, joining a
        // variant still compiling: measured once that is over.
        const Phase after = cores("after", kSettleMs + 6000);

        reportPhase(state, "before", before);
        reportPhase(state, "look", withLook);
        reportPhase(state, "after", after);
        state.counters["after_over_before"] = before.cores > 0 ? after.cores / before.cores : 0;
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

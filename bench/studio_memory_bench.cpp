// Memory the program keeps after a live, against the stand-in service: the
// whole program signed in as a streamer on Home, then the studio as a
// streamer uses it: on air with the effects renderer on the test camera, two
// looks applied through the effects panel and reset, the live ended and its
// summary closed, back on Home. Resident memory on Home before and after,
// and after each step; the heap's figures tell memory in use from memory
// freed but kept by the allocator.
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"
#include "BenchUi.h"
#include "support/ProcessMemory.h"
#include "support/ProcessThreads.h"

#include "plugin/TamvoFxPlugin.h"

#include "App.h"
#include "look/EffectsPanel.h"
#include "look/LiveFxLook.h"
#include "media/LiveMediaPublisher.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"

#include "engine/platform/HeapTuning.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <algorithm>
#include <map>
#include <cstdio>
#include <malloc.h>

using namespace tamvo::app;
using namespace tamvo::bench;

namespace {

tamvo::test::ServiceFixture *g_service = nullptr;
tamvo::Engine *g_engine = nullptr;
QWidget *g_root = nullptr;
constexpr int kWaitMs = 30000;

QWidget *current()
{
    return App::navigator() ? App::navigator()->currentWidget() : nullptr;
}

struct Memory {
    double rss = 0;
    double written = 0; // RssAnon + RssShmem
};

// Resident and written memory and the heap (in use, free but kept) in MB,
// logged.
Memory memoryAt(const char *step)
{
    const struct mallinfo2 m = mallinfo2();
    const Memory now{residentMB(), writtenMB()};
    // Threads too: the renderer's and the pipelines' should be gone on Home.
    const qsizetype threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    std::fprintf(stderr,
                 "studio_memory_bench: %s rss %.1f MB, anon+shmem %.1f MB, heap in use %.1f MB, free but kept %.1f MB, "
                 "%d threads, load %.1f\n",
                 step, now.rss, now.written, double(m.uordblks + m.hblkhd) / 1048576.0, double(m.fordblks) / 1048576.0,
                 int(threads), loadAverage());
    return now;
}

using tamvo::test::MappingMemory;
using tamvo::test::threadNames;

// The process's resident memory no other process maps (MB): under Xvfb the
// X server renders GLX with the same software driver, and the pages of its
// code both hold count in each one's resident memory.
double privateMB(const std::map<QString, MappingMemory> &mappings)
{
    double kb = 0;
    for (const auto &[name, m] : mappings)
        kb += m.privateCleanKb + m.privateDirtyKb;
    return kb / 1024.0;
}

// The mappings that grew most between two readings, to the log.
void logGrowth(const std::map<QString, MappingMemory> &before, const std::map<QString, MappingMemory> &after)
{
    struct Grown {
        double kb, dirtyKb, sharedKb;
        QString name;
        // What the process wrote counts; a library's clean pages do not.
        bool operator<(const Grown &o) const { return dirtyKb < o.dirtyKb; }
    };
    std::vector<Grown> grown;
    for (const auto &[name, r] : after) {
        const auto it = before.find(name);
        const MappingMemory was = it == before.end() ? MappingMemory{} : it->second;
        grown.push_back({r.residentKb - was.residentKb, r.writtenKb - was.writtenKb, r.sharedKb - was.sharedKb, name});
    }
    std::sort(grown.rbegin(), grown.rend());
    for (size_t i = 0; i < grown.size() && i < 12; ++i)
        std::fprintf(stderr, "studio_memory_bench:   %+.1f MB (written %+.1f MB, shared %+.1f MB) %s\n",
                     grown[i].kb / 1024.0, grown[i].dirtyKb / 1024.0, grown[i].sharedKb / 1024.0,
                     qPrintable(grown[i].name));
}

// The threads there are more of than before, to the log.
void logNewThreads(const std::map<QString, int> &before, const std::map<QString, int> &after)
{
    for (const auto &[name, count] : after) {
        const auto it = before.find(name);
        const int more = count - (it == before.end() ? 0 : it->second);
        if (more > 0)
            std::fprintf(stderr, "studio_memory_bench:   thread %s +%d\n", qPrintable(name), more);
    }
}

bool click(const QString &name)
{
    return clickShown("studio_memory_bench", name, 300);
}

bool clickAll(const QStringList &names)
{
    return std::all_of(names.cbegin(), names.cend(), click);
}

// A look's few seconds on air.
bool settle()
{
    runFor(3000);
    return true;
}

void BM_HomeAroundStudio(benchmark::State &state)
{
    g_root = startProgram(*g_engine);
    if (!startOnHome(*g_service, QStringLiteral("rafa@tamvo.test"))) {
        state.SkipWithError("Home did not open");
        return;
    }
    for (auto _ : state) {
        runFor(3000);
        // Both readings on a trimmed heap.
        tamvo::releaseFreedMemory();
        const Memory before = memoryAt("home before");
        const auto mappingsBefore = tamvo::test::memoryByMapping();
        const double privateBefore = privateMB(mappingsBefore);
        const auto threadsBefore = threadNames();
        LiveStudio::open(current());
        LiveStudio *studio = nullptr;
        if (!spin([&] { return (studio = qobject_cast<LiveStudio *>(current())) && studio->state().cameraReady
                               && studio->publisher()->fxAttached; },
                  kWaitMs)) {
            state.SkipWithError("the studio did not open with the renderer");
            return;
        }
        studio->start();
        if (!spin([&] { return studio->onAir(); }, kWaitMs)) {
            state.SkipWithError("the studio did not go on air");
            return;
        }
        runFor(2000);
        const Memory onAir = memoryAt("on air");
        studio->openEffects();
        // A preset with skin beauty, then a makeup look; each taken off as
        // a streamer does ("Nenhum", then "Redefinir" on each tab it touched).
        const bool looks = clickAll({"fxEffect_morangoMel"}) && settle()
                           && clickAll({"fxEffectNone", "fxReset", "fxTab_beauty", "fxReset"})
                           && clickAll({"fxTab_makeup", "fxLook_glam"}) && settle()
                           && clickAll({"fxLook_none", "fxReset"});
        if (!looks) {
            state.SkipWithError("the looks could not be applied and reset");
            return;
        }
        if (auto *panel = shownWidget<EffectsPanel>(QStringLiteral("effectsPanel")))
            panel->close();
        // The renderer of a look gone goes after a few seconds.
        runFor(5000);
        const Memory reset = memoryAt("looks reset");
        studio->end();
        QPointer<LiveStudio> page(studio);
        if (!click(QStringLiteral("confirmAccept")) || !spin([] { return shownWidget(QStringLiteral("summaryClose")); }, kWaitMs)
            || !click(QStringLiteral("summaryClose"))) {
            state.SkipWithError("the live did not end with its summary");
            return;
        }
        // Deletion waits for an event loop of its own: spin's does not run it.
        for (int waited = 0; page && waited < kWaitMs; waited += 50)
            runFor(50);
        if (page || !current() || current()->objectName() != QLatin1String("home")) {
            state.SkipWithError(page ? "the studio was not deleted" : "the studio did not close onto Home");
            return;
        }
        runFor(5000);
        const Memory after = memoryAt("home after");
        const auto mappingsAfter = tamvo::test::memoryByMapping();
        const double privateAfter = privateMB(mappingsAfter);
        logGrowth(mappingsBefore, mappingsAfter);
        logNewThreads(threadsBefore, threadNames());
        // What the allocator could still give back (freed late); the rest of
        // the heap's growth is pages shared with blocks in use.
        tamvo::releaseFreedMemory();
        const Memory trimmed = memoryAt("home after, heap trimmed again");
        state.counters["rss_home_before_MB"] = before.rss;
        state.counters["rss_on_air_MB"] = onAir.rss;
        state.counters["rss_looks_reset_MB"] = reset.rss;
        state.counters["rss_home_after_MB"] = after.rss;
        state.counters["growth_MB"] = after.rss - before.rss;
        state.counters["anon_shmem_home_before_MB"] = before.written;
        state.counters["anon_shmem_home_after_MB"] = trimmed.written;
        state.counters["growth_anon_shmem_MB"] = trimmed.written - before.written;
        state.counters["private_home_before_MB"] = privateBefore;
        state.counters["private_home_after_MB"] = privateAfter;
        state.counters["growth_private_MB"] = privateAfter - privateBefore;
        state.counters["load"] = loadAverage();
    }
}
BENCHMARK(BM_HomeAroundStudio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "studio_memory_bench",
        [] {
            // As the program's main does, before any thread starts.
            tamvo::tuneHeap();
            qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
            if (qEnvironmentVariableIsEmpty("TAMVO_FX_RESOURCES"))
                qputenv("TAMVO_FX_RESOURCES", QByteArray(TAMVO_BIN_DIR "/tamvo_fx_resources"));
            if (qEnvironmentVariableIsEmpty("DISPLAY"))
                qputenv("EGL_PLATFORM", "surfaceless");
        },
        [](tamvo::bench::BenchWorld &w) {
            g_service = &w.service;
            g_engine = &w.engine;
            // Left to the process's end, with the application.
            new TamvoFxPlugin(w.engine.hostMessenger(), qApp);
        },
        [] { delete g_root; });
}

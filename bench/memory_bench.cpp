// Memory the program keeps as a user comes and goes, against the stand-in
// service: the whole program signed in on Home, then 50 rounds of opening and
// leaving a live room (to its first video frame), a short video (playing)
// and a conversation (its messages shown), each round another room and
// video. Resident memory after the first round and after the last; the
// growth between them is what the rounds kept. The heap's own figures tell
// memory in use from memory freed but kept by the allocator, and a trim at
// the end shows how much of the latter the allocator gives back.
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"

#include "App.h"
#include "chat/ChatBubbles.h"
#include "chat/ChatPage.h"
#include "core/TokenStore.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "shell/Splash.h"
#include "ui/Navigator.h"
#include "videos/VideoPost.h"
#include "videos/VideoViewer.h"

#include "engine/media/VideoPlayer.h"
#include "engine/platform/HeapTuning.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <cstdio>
#include <numeric>
#include <malloc.h>

using namespace tamvo::app;
using namespace tamvo::bench;

namespace {

tamvo::test::ServiceFixture *g_service = nullptr;
tamvo::Engine *g_engine = nullptr;
QWidget *g_root = nullptr;

// Rounds, 50 unless TAMVO_BENCH_ROUNDS says (a run under heaptrack, say).
int rounds()
{
    const int n = qEnvironmentVariableIntValue("TAMVO_BENCH_ROUNDS");
    return n > 0 ? n : 50;
}
// Generous: under a heap profiler a first frame takes many times as long.
constexpr int kWaitMs = 60000;
const QStringList kRooms = {"101", "102", "103"};
const QStringList kVideos = {"201", "202", "203", "204", "205", "206"};

QWidget *current()
{
    return App::navigator() ? App::navigator()->currentWidget() : nullptr;
}

// The heap as the allocator sees it: in use, and free but kept.
std::pair<double, double> heapMB()
{
    const struct mallinfo2 m = mallinfo2();
    return {double(m.uordblks + m.hblkhd) / 1048576.0, double(m.fordblks) / 1048576.0};
}

// Leaves the page on top and waits until it is gone.
bool leave(QWidget *page)
{
    QPointer<QWidget> gone(page);
    App::navigator()->pop();
    // Deletion waits for an event loop of its own: spin's does not run it.
    for (int waited = 0; gone && waited < kWaitMs; waited += 20)
        runFor(20);
    runFor(100);
    return !gone;
}

bool roomRound(int i)
{
    LivePage *page = LivePage::open(current(), kRooms[i % kRooms.size()], {}, false);
    if (!page || !spin([&] { return page->room() && page->room()->state().hasVideo; }, kWaitMs)) {
        std::fprintf(stderr, "memory_bench: page %p room %p likes %lld top %s\n", (void *)page,
                     page ? (void *)page->room() : nullptr, page && page->room() ? (long long)page->room()->state().likes : -1LL,
                     current() ? qPrintable(current()->objectName()) : "");
        return false;
    }
    return leave(page);
}

bool videoRound(int i)
{
    openVideo(current(), kVideos[i % kVideos.size()]);
    VideoViewer *viewer = nullptr;
    const bool playing = spin([&] {
        viewer = current() ? current()->findChild<VideoViewer *>() : nullptr;
        VideoPost *post = viewer ? viewer->page(viewer->current()) : nullptr;
        return post && post->player() && post->player()->isPlaying() && post->player()->position() > 0;
    }, kWaitMs);
    return playing && leave(current());
}

bool chatRound()
{
    openChat(current(), QStringLiteral("c1"));
    ChatPage *chat = nullptr;
    const bool shown = spin([&] {
        chat = qobject_cast<ChatPage *>(current());
        if (!chat && current())
            chat = current()->findChild<ChatPage *>();
        return chat && chat->messages() && chat->messages()->rowCount() > 0;
    }, kWaitMs);
    return shown && leave(current());
}

void BM_OpenAndLeave(benchmark::State &state)
{
    g_root = startProgram(*g_engine);
    if (!startOnHome(*g_service, QStringLiteral("ana@tamvo.test"))) {
        state.SkipWithError("Home did not open");
        return;
    }
    runFor(3000);
    const double home = residentMB();
    for (auto _ : state) {
        double first = 0, warm = 0;
        const double cpu0 = processMs();
        for (int i = 0; i < rounds(); ++i) {
            const char *failed = !roomRound(i) ? "room" : !videoRound(i) ? "video" : !chatRound() ? "conversation" : nullptr;
            if (failed) {
                state.SkipWithError(qPrintable(QStringLiteral("round %1: the %2 did not get through (at %3)")
                                                   .arg(i + 1)
                                                   .arg(QLatin1String(failed))
                                                   .arg(current() ? current()->objectName() : QString())));
                return;
            }
            const auto [used, kept] = heapMB();
            std::fprintf(stderr, "memory_bench: round %d rss %.1f MB, heap in use %.1f MB, free but kept %.1f MB\n",
                         i + 1, residentMB(), used, kept);
            if (i == 0)
                first = residentMB();
            // Every room and video has been seen once by now.
            if (i + 1 == std::lcm(kRooms.size(), kVideos.size()))
                warm = residentMB();
        }
        const double cpu = processMs() - cpu0;
        runFor(2000);
        const double last = residentMB();
        const auto [used, kept] = heapMB();
        malloc_trim(0);
        state.counters["rss_home_MB"] = home;
        state.counters["rss_first_MB"] = first;
        state.counters["rss_last_MB"] = last;
        state.counters["growth_MB"] = last - first;
        state.counters["growth_after_warm_MB"] = warm > 0 ? last - warm : 0;
        state.counters["heap_used_MB"] = used;
        state.counters["heap_kept_MB"] = kept;
        state.counters["rss_trimmed_MB"] = residentMB();
        // CPU of the rounds, every thread: what the allocator's settings cost.
        state.counters["cpu_s"] = cpu / 1000.0;
    }
}
BENCHMARK(BM_OpenAndLeave)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "memory_bench",
        [] {
            // As the program's main does, before any thread starts; the
            // allocator's defaults with TAMVO_BENCH_DEFAULT_HEAP=1, to compare.
            if (qEnvironmentVariable("TAMVO_BENCH_DEFAULT_HEAP") != QLatin1String("1"))
                tamvo::tuneHeap();
            qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        },
        [](tamvo::bench::BenchWorld &w) {
            g_service = &w.service;
            g_engine = &w.engine;
        },
        [] { delete g_root; });
}

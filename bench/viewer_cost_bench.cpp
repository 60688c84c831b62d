// What watching costs, against the stand-in service with its demo crowd on
// (chat lines, likes and entries in every watched broadcast, a gift every
// 15 s): the whole process's CPU (every thread, as a share of one core), the
// GUI thread's alone and the resident memory,
//  - in a live room as a viewer, beside the same broadcast shown bare (one
//    video view filling a window of the same size): what the room adds to the
//    video itself;
//  - on Home with its feed playing, beside the feed's first clip played bare
//    the same way at the size Home shows it, measured first in the same
//    process before the program starts (its memory is the floor of any
//    window showing that video).
// Each state is one "iteration" whose time is the process's CPU time; the
// counters carry the figures and `x_ref` the ratio to the reference. Run one
// state per process (--benchmark_filter) where memory matters.
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"

#include "App.h"
#include "media/LiveMediaViewer.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "ui/Navigator.h"
#include "videos/VideoPost.h"

#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"
#include "engine/media/VideoView.h"
#include "engine/platform/HeapTuning.h"

#include <QJsonArray>

#include <cstdio>
#include <map>

using namespace tamvo::app;
using namespace tamvo::bench;
using tamvo::test::ServiceFixture;

namespace {

ServiceFixture *g_service = nullptr;
tamvo::Engine *g_engine = nullptr;
// The program's own window at its first size, and the card Home's feed
// shows its clip in there (its frames' size, reported as frame_w × frame_h).
const QSize kWindow(1280, 820);
const QSize kCard(372, 661);
constexpr int kSettleMs = 3000;
constexpr int kMeasureMs = 15000; // one demo gift in each window

struct Cost {
    double process = 0; // % of one core
    double gui = 0;     // % of one core
    double rss = 0;     // MB
};
std::map<std::string, Cost> g_refs;

Cost measureNow()
{
    runFor(kSettleMs);
    const double p0 = processMs(), g0 = threadMs();
    QElapsedTimer wall;
    wall.start();
    runFor(kMeasureMs);
    const double ms = wall.nsecsElapsed() / 1e6;
    return {100.0 * (processMs() - p0) / ms, 100.0 * (threadMs() - g0) / ms, residentMB()};
}

void report(benchmark::State &state, const Cost &c, const char *reference)
{
    state.SetIterationTime(c.process * kMeasureMs / 100.0 / 1000.0);
    state.counters["cpu_pct"] = c.process;
    state.counters["gui_pct"] = c.gui;
    state.counters["rss_MB"] = c.rss;
    const auto ref = g_refs.find(reference);
    if (ref == g_refs.end() || ref->second.process <= 0)
        return;
    state.counters["x_ref_cpu"] = c.process / ref->second.process;
    state.counters["x_ref_gui"] = ref->second.gui > 0 ? c.gui / ref->second.gui : 0;
    state.counters["x_ref_rss"] = c.rss / ref->second.rss;
}

// A top-level window of `size` with one video view filling it.
tamvo::media::VideoView *bareWindow(QSize size)
{
    auto *view = new tamvo::media::VideoView;
    view->setCover(true);
    view->resize(size);
    view->show();
    return view;
}

// ---- the room -------------------------------------------------------------

Navigator *g_nav = nullptr;

Navigator *roomWindow()
{
    if (!g_nav)
        g_nav = signedInWindow(*g_service, QStringLiteral("ana@tamvo.test"));
    g_nav->resize(kWindow);
    return g_nav;
}

// A bare reference, measured once `shown` holds and kept for the screen
// measured beside it.
void measureReference(benchmark::State &state, const char *key, const std::function<bool()> &shown, const char *missing)
{
    if (!spin(shown, 20000, 20)) {
        state.SkipWithError(missing);
        return;
    }
    const Cost c = measureNow();
    g_refs[key] = c;
    report(state, c, "");
}

void BM_RoomBareVideo(benchmark::State &state)
{
    roomWindow();
    for (auto _ : state) {
        auto *viewer = new LiveViewer;
        bool answered = false;
        viewer->watch(QStringLiteral("101"), false, true, [&](const ApiResult &) { answered = true; });
        tamvo::media::VideoView *view = bareWindow(kWindow);
        view->setRenderer(viewer->renderer());
        measureReference(state, "room", [&] { return answered && viewer->renderer()->framesShown() > 0; }, "no video");
        delete view;
        viewer->dispose();
        viewer->deleteLater();
        runFor(500);
    }
}
BENCHMARK(BM_RoomBareVideo)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RoomCrowd(benchmark::State &state)
{
    Navigator *nav = roomWindow();
    for (auto _ : state) {
        auto *page = LivePage::open(nav, QStringLiteral("101"), {}, false);
        if (!spin([&] { return page->room() && page->room()->state().entered && page->room()->state().hasVideo; },
                  20000, 20)) {
            state.SkipWithError("the room did not show its video");
        } else {
            const Cost c = measureNow();
            report(state, c, "room");
            state.counters["lines"] = double(page->room()->state().chat.size());
        }
        nav->pop();
        runFor(500);
    }
}
BENCHMARK(BM_RoomCrowd)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Home -----------------------------------------------------------------

QWidget *g_root = nullptr;

// The address of the feed's first clip, as Home will show it first.
QString firstClip()
{
    const QJsonObject login =
        g_service->call("POST", "/user/login", {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
    const QJsonObject feed =
        g_service->call("GET", "/video/feed", {}, nullptr, login.value("securityToken").toString().toUtf8());
    return feed.value("rows").toArray().at(0).toObject().value("url").toString();
}

void BM_HomeBareVideo(benchmark::State &state)
{
    for (auto _ : state) {
        const QString url = firstClip();
        auto *player = tamvo::media::VideoPlayer::network(QUrl(url));
        player->setLooping(true);
        player->setFrameSize(kCard);
        auto *renderer = new tamvo::media::VideoRenderer(player);
        renderer->initialize();
        renderer->setSource(player->stream());
        tamvo::media::VideoView *view = bareWindow(kCard);
        view->setRenderer(renderer);
        bool ready = false;
        player->initialize([&](const tamvo::media::MediaError &e) {
            ready = e.isNull();
            if (ready)
                player->play();
        });
        if (url.isEmpty())
            state.SkipWithError("the clip did not play");
        else
            measureReference(state, "home", [&] { return ready && renderer->framesShown() > 0; }, "the clip did not play");
        delete view;
        player->release();
        delete player;
        runFor(500);
    }
}
BENCHMARK(BM_HomeBareVideo)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HomePlaying(benchmark::State &state)
{
    for (auto _ : state) {
        if (!g_root) {
            g_root = App::start(g_engine, nullptr);
            g_root->resize(kWindow);
            g_root->show();
        }
        if (!startOnHome(*g_service, QStringLiteral("ana@tamvo.test"))) {
            state.SkipWithError("Home did not open");
            continue;
        }
        const bool playing = spin([] {
            for (const VideoPost *post : g_root->findChildren<VideoPost *>())
                if (post->player() && post->player()->isPlaying())
                    return true;
            return false;
        }, 20000, 50);
        if (!playing) {
            state.SkipWithError("the feed did not play");
            continue;
        }
        report(state, measureNow(), "home");
        for (const VideoPost *post : g_root->findChildren<VideoPost *>())
            if (post->player() && post->player()->isPlaying()) {
                state.counters["frame_w"] = post->player()->frameSize().width();
                state.counters["frame_h"] = post->player()->frameSize().height();
            }
    }
}
BENCHMARK(BM_HomePlaying)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The crowd of `./dev run`, read by the service when it starts.
    qputenv("TAMVO_DEMO_CROWD", "1");
    qputenv("TAMVO_DEMO_GIFT_SECONDS", "15");
    return runWithService(
        argc, argv, "viewer_cost_bench",
        // The heap tuned as the program's main does: memory as users see it.
        [] { tamvo::tuneHeap(); },
        [](BenchWorld &w) {
            g_service = &w.service;
            g_engine = &w.engine;
            AppTheme::loadFonts();
        },
        [] {
            delete g_root;
            delete g_nav;
        });
}

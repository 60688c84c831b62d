// Guest feeds against the stand-in service on loopback: the largest grid
// (nine cells, eight scripted guests on generated streams) received by one
// viewer. A guest publishing anew (a new rev) to the first decoded frame of
// its new receiver (the stream already flowing), seat by seat; and the process CPU of all eight feeds.
#include "BenchService.h"
#include "BenchSignIn.h"
#include "BenchStats.h"

#include "core/Api.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "engine/media/VideoRenderer.h"
#include "guests/GuestFeeds.h"

#include <QElapsedTimer>
#include <ctime>

using namespace tamvo::app;
using namespace tamvo::bench;

namespace {

tamvo::test::ServiceFixture *g_guestService = nullptr;
GuestFeeds *g_guestFeeds = nullptr;
constexpr int kFirstGuest = 301;
constexpr int kGuests = 8;


void guestAct(int userId, const QString &act, QJsonObject extra = {})
{
    extra["liveId"] = "101";
    extra["userId"] = userId;
    extra["act"] = act;
    g_guestService->call("POST", "/__test/guests/act", extra);
}

bool guestShowing(const QString &id)
{
    tamvo::media::VideoRenderer *r = g_guestFeeds->rendererOf(id);
    return r && r->framesShown() > 0;
}

void BM_NewRevToFirstFrame(benchmark::State &state)
{
    static int seat = 0;
    for (auto _ : state) {
        const QString id = QString::number(kFirstGuest + seat);
        seat = (seat + 1) % kGuests;
        // From the moment the new rev reaches the feeds (the guest's new
        // stream already flows) to the new receiver's first shown frame.
        QElapsedTimer t;
        QMetaObject::Connection c = QObject::connect(g_guestFeeds, &GuestFeeds::connecting, [&](const QString &who, int attempt) {
            if (who == id && attempt == 0)
                t.start();
        });
        guestAct(id.toInt(), "reconnect");
        const bool ok = spin([&] { return t.isValid() && guestShowing(id); }, 20000);
        QObject::disconnect(c);
        state.SetIterationTime(t.isValid() ? t.nsecsElapsed() / 1e9 : 20.0);
        if (!ok)
            state.SkipWithError("the guest's new feed showed no frame");
    }
}
BENCHMARK(BM_NewRevToFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(2 * kGuests)->ReportAggregatesOnly()->Unit(benchmark::kMillisecond);

void BM_AllFeedsCpu(benchmark::State &state)
{
    for (auto _ : state) {
        const double cpu = processMs();
        QElapsedTimer t;
        t.start();
        spin([] { return false; }, 5000);
        const double wall = double(t.elapsed());
        state.counters["cpu_percent_of_one_core"] = 100.0 * (processMs() - cpu) / wall;
        int showing = 0;
        for (int i = 0; i < kGuests; ++i)
            showing += guestShowing(QString::number(kFirstGuest + i));
        state.counters["feeds_showing"] = showing;
    }
}
BENCHMARK(BM_AllFeedsCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tamvo::bench::runWithService(
        argc, argv, "guests_feed_bench", [] { qputenv("TAMVO_MEDIA_TEST_SOURCES", "1"); },
        [](tamvo::bench::BenchWorld &world) {
            g_guestService = &world.service;
            Api::init();
            signIn(world.service, QStringLiteral("ana@tamvo.test"));
            // Left to the process's end, with the application.
            auto *owner = new QObject;
            g_guestFeeds = new GuestFeeds([] {}, owner);
            Realtime::instance()->on("live:guests", owner, [](const QJsonValue &p) {
                if (auto s = GuestsState::from(p); s && s->liveId == QLatin1String("101"))
                    g_guestFeeds->sync(s, QStringLiteral("1"));
            });
            bool joined = false;
            Realtime::instance()->join("101", false, owner, [&](const QJsonObject &) { joined = true; });
            spin([&] { return joined; }, 10000);
            guestAct(kFirstGuest, "layout", {{"layout", "GRID9"}});
            for (int i = 0; i < kGuests; ++i)
                guestAct(kFirstGuest + i, "sit", {{"tone", true}});
            const bool all = spin(
                [] {
                    for (int i = 0; i < kGuests; ++i)
                        if (!guestShowing(QString::number(kFirstGuest + i)))
                            return false;
                    return true;
                },
                60000);
            if (!all)
                std::fprintf(stderr, "guests_feed_bench: not every seat showed a frame\n");
        });
}

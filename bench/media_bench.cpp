// Live media on loopback against the stand-in service: time from a watch
// request to the first decoded frame, and the CPU a 720p30 publish costs
// with the software encoder (test camera and microphone included).
#include "BenchStats.h"
#include "support/ServiceFixture.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <ctime>
#include <optional>

using namespace tamvo::media;
using tamvo::test::ServiceFixture;

using namespace tamvo::bench;

namespace {

struct Setup {
    ServiceFixture service;
    MediaEngine *engine = nullptr;
    QByteArray streamer;
    MediaStream *stream = nullptr;
    PeerConnection *publisher = nullptr;
    bool ok = false;
    // Google Benchmark 1.7 crashes computing a benchmark's statistics when
    // its first repetition failed and a later one did not: a failed first
    // watch fails the rest.
    bool watched = false;
    bool firstWatchFailed = false;
};

Setup *g_setup = nullptr;

QVariantMap config(const QJsonObject &reply)
{
    return {{"iceServers", reply.value("iceServers").toArray().toVariantList()}, {"bundlePolicy", "max-bundle"}};
}

bool describe(PeerConnection *pc, bool local, const QString &type, const QString &sdp)
{
    std::optional<bool> ok;
    auto cb = [&ok](const MediaError &e) { ok = e.isNull(); };
    if (local)
        pc->setLocalDescription(type, sdp, cb);
    else
        pc->setRemoteDescription(type, sdp, cb);
    return spin([&] { return ok.has_value(); }, 10000) && *ok;
}

QString create(PeerConnection *pc, bool offer)
{
    std::optional<QString> sdp;
    auto cb = [&sdp](const QString &s, const MediaError &) { sdp = s; };
    offer ? pc->createOffer(cb) : pc->createAnswer(cb);
    spin([&] { return sdp.has_value(); }, 10000);
    return sdp.value_or(QString());
}

// Publishes the test camera and microphone of broadcast 101 once.
bool publish(Setup &s)
{
    if (!s.service.start())
        return false;
    s.streamer = s.service.call("POST", "/user/login", {{"login", "luna@tamvo.test"}, {"password", "tamvo123"}})
                     .value("securityToken").toString().toUtf8();
    s.engine = new MediaEngine(qApp);
    s.engine->initialize({{"testSources", true}});
    MediaError err;
    s.stream = s.engine->getUserMedia({{"audio", true}, {"video", true}}, &err, qApp);
    if (!s.stream)
        return false;
    const QJsonObject ice = s.service.call("GET", "/live/ice", {}, nullptr, s.streamer);
    s.publisher = s.engine->createPeerConnection(config(ice), &err, qApp);
    for (MediaTrack *t : s.stream->tracks()) {
        RtpEncoding e;
        e.maxBitrate = t->kind() == "video" ? 1500000 : 32000;
        e.maxFramerate = 30;
        s.publisher->addTransceiver(t, s.stream, &e, &err);
    }
    if (!describe(s.publisher, true, "offer", create(s.publisher, true)))
        return false;
    const QJsonObject answer = s.service.call("POST", "/live/101/publish", {{"sdp", s.publisher->localDescription()}},
                                              nullptr, s.streamer);
    if (!describe(s.publisher, false, "answer", answer.value("answer").toString()))
        return false;
    return spin([&] { return s.publisher->connectionState() == "connected"; }, 10000);
}

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_WatchToFirstFrame(benchmark::State &state)
{
    Setup &s = *g_setup;
    if (!s.ok || s.firstWatchFailed) {
        state.SkipWithError(s.ok ? "the first watch failed" : "publishing failed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject watch = s.service.call("POST", "/live/101/watch", {}, nullptr, s.streamer);
        MediaError err;
        PeerConnection *pc = s.engine->createPeerConnection(config(watch), &err, nullptr);
        MediaTrack *video = nullptr;
        QObject::connect(pc, &PeerConnection::trackAdded, [&video](MediaTrack *t, const QList<MediaStream *> &) {
            if (t->kind() == "video")
                video = t;
        });
        bool ok = describe(pc, false, "offer", watch.value("offer").toString());
        ok = ok && describe(pc, true, "answer", create(pc, false));
        if (ok)
            s.service.call("POST", "/live/101/answer", {{"sdp", pc->localDescription()}}, nullptr, s.streamer);
        ok = ok && spin([&] { return video && video->frameCount() > 0; }, 10000);
        const double seconds = clock.nsecsElapsed() / 1e9;
        delete pc;
        s.service.call("POST", "/live/101/leave", {}, nullptr, s.streamer);
        if (!ok) {
            s.firstWatchFailed = !s.watched;
            state.SkipWithError("no frame arrived");
            return;
        }
        s.watched = true;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_WatchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Publish720p30Cpu(benchmark::State &state)
{
    Setup &s = *g_setup;
    if (!s.ok) {
        state.SkipWithError("publishing failed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = cpuSeconds();
        spin([] { return false; }, 3000);
        const double cpu = cpuSeconds() - cpu0;
        const double wall = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(wall);
        state.counters["cpu_s_per_s"] = cpu / wall;
    }
}
BENCHMARK(BM_Publish720p30Cpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    setup.ok = publish(setup);
    g_setup = &setup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete setup.publisher;
    for (MediaTrack *t : setup.stream ? setup.stream->tracks() : QList<MediaTrack *>())
        t->stop();
    return 0;
}

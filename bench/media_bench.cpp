// Live media on loopback against the stand-in service: time from a watch
// request to the first decoded frame, and the CPU a 720p30 publish costs
// with the software encoder (test camera and microphone included). With
// TAMVO_BENCH_BUSY=1.5, 1.5 busy loops per core run beside it.
#include "BenchBeside.h"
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

// The publisher's side of a watch without a frame: its connection state and
// the packets each of its senders sent, so media lost after the sender shows.
void reportPublisher(Setup &s)
{
    std::optional<QList<StatsReport>> got;
    s.publisher->getStats([&got](const QList<StatsReport> &r, const MediaError &) { got = r; });
    spin([&] { return got.has_value(); }, 5000);
    QStringList sent;
    for (const StatsReport &r : got.value_or(QList<StatsReport>()))
        if (r.value("type") == "outbound-rtp")
            sent << r.value("kind").toString() + " " + r.value("packetsSent").toString();
    std::fprintf(stderr, "media_bench: the publisher is %s, packets sent: %s\n",
                 qPrintable(s.publisher->connectionState()), qPrintable(sent.join(", ")));
}

// Watches, 50 unless TAMVO_BENCH_WATCHES says.
int watchCount()
{
    const int n = qEnvironmentVariableIntValue("TAMVO_BENCH_WATCHES");
    return n > 0 ? n : 50;
}

// One watch from the request to the first decoded frame, in ms, with the
// time of each step; `frame` is -1 when no frame came within 10 s.
struct Watch {
    double signalled = -1, offerSet = -1, created = -1, answered = -1, connected = -1, frame = -1;
};

Watch watchOnce(Setup &s)
{
    Watch w;
    QElapsedTimer clock;
    clock.start();
    const auto at = [&clock] { return clock.nsecsElapsed() / 1e6; };
    const QJsonObject watch = s.service.call("POST", "/live/101/watch", {}, nullptr, s.streamer);
    w.signalled = at();
    MediaError err;
    PeerConnection *pc = s.engine->createPeerConnection(config(watch), &err, nullptr);
    if (!pc)
        return w;
    MediaTrack *video = nullptr;
    QObject::connect(pc, &PeerConnection::trackAdded, [&video](MediaTrack *t, const QList<MediaStream *> &) {
        if (t->kind() == "video")
            video = t;
    });
    QObject::connect(pc, &PeerConnection::connectionStateChanged, [&](const QString &state) {
        if (state == "connected" && w.connected < 0)
            w.connected = at();
    });
    bool ok = describe(pc, false, "offer", watch.value("offer").toString());
    w.offerSet = at();
    const QString answer = ok ? create(pc, false) : QString();
    w.created = at();
    ok = ok && describe(pc, true, "answer", answer);
    w.answered = at();
    if (ok)
        s.service.call("POST", "/live/101/answer", {{"sdp", pc->localDescription()}}, nullptr, s.streamer);
    if (ok && spin([&] { return video && video->frameCount() > 0; }, 10000))
        w.frame = at();
    delete pc;
    s.service.call("POST", "/live/101/leave", {}, nullptr, s.streamer);
    return w;
}

// Every watch counts: one without a frame is a failure, never left out of
// the figures (an errored repetition would be, so there is one run that
// watches again and again). Steps: the service's offer, the answer created
// and set, connected, the first frame.
void BM_WatchToFirstFrame(benchmark::State &state)
{
    Setup &s = *g_setup;
    if (!s.ok) {
        state.SkipWithError("publishing failed");
        return;
    }
    QObject::connect(s.publisher, &PeerConnection::connectionStateChanged, [](const QString &state) {
        std::fprintf(stderr, "media_bench: the publisher's connection is %s\n", qPrintable(state));
    });
    for (auto _ : state) {
        std::vector<double> frames, signalled, offerSet, created, answerSet, answered, connected;
        int failures = 0;
        for (int i = 0; i < watchCount(); ++i) {
            const Watch w = watchOnce(s);
            signalled.push_back(w.signalled);
            offerSet.push_back(w.offerSet - w.signalled);
            created.push_back(w.created - w.offerSet);
            answerSet.push_back(w.answered - w.created);
            answered.push_back(w.answered - w.signalled);
            if (w.connected >= 0)
                connected.push_back(w.connected);
            if (w.frame < 0) {
                ++failures;
                std::fprintf(stderr, "media_bench: watch %d got no frame (connected at %.0f ms)\n", i + 1, w.connected);
                reportPublisher(s);
            } else {
                frames.push_back(w.frame);
            }
        }
        state.SetIterationTime(quantile(frames, 0.5) / 1e3);
        state.counters["watches"] = watchCount();
        state.counters["without_frame"] = failures;
        state.counters["frame_p50_ms"] = quantile(frames, 0.5);
        state.counters["frame_p95_ms"] = quantile(frames, 0.95);
        state.counters["frame_max_ms"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        state.counters["offer_p50_ms"] = quantile(signalled, 0.5);
        state.counters["answer_p50_ms"] = quantile(answered, 0.5);
        state.counters["offer_set_p50_ms"] = quantile(offerSet, 0.5);
        state.counters["answer_created_p50_ms"] = quantile(created, 0.5);
        state.counters["answer_set_p50_ms"] = quantile(answerSet, 0.5);
        state.counters["connected_p50_ms"] = quantile(connected, 0.5);
        state.counters["load"] = loadAverage();
        if (failures)
            std::fprintf(stderr, "media_bench: %d of %d watches got no frame\n", failures, watchCount());
    }
}
BENCHMARK(BM_WatchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The publish's whole process (encoders, pipelines, the loopback network)
// against the bare capture and encode chain at the same settings, measured
// in the same run just after.
void BM_Publish720p30Cpu(benchmark::State &state)
{
    Setup &s = *g_setup;
    if (!s.ok) {
        state.SkipWithError("publishing failed");
        return;
    }
    for (auto _ : state) {
        const Phase publish = measurePhase("media_bench", "publishing 720p30", 2000, 10000);
        const Phase bare = measureBareChain("media_bench", 2000, 10000);
        state.SetIterationTime(10);
        reportPhase(state, "publish", publish);
        reportPhase(state, "bare", bare);
        state.counters["publish_over_bare"] = bare.cores > 0 ? publish.cores / bare.cores : 0;
    }
}
BENCHMARK(BM_Publish720p30Cpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // TAMVO_BENCH_BUSY: a busy machine beside the whole run.
    BusyLoops busy;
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

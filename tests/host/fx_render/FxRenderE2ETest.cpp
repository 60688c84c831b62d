// The look reaches the stream: a published test camera with the renderer on
// its track is received by a watcher with the filter's colours; a look chosen
// while the renderer is on stand-by is on the first frame sent after it.
#include "support/PeerTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/MediaTrack.h"
#include "engine/media/PeerConnection.h"
#include "FxMediaHook.h"
#include "FxProcessor.h"
#include "plugin/FxRendered.h"
#include "plugin/FxState.h"

#include <atomic>
#include <mutex>

using namespace tamvo::media;
using tamvo::test::ServiceFixture;
using tamvo::test::describe;
using tamvo::test::rtcConfig;
using tamvo::test::Waiter;

namespace {

class NoVision : public FxVision {
public:
    Result perform(const QImage &, bool, bool) override { return {}; }
};

// Largest difference between the colour channels over a grid of the frame,
// each point the mean of the 16x16 block around it. The pattern's bars give
// about 250. The stream is coded lossily and the pattern stands still: the
// first grey picture after the change is coarse, and the encoder does not
// refine blocks that no longer change, so until the next key frame (tens of
// seconds apart on a loaded machine) single pixels keep up to about 30 and
// blocks up to about 25.
int maxChroma(const QImage &img)
{
    int m = 0;
    const int half = 8;
    for (int y = img.height() / 8; y < img.height() - half; y += img.height() / 8)
        for (int x = img.width() / 8; x < img.width() - half; x += img.width() / 8) {
            int r = 0, g = 0, b = 0, n = 0;
            for (int yy = y - half; yy < y + half; ++yy)
                for (int xx = x - half; xx < x + half; ++xx, ++n) {
                    const QRgb p = img.pixel(xx, yy);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            r /= n;
            g /= n;
            b /= n;
            m = std::max({m, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
        }
    return m;
}

// A grey filter: every colour leaves the picture.
const std::array<float, 20> kGrey{0.299f, 0.587f, 0.114f, 0, 0, 0.299f, 0.587f, 0.114f, 0, 0,
                                  0.299f, 0.587f, 0.114f, 0, 0, 0, 0, 0, 1, 0};

} // namespace

class FxRenderE2ETest : public QObject {
    Q_OBJECT
    ServiceFixture service;
    MediaEngine *engine = nullptr;
    std::mutex lookLock;
    FxSettings look;

    MediaStream *openCamera(MediaError *err)
    {
        return engine->getUserMedia({{"video", QVariantMap{{"width", QVariantMap{{"ideal", 720}}}}}}, err, this);
    }

    // The publisher, the watcher and the watcher's video track.
    struct OnAir {
        PeerConnection *pub = nullptr;
        PeerConnection *sub = nullptr;
        MediaTrack *video = nullptr;
    };

    // The camera published on live 101 and watched there, until the
    // watcher's track shows frames.
    void broadcast(MediaTrack *camera, MediaStream *stream, OnAir &onAir)
    {
        const QByteArray streamer = tamvo::test::loginToken(service, "luna@tamvo.test"), viewer = tamvo::test::loginToken(service, "ana@tamvo.test");
        QVERIFY(!streamer.isEmpty() && !viewer.isEmpty());
        MediaError err;
        const QJsonObject ice = service.call("GET", "/live/ice?liveId=101", {}, nullptr, streamer);
        PeerConnection *pub = onAir.pub = engine->createPeerConnection(rtcConfig(ice.value("iceServers").toArray()), &err, this);
        QVERIFY(pub);
        RtpEncoding e;
        e.maxBitrate = 1500000;
        QVERIFY2(pub->addTransceiver(camera, stream, &e, &err), qPrintable(err.toString()));
        QVERIFY(describe(pub, true, "offer", tamvo::test::makeSdp(pub, true)).isNull());
        int status = 0;
        const QJsonObject published = service.call("POST", "/live/101/publish", {{"sdp", pub->localDescription()}}, &status, streamer);
        QCOMPARE(status, 200);
        QVERIFY(describe(pub, false, "answer", published.value("answer").toString()).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(pub->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));

        const QJsonObject watch = service.call("POST", "/live/101/watch", {}, &status, viewer);
        QCOMPARE(status, 200);
        PeerConnection *sub = onAir.sub = engine->createPeerConnection(rtcConfig(watch.value("iceServers").toArray()), &err, this);
        QVERIFY(sub);
        auto received = std::make_shared<QList<MediaTrack *>>();
        connect(sub, &PeerConnection::trackAdded, sub, [received](MediaTrack *t, const QList<MediaStream *> &) { *received << t; });
        QVERIFY(describe(sub, false, "offer", watch.value("offer").toString()).isNull());
        QVERIFY(describe(sub, true, "answer", tamvo::test::makeSdp(sub, false)).isNull());
        service.call("POST", "/live/101/answer", {{"sdp", sub->localDescription()}}, &status, viewer);
        QTRY_COMPARE_WITH_TIMEOUT(sub->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!received->isEmpty(), tamvo::test::mediaWaitMs(10000));
        onAir.video = received->first();
        QTRY_VERIFY_WITH_TIMEOUT(onAir.video->frameCount() > 0, tamvo::test::mediaWaitMs(10000));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("EGL_PLATFORM", "surfaceless");
        QVERIFY2(service.start(), qPrintable(service.error()));
        engine = new MediaEngine(this);
        engine->initialize({{"testSources", true}});
        QVERIFY(engine->isSupported());
    }

    void watcherSeesTheFilter()
    {
        MediaError err;
        MediaStream *stream = openCamera(&err);
        QVERIFY2(stream, qPrintable(err.toString()));
        MediaTrack *camera = stream->videoTracks().first();

        // The renderer on the camera track, as the plugin attaches it.
        FxProcessorEnv env;
        env.look = [this] {
            std::lock_guard guard(lookLock);
            return FxProcessorEnv::Look{look, false};
        };
        env.face = FxFace::create(std::make_shared<NoVision>(), [] { return nullptr; });
        std::shared_ptr<FxProcessor> processor = FxProcessor::create(env);
        QVERIFY(processor);
        QVERIFY(engine->registerFrameProcessor(camera->id(), fx::mediaProcessor(processor)));

        OnAir onAir;
        broadcast(camera, stream, onAir);
        if (QTest::currentTestFailed())
            return;
        MediaTrack *video = onAir.video;

        // Nothing on: the test pattern's colours arrive.
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) > 60, tamvo::test::mediaWaitMs(10000));
        // A grey filter: every colour leaves the stream.
        {
            std::lock_guard guard(lookLock);
            look.filter = kGrey;
        }
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) < 48, tamvo::test::mediaWaitMs(10000));
        // A filter that paints everything red (offsets only).
        {
            std::lock_guard guard(lookLock);
            look.filter = std::array<float, 20>{0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
        }
        QTRY_VERIFY_WITH_TIMEOUT(qRed(video->currentFrame().pixel(100, 100)) > 200
                                     && qGreen(video->currentFrame().pixel(100, 100)) < 50,
                                 10000);
        QCOMPARE(processor->failures(), 0);

        QVERIFY(engine->registerFrameProcessor(camera->id(), {}));
        processor->close();
        delete onAir.sub;
        delete onAir.pub;
        camera->stop();
        delete stream;
    }

    // The effects panel open puts the renderer on stand-by: a look chosen
    // there a while after the last one ended is on the first frame sent
    // after the choice, and the renderer still goes once the panel closes
    // with nothing on. The pause passes on the renderer's clock.
    void aLookChosenOnStandByAfterAPauseIsOnItsFirstFrame()
    {
        MediaError err;
        MediaStream *stream = openCamera(&err);
        QVERIFY2(stream, qPrintable(err.toString()));
        MediaTrack *camera = stream->videoTracks().first();

        FxState &state = FxState::shared();
        state.resetForTesting();
        const auto make = [] {
            FxProcessorEnv env;
            env.look = [] {
                const FxState::Snapshot snap = FxState::shared().snapshot();
                return FxProcessorEnv::Look{snap.settings, snap.compare};
            };
            env.face = FxFace::create(std::make_shared<NoVision>(), [] { return nullptr; });
            return FxProcessor::create(std::move(env));
        };
        std::unique_ptr<FxProcessor> first = make();
        QVERIFY(first);
        auto paused = std::make_shared<std::atomic<int>>(0); // seconds added to the clock
        auto rendered = std::make_shared<FxRendered>(make, std::move(first), [paused] {
            return std::chrono::steady_clock::now() + std::chrono::seconds(paused->load());
        });
        // What became of the first frame that entered the renderer after the
        // choice: -1 none yet, 0 sent bare, 1 with the look.
        struct Choice {
            std::atomic<bool> made{false};
            std::atomic<int> firstFrame{-1};
        };
        auto choice = std::make_shared<Choice>();
        QVERIFY(engine->registerFrameProcessor(camera->id(), [rendered, choice](VideoFrameView &frame) {
            const bool after = choice->made.load();
            const bool drawn = rendered->process(frame);
            int none = -1;
            if (after)
                choice->firstFrame.compare_exchange_strong(none, drawn ? 1 : 0);
            return drawn;
        }));

        OnAir onAir;
        broadcast(camera, stream, onAir);
        if (QTest::currentTestFailed())
            return;
        MediaTrack *video = onAir.video;
        const int wait = tamvo::test::mediaWaitMs(10000);
        const auto framesPass = [camera, wait](int n) {
            const quint64 shown = camera->frameCount();
            QTRY_VERIFY_WITH_TIMEOUT(camera->frameCount() > shown + quint64(n), wait);
        };

        // The panel opens; a look, then none.
        state.setStandby(true);
        FxSettings grey = FxSettings::neutral();
        grey.filter = kGrey;
        state.setSettings(grey);
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) < 48, wait);
        state.setSettings(FxSettings::neutral());
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) > 60, wait);

        // Five seconds with nothing on: the renderer stays ready.
        *paused = 5;
        framesPass(5);
        QVERIFY(rendered->holdsRenderer());
        state.setSettings(grey);
        choice->made = true;
        QTRY_VERIFY_WITH_TIMEOUT(choice->firstFrame.load() >= 0, wait);
        QCOMPARE(choice->firstFrame.load(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) < 48, wait);

        // The panel closes with nothing on: after the pause the renderer goes.
        state.setSettings(FxSettings::neutral());
        state.setStandby(false);
        framesPass(2);
        *paused = 5 + 2 * int(std::chrono::duration_cast<std::chrono::seconds>(FxRendered::kIdle).count());
        QTRY_VERIFY_WITH_TIMEOUT(!rendered->holdsRenderer(), wait);

        QVERIFY(engine->registerFrameProcessor(camera->id(), {}));
        rendered->close();
        delete onAir.sub;
        delete onAir.pub;
        camera->stop();
        delete stream;
    }
};

TAMVO_TEST_CORE_MAIN(FxRenderE2ETest)
#include "FxRenderE2ETest.moc"

// The look reaches the stream: a published test camera with the renderer on
// its track is received by a watcher with the filter's colours.
#include "support/PeerTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/MediaTrack.h"
#include "engine/media/PeerConnection.h"
#include "FxMediaHook.h"
#include "FxProcessor.h"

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

} // namespace

class FxRenderE2ETest : public QObject {
    Q_OBJECT
    ServiceFixture service;
    MediaEngine *engine = nullptr;
    std::mutex lookLock;
    FxSettings look;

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
        const QByteArray streamer = tamvo::test::loginToken(service, "luna@tamvo.test"), viewer = tamvo::test::loginToken(service, "ana@tamvo.test");
        QVERIFY(!streamer.isEmpty() && !viewer.isEmpty());
        MediaError err;
        MediaStream *stream = engine->getUserMedia({{"video", QVariantMap{{"width", QVariantMap{{"ideal", 720}}}}}}, &err, this);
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

        const QJsonObject ice = service.call("GET", "/live/ice?liveId=101", {}, nullptr, streamer);
        PeerConnection *pub = engine->createPeerConnection(rtcConfig(ice.value("iceServers").toArray()), &err, this);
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
        PeerConnection *sub = engine->createPeerConnection(rtcConfig(watch.value("iceServers").toArray()), &err, this);
        QVERIFY(sub);
        QList<MediaTrack *> received;
        connect(sub, &PeerConnection::trackAdded, this, [&](MediaTrack *t, const QList<MediaStream *> &) { received << t; });
        QVERIFY(describe(sub, false, "offer", watch.value("offer").toString()).isNull());
        QVERIFY(describe(sub, true, "answer", tamvo::test::makeSdp(sub, false)).isNull());
        service.call("POST", "/live/101/answer", {{"sdp", sub->localDescription()}}, &status, viewer);
        QTRY_COMPARE_WITH_TIMEOUT(sub->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), tamvo::test::mediaWaitMs(10000));
        MediaTrack *video = received.first();
        QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > 0, tamvo::test::mediaWaitMs(10000));

        // Nothing on: the test pattern's colours arrive.
        QTRY_VERIFY_WITH_TIMEOUT(maxChroma(video->currentFrame()) > 60, tamvo::test::mediaWaitMs(10000));
        // A grey filter: every colour leaves the stream.
        {
            std::lock_guard guard(lookLock);
            look.filter = std::array<float, 20>{0.299f, 0.587f, 0.114f, 0, 0, 0.299f, 0.587f, 0.114f, 0, 0,
                                                0.299f, 0.587f, 0.114f, 0, 0, 0, 0, 0, 1, 0};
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
        delete sub;
        delete pub;
        camera->stop();
        delete stream;
    }

};

TAMVO_TEST_CORE_MAIN(FxRenderE2ETest)
#include "FxRenderE2ETest.moc"

// The media engine against the stand-in service's media peer: a test camera
// and microphone published through the API reach a watcher of the same
// broadcast, decoded.
#include "support/PeerTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"
#include "engine/media/RtpSender.h"

using namespace tamvo::media;
using tamvo::test::describe;
using tamvo::test::ServiceFixture;
using tamvo::test::rtcConfig;
using tamvo::test::Waiter;

// Qt Test runs the slots in declaration order with initTestCase first, so the service, both logins
// and the engine exist before any other slot uses them. Streams and peer connections belong to the
// slot that makes them and are deleted there; switches changed on the engine or the service
// outlive a slot unless it puts them back.
class TestMediaEngine : public QObject {
    Q_OBJECT
    ServiceFixture service;
    // Two separate logins, because publishing and watching are called as different users.
    QByteArray streamer;
    QByteArray viewer;
    MediaEngine *engine = nullptr;

private slots:
    void initTestCase()
    {
        // A failure here stops the run: Qt Test skips the remaining test functions when
        // initTestCase fails.
        QVERIFY2(service.start(), qPrintable(service.error()));
        streamer = tamvo::test::loginToken(service, "luna@tamvo.test");
        viewer = tamvo::test::loginToken(service, "ana@tamvo.test");
        QVERIFY(!streamer.isEmpty() && !viewer.isEmpty());
        engine = new MediaEngine(this);
        engine->initialize({{"testSources", true}});
        QVERIFY(engine->isSupported());
    }

    void badInputIsAnError()
    {
        MediaError err;
        PeerConnection *pc = engine->createPeerConnection({}, &err, this);
        QVERIFY(pc);
        // The second argument of describe selects the local (true) or remote (false) description.
        // A null error means it was accepted.
        QCOMPARE(describe(pc, false, "offer", "hello").name, QString("OperationError"));
        // The session lines alone are not enough: a description without any media section must be
        // refused as well.
        QCOMPARE(describe(pc, false, "offer", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n").name,
                 QString("OperationError"));
        // The text is incomplete SDP too, yet TypeError is expected, so the unsupported type has
        // to be noticed before the text is parsed.
        QCOMPARE(describe(pc, false, "pranswer", "v=0").name, QString("TypeError"));
        delete pc;

        // Without test sources this machine's real devices are asked for.
        engine->setTestSources(false);
        MediaStream *none = engine->getUserMedia({{"video", true}}, &err, this);
        bool hasCamera = false;
        for (const auto &d : engine->enumerateDevices())
            hasCamera |= d.kind == "videoinput";
        // The outcome depends on the machine. Only when no videoinput is listed must the stream be
        // null with NotFoundError; with a camera present, opening it may succeed or fail.
        if (!hasCamera) {
            QVERIFY(!none);
            QCOMPARE(err.name, QString("NotFoundError"));
        }
        // Deleting a null pointer does nothing, so this line serves both outcomes.
        delete none;
        // The engine is shared, so the slots after this one rely on test sources being on again.
        engine->setTestSources(true);
    }

    // The publisher has to be connected before the watcher joins. The publisher makes the offer
    // and the service answers; for the watcher the service offers and the client answers.
    void publishAndWatch()
    {
        MediaError err;
        // Only a width of 720 is asked for, as a preference; the still picture further down is
        // expected to be 720 by 1280.
        MediaStream *stream = engine->getUserMedia({{"audio", true}, {"video", QVariantMap{{"width", QVariantMap{{"ideal", 720}}}}}}, &err, this);
        QVERIFY2(stream, qPrintable(err.toString()));
        QCOMPARE(stream->tracks().size(), 2);

        const QJsonObject ice = service.call("GET", "/live/ice?liveId=101", {}, nullptr, streamer);
        PeerConnection *pub = engine->createPeerConnection(rtcConfig(ice.value("iceServers").toArray()), &err, this);
        QVERIFY2(pub, qPrintable(err.toString()));
        // The transceivers are added before makeSdp because an offer describes the ones that exist
        // when it is created.
        for (MediaTrack *t : stream->tracks()) {
            RtpEncoding e;
            e.maxBitrate = t->kind() == "video" ? 1500000 : 32000;
            QVERIFY2(pub->addTransceiver(t, stream, &e, &err), qPrintable(err.toString()));
        }
        const QString offer = tamvo::test::makeSdp(pub, true);
        QVERIFY(!offer.isEmpty());
        QVERIFY(describe(pub, true, "offer", offer).isNull());
        int status = 0;
        // What is posted is the description the connection holds after applying the offer, not the
        // string made above.
        const QJsonObject published = service.call("POST", "/live/101/publish", {{"sdp", pub->localDescription()}}, &status, streamer);
        QCOMPARE(status, 200);
        QVERIFY(describe(pub, false, "answer", published.value("answer").toString()).isNull());
        // The macro runs the event loop while it polls, up to the time limit, so queued signals
        // and callbacks are delivered meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(pub->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));

        // The watcher's link loses every key frame it did not ask for: its
        // picture comes only because it asks, as after a real loss.
        service.set({{"keyFramesOnRequest", true}});
        const QJsonObject watch = service.call("POST", "/live/101/watch", {}, &status, viewer);
        QCOMPARE(status, 200);
        PeerConnection *sub = engine->createPeerConnection(rtcConfig(watch.value("iceServers").toArray()), &err, this);
        QVERIFY(sub);
        QList<MediaTrack *> received;
        // Connected before the offer is applied, so that tracks announced while the remote
        // description is being processed are not missed.
        connect(sub, &PeerConnection::trackAdded, this, [&](MediaTrack *t, const QList<MediaStream *> &) { received << t; });
        QVERIFY(describe(sub, false, "offer", watch.value("offer").toString()).isNull());
        const QString answer = tamvo::test::makeSdp(sub, false);
        QVERIFY(describe(sub, true, "answer", answer).isNull());
        service.call("POST", "/live/101/answer", {{"sdp", sub->localDescription()}}, &status, viewer);
        QCOMPARE(status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(sub->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, tamvo::test::mediaWaitMs(10000));
        // The tracks may arrive in either order, so each is picked by kind: if received[0] is
        // audio, video becomes received[1].
        MediaTrack *video = received[0]->kind() == "video" ? received[0] : received[1];
        MediaTrack *audio = received[0]->kind() == "audio" ? received[0] : received[1];
        QTRY_VERIFY_WITH_TIMEOUT(video->frameCount() > 0, tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(audio->frameCount() > 5, tamvo::test::mediaWaitMs(10000));
        // Counting frames would also pass for silence; a level above 0.01 shows that the tone or
        // sound itself came through.
        QTRY_VERIFY_WITH_TIMEOUT(audio->audioLevel() > 0.01, tamvo::test::mediaWaitMs(10000));
        // Disabled, the received audio stops counting as sound.
        audio->setEnabled(false);
        // Comparing doubles against 0.0 leaves no tolerance, as the fuzzy comparison is relative:
        // the level has to be exactly zero.
        QTRY_COMPARE_WITH_TIMEOUT(audio->audioLevel(), 0.0, tamvo::test::mediaWaitMs(5000));
        audio->setEnabled(true);

        // The playing voice's echo probe serves one processed microphone: a
        // second microphone opened meanwhile still opens, without echo
        // cancelling, and both keep sending.
        engine->setVoiceProcessing(true);
        MediaStream *second = engine->getUserMedia({{"audio", true}}, &err, this);
        QVERIFY2(second, qPrintable(err.toString()));
        for (MediaStream *s : {stream, second}) {
            MediaTrack *mic = s->audioTracks().value(0);
            // The first microphone has been counting for a while, so progress is measured from a
            // snapshot: at 200 frames the check needs 206 or more.
            const quint64 sent = mic->frameCount();
            QTRY_VERIFY_WITH_TIMEOUT(mic->frameCount() > sent + 5, tamvo::test::mediaWaitMs(5000));
            QVERIFY(!mic->isEnded());
        }
        delete second;
        engine->setVoiceProcessing(false);

        // The frame hook rewrites the camera frames before the encoder: a
        // white picture reaches the watcher.
        MediaTrack *camera = stream->videoTracks().first();
        QVERIFY(engine->localTrack(camera->id()) == camera);
        // Atomic, so the count stays valid even if the hook runs on another thread than the one
        // polling it.
        std::atomic<int> hooked{0};
        QVERIFY(engine->registerFrameProcessor(camera->id(), [&hooked](VideoFrameView &f) {
            // The writes below assume one full-size luma plane and two chroma planes of half width
            // and height, so any other layout is turned away before a byte is touched.
            if (f.format != "I420" || f.planeCount != 3)
                return false;
            // Rows start strides[0] bytes apart, which can be more than the width; only the
            // visible bytes are written. 235 is white in limited-range luma.
            for (int y = 0; y < f.height; ++y)
                memset(f.planes[0] + y * f.strides[0], 235, f.width);
            // 128 is neutral chroma, which leaves no colour tint. For a 720 by 1280 frame each of
            // these planes has 640 rows of 360 samples.
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < f.height / 2; ++y)
                    memset(f.planes[p] + y * f.strides[p], 128, f.width / 2);
            hooked.fetch_add(1);
            return true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(hooked.load() > 5, tamvo::test::mediaWaitMs(5000));
        // The picture has been through a lossy encoder and a colour conversion, so the limit is
        // 220 instead of full white at 255.
        QTRY_VERIFY_WITH_TIMEOUT(qGray(video->currentFrame().pixel(100, 100)) > 220, tamvo::test::mediaWaitMs(10000));
        // The hook holds a reference to the local counter, so an empty function takes its place
        // before that variable goes out of scope.
        QVERIFY(engine->registerFrameProcessor(camera->id(), {}));
        QVERIFY(!engine->registerFrameProcessor("no-such-track", {}));

        // The picture comes back through a callback, so the waiter holds it until the wait sees a
        // value.
        Waiter<QByteArray> still;
        engine->captureFrame(camera, [&still](const QByteArray &png) { still.value = png; });
        QVERIFY(still.wait(5000));
        QVERIFY(QImage::fromData(*still.value, "PNG").size() == QSize(720, 1280));

        // Statistics: bytes out on the publisher, in on the watcher.
        Waiter<QList<StatsReport>> out;
        pub->getStats([&](const QList<StatsReport> &r, const MediaError &) { out.value = r; });
        QVERIFY(out.wait());
        qint64 sent = 0;
        // There may be more than one outbound video report, so their byte counts are added up.
        for (const auto &r : *out.value)
            if (r.value("type") == "outbound-rtp" && r.value("kind") == "video")
                sent += r.value("bytesSent").toLongLong();
        QVERIFY(sent > 0);
        delete sub;
        // The publisher goes before the tracks are stopped and the stream is deleted, so it never
        // outlives what it sends.
        delete pub;
        for (MediaTrack *t : stream->tracks())
            t->stop();
        delete stream;
    }

    // The media server never gets the publisher's closing flight of the DTLS
    // handshake: the publisher must not take itself for connected (and send
    // media nobody can decrypt) while the media server has no keys.
    void unfinishedHandshakeIsNotConnected()
    {
        // Set before negotiation starts, so it already applies when this connection's handshake
        // runs.
        service.set({{"loseClosingFlights", true}});
        MediaError err;
        MediaStream *stream = engine->getUserMedia({{"video", true}}, &err, this);
        QVERIFY2(stream, qPrintable(err.toString()));
        const QJsonObject ice = service.call("GET", "/live/ice?liveId=101", {}, nullptr, streamer);
        PeerConnection *pub = engine->createPeerConnection(rtcConfig(ice.value("iceServers").toArray()), &err, this);
        QVERIFY(pub->addTransceiver(stream->tracks().value(0), stream, nullptr, &err));
        QVERIFY(describe(pub, true, "offer", tamvo::test::makeSdp(pub, true)).isNull());
        const QJsonObject published = service.call("POST", "/live/101/publish", {{"sdp", pub->localDescription()}}, nullptr, streamer);
        QVERIFY(describe(pub, false, "answer", published.value("answer").toString()).isNull());
        // Nothing signals a handshake that never ends: a bounded wait, many
        // times the few hundred milliseconds a whole handshake takes here.
        QVERIFY(!QTest::qWaitFor([pub] { return pub->connectionState() == "connected"; }, tamvo::test::mediaWaitMs(8000)));
        service.set({{"loseClosingFlights", false}});
        delete pub;
        stream->tracks().value(0)->stop();
        delete stream;
    }
};

TAMVO_TEST_CORE_MAIN(TestMediaEngine)
#include "tst_media_engine.moc"

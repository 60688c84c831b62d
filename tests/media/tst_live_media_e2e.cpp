// Publishing a test camera and microphone through the stand-in service and
// watching it in the same process: what arrives, what the API is told, and
// the encodings each tier writes.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "core/Api.h"
#include "core/Session.h"
#include "media/LiveAudio.h"
#include "media/LiveMediaPublisher.h"
#include "media/LiveMediaViewer.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaTrack.h"

#include <QElapsedTimer>

using namespace tamvo::app;
namespace media = tamvo::media;
using tamvo::test::ServiceFixture;

class TestLiveMediaE2e : public QObject {
    Q_OBJECT
    ServiceFixture service;
    // Created in initTestCase() with this object as its parent, and shared by the tests, so each
    // must leave it usable for the next.
    LivePublisher *publisher = nullptr;

    // Hands start a callback and waits for its answer. An empty optional means no answer within
    // ms, which differs from an answer holding an error, so callers check the optional before
    // calling ok().
    std::optional<ApiResult> wait(const std::function<void(LiveDone)> &start, int ms = 15000)
    {
        return tamvo::test::answerWithin<ApiResult>(ms, start);
    }

    // A failed request gives an empty list. publish() then still gets a proper array, which means
    // no ICE servers and is not an error.
    QJsonArray ice()
    {
        auto r = wait([](LiveDone done) { Api::get("/live/ice", {{"liveId", "101"}})->then(qApp, done); });
        return r && r->ok() ? r->value().toObject().value("iceServers").toArray() : QJsonArray();
    }

    // Reads what the sender really holds, not the tier table. If there is no encoding, value(0)
    // gives an empty one, and the value_or(0) checks fail instead of crashing.
    media::RtpEncoding videoEncoding() const
    {
        return publisher->videoSender()->parameters().encodings.value(0);
    }

    int leaves() { return count("/live/101/leave"); }
    int count(const QString &path) { return service.requests("POST", path).size(); }

private slots:
    void initTestCase()
    {
        // The order matters: the variable is set before any media is opened, the service runs and
        // exports its environment before the API starts, and the session exists before the first
        // live request.
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
        // The streamer both publishes and watches her own broadcast here.
        const QJsonObject login = service.call("POST", "/user/login", {{"login", "luna@tamvo.test"}, {"password", "tamvo123"}});
        std::optional<ApiResult> started;
        Session::instance()->start(login, this, [&](const ApiResult &r) { started = r; });
        // The first half guards the second: after a timeout "started" is empty and must not be
        // read.
        QVERIFY(QTest::qWaitFor([&] { return started.has_value(); }, 10000) && started->ok());

        publisher = new LivePublisher(this);
        media::MediaError err;
        QVERIFY2(publisher->openCamera(true, &err), qPrintable(err.toString()));
        QVERIFY(publisher->hasVideo());
        // ice() is an argument, so its own request finishes before publish() begins. 1500 becomes
        // the full rate in kbps, and false means the main broadcast and not a guest's feed.
        const auto published = wait([this](LiveDone done) { publisher->publish("101", ice(), 1500, false, done); });
        QVERIFY(published);
        QVERIFY2(published->ok(), qPrintable(published->error().message()));
        QVERIFY(published->value().toObject().value("answer").isString());
        // publish() succeeds once the descriptions are exchanged. The connection comes up
        // afterwards, so the tests must not start before this wait ends.
        QTRY_COMPARE_WITH_TIMEOUT(publisher->peer()->connectionState(), QString("connected"), tamvo::test::mediaWaitMs(10000));
    }

    void plainWatchReceivesAndLeaves()
    {
        const int leavesBefore = leaves();
        const int answersBefore = count("/live/101/answer");
        // An empty first argument watches the main broadcast; guestFeedUsesItsToken() passes a
        // guest's id there.
        auto *viewer = new LiveViewer({}, this);
        int videos = 0;
        QList<bool> stalls;
        viewer->onVideo = [&] { ++videos; };
        viewer->onStall = [&](bool s) { stalls << s; };
        // The two flags are invisible and preview. With both false the viewer is counted from the
        // start and owes the service a leave.
        const auto watched = wait([viewer](LiveDone done) { viewer->watch("101", false, false, done); });
        QVERIFY(watched && watched->ok());
        QVERIFY(viewer->counted());
        // The stall callback may first report true while nothing has arrived, so the test looks
        // for a false anywhere in the list.
        QTRY_VERIFY_WITH_TIMEOUT(stalls.contains(false), tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(videos >= 1, tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->renderer()->framesShown() >= 3, tamvo::test::mediaWaitMs(10000));
        QCOMPARE(viewer->renderer()->videoSize(), QSize(720, 1280));
        media::MediaStream *stream = viewer->renderer()->source();
        QVERIFY(stream);
        // Each kind comes with its own pad: the voice may follow the pictures.
        QTRY_COMPARE_WITH_TIMEOUT(stream->audioTracks().size(), 1, tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(stream->audioTracks().first()->frameCount() > 10, tamvo::test::mediaWaitMs(10000));

        // A voice playing while the microphone is open over no headset turns
        // voice processing on; the microphone keeps sending through it.
        QTRY_COMPARE_WITH_TIMEOUT(LiveAudio::mode(), QString("call"), tamvo::test::mediaWaitMs(3000));
        QVERIFY(LiveMedia::engine()->voiceProcessing());
        media::MediaTrack *mic = publisher->stream()->audioTracks().first();
        // Counting from here shows that the microphone runs on after voice processing was switched
        // on. The total alone could come from before the switch.
        const quint64 sent = mic->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(mic->frameCount() > sent + 20, tamvo::test::mediaWaitMs(5000));
        QVERIFY(!mic->isEnded());

        // Statistics show bytes flowing both ways and the received level.
        std::optional<QList<media::StatsReport>> in;
        viewer->peer()->getStats([&](const QList<media::StatsReport> &r, const media::MediaError &) { in = r; });
        QVERIFY(QTest::qWaitFor([&] { return in.has_value(); }, 5000));
        qint64 received = 0;
        for (const auto &r : *in)
            if (r.value("type") == "inbound-rtp" && r.value("kind") == "video")
                received += r.value("bytesReceived").toLongLong();
        QVERIFY(received > 0);
        // The outer optional says the callback ran, the inner one whether a level was known. Both
        // must be checked before the number is read.
        std::optional<std::optional<double>> level;
        viewer->audioLevel([&](std::optional<double> l) { level = l; });
        QVERIFY(QTest::qWaitFor([&] { return level.has_value(); }, 5000));
        QVERIFY(level->has_value() && **level > 0.0 && **level <= 1.0);
        std::optional<bool> flowing;
        publisher->videoFlowing([&](bool f) { flowing = f; });
        QVERIFY(QTest::qWaitFor([&] { return flowing.has_value(); }, 5000));
        QVERIFY(*flowing);

        const QJsonArray answers = service.requests("POST", "/live/101/answer");
        // One watch sends exactly one answer, and its SDP already holds the candidates, since no
        // later request brings them.
        QCOMPARE(answers.size(), answersBefore + 1);
        QVERIFY(answers.last().toObject()["body"].toObject()["sdp"].toString().contains("a=candidate"));
        QVERIFY(!answers.last().toObject()["body"].toObject().contains("preview"));
        // dispose() sends the leave without waiting for it, so the count is polled before the
        // viewer is deleted.
        viewer->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(leaves(), leavesBefore + 1, tamvo::test::mediaWaitMs(5000));
        delete viewer;
    }

    void previewLeavesOnlyOnceEntered()
    {
        const int leavesBefore = leaves();
        const int entersBefore = count("/live/101/enter");
        auto *preview = new LiveViewer({}, this);
        auto watched = wait([preview](LiveDone done) { preview->watch("101", false, true, done); });
        QVERIFY(watched && watched->ok());
        QVERIFY(!preview->counted());
        QVERIFY(preview->previewToken().has_value());
        const QJsonObject answer = service.requests("POST", "/live/101/answer").last().toObject()["body"].toObject();
        // The token ties this answer to the preview. A plain watch sends no "preview" field at
        // all.
        QCOMPARE(answer["preview"].toString(), *preview->previewToken());
        // This preview never entered, so disposing it must not send a leave. The check comes
        // further down, after several more requests, which gives a stray leave time to show up.
        preview->dispose();
        delete preview;

        auto *entered = new LiveViewer({}, this);
        watched = wait([entered](LiveDone done) { entered->watch("101", false, true, done); });
        QVERIFY(watched && watched->ok());
        const auto promoted = wait([entered](LiveDone done) { entered->enter(done); });
        // enter() answers true when the preview became a counted viewer and false when there was
        // nothing to do; neither is an error.
        QVERIFY(promoted && promoted->ok() && promoted->value().toBool());
        QVERIFY(entered->counted());
        QCOMPARE(count("/live/101/enter"), entersBefore + 1);
        // A second enter has no token left: nothing is sent.
        const auto again = wait([entered](LiveDone done) { entered->enter(done); });
        QVERIFY(again && again->ok() && !again->value().toBool());
        QCOMPARE(count("/live/101/enter"), entersBefore + 1);
        // This must stand before dispose(): the one leave expected next belongs to the viewer that
        // entered.
        QCOMPARE(leaves(), leavesBefore);
        entered->dispose();
        QTRY_COMPARE_WITH_TIMEOUT(leaves(), leavesBefore + 1, tamvo::test::mediaWaitMs(5000));
        delete entered;
    }

    void invisibleWatchNeedsConfirmation()
    {
        const int leavesBefore = leaves();
        const int answersBefore = count("/live/101/answer");
        LiveViewer viewer;
        // The service answers here without confirming invisibility, and the watch must stop at
        // that point: no peer, no answer sent and, as the viewer was never counted, no leave.
        const auto r = wait([&](LiveDone done) { viewer.watch("101", true, false, done); });
        QVERIFY(r && !r->ok());
        QCOMPARE(r->error().message(), QString("Não deu para entrar invisível nesta live."));
        QCOMPARE(r->error().status(), 400);
        QCOMPARE(r->error().action(), QString("#MSG"));
        QVERIFY(!viewer.peer());
        QCOMPARE(count("/live/101/answer"), answersBefore);
        viewer.dispose();
        QCOMPARE(leaves(), leavesBefore);
    }

    void guestFeedUsesItsToken()
    {
        // A seated guest (here the same user) publishes its own feed; a guest
        // receiver gets it with the watch's token and never enters or leaves.
        LivePublisher guest;
        media::MediaError opened;
        QVERIFY2(guest.openCamera(true, &opened), qPrintable(opened.toString()));
        // true sends the request to the guests' publish path, and 800 becomes this publisher's own
        // full rate, apart from the 1500 of the main one.
        const auto published = wait([&](LiveDone done) { guest.publish("101", ice(), 800, true, done); });
        QVERIFY(published && published->ok());
        QCOMPARE(guest.kbps.value("full"), 800);
        QCOMPARE(count("/live/101/guests/publish"), 1);

        const int leavesBefore = leaves();
        auto *feed = new LiveViewer("3", this);
        bool video = false;
        feed->onVideo = [&] { video = true; };
        // Both flags are set on purpose. A guest feed ignores them: the watch body is empty, the
        // feed is not counted, and enter() below answers false.
        const auto watched = wait([feed](LiveDone done) { feed->watch("101", true, true, done); });
        QVERIFY(watched && watched->ok());
        QVERIFY(!feed->counted());
        const QJsonArray watches = service.requests("POST", "/live/101/guests/3/watch");
        QCOMPARE(watches.size(), 1);
        QVERIFY(watches[0].toObject()["body"].toObject().isEmpty());
        const QJsonObject answer = service.requests("POST", "/live/101/guests/3/answer").last().toObject()["body"].toObject();
        QVERIFY(!answer["token"].toString().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(video, tamvo::test::mediaWaitMs(10000));
        QTRY_VERIFY_WITH_TIMEOUT(feed->renderer()->framesShown() > 0, tamvo::test::mediaWaitMs(10000));
        const auto entered = wait([feed](LiveDone done) { feed->enter(done); });
        QVERIFY(entered && entered->ok() && !entered->value().toBool());
        feed->dispose();
        delete feed;
        guest.dispose();
        // A request that should not happen cannot be polled for, so a wrong leave gets 200 ms to
        // arrive before the count is compared.
        QTest::qWait(200);
        QCOMPARE(leaves(), leavesBefore);
    }

    void tierEncodings()
    {
        // full after publish
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 1500000);
        QCOMPARE(videoEncoding().maxFramerate.value_or(0), 30.0);
        QCOMPARE(videoEncoding().scaleResolutionDownBy.value_or(0), 1.0);
        QCOMPARE(publisher->audioSender()->parameters().encodings.value(0).maxBitrate.value_or(0), 32000);

        const int writes = publisher->parameterWrites();
        publisher->setQuality("half", publisher->kbps);
        publisher->setQuality("half", publisher->kbps);
        // The second identical call writes nothing, so two calls add one write.
        QCOMPARE(publisher->parameterWrites(), writes + 1);
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 500000);
        QCOMPARE(videoEncoding().scaleResolutionDownBy.value_or(0), 1.333);
        KbpsMap changed = publisher->kbps;
        // The tier stays "half" and only its rate moves from 500 to 640. That must count as a
        // change, or a new rate from the service would not reach the encoder.
        changed["half"] = 640;
        publisher->setQuality("half", changed);
        QCOMPARE(publisher->parameterWrites(), writes + 2);
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 640000);

        publisher->setQuality("vip", publisher->kbps);
        // "vip" keeps the full bit rate but sends 15 frames a second at a quarter of each side, so
        // the 720x1280 test picture becomes 180x320.
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 1500000);
        QCOMPARE(videoEncoding().maxFramerate.value_or(0), 15.0);
        QCOMPARE(videoEncoding().scaleResolutionDownBy.value_or(0), 4.0);

        // Camera off: 30 kbps at 1 fps scaled down by 8, whatever the tier;
        // the encoder really slows down.
        publisher->setQuality("full", publisher->kbps);
        publisher->setCamera(false);
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 30000);
        QCOMPARE(videoEncoding().maxFramerate.value_or(0), 1.0);
        QCOMPARE(videoEncoding().scaleResolutionDownBy.value_or(0), 8.0);
        // Frames already queued drain first, however long a busy machine
        // takes: wait for a 2-second stretch with at most 3 frames encoded.
        QElapsedTimer stretch;
        stretch.start();
        quint64 before = publisher->videoSender()->framesEncoded();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Returning false keeps the wait going until a whole stretch has passed. At 1 fps
                // two seconds bring about 2 frames, at 30 fps about 60, so a limit of 3 separates
                // the two clearly.
                if (stretch.elapsed() < 2000)
                    return false;
                const quint64 now = publisher->videoSender()->framesEncoded();
                const bool slow = now - before <= 3;
                // Each stretch starts from the newest count, so a slow start cannot spoil a later,
                // quiet stretch.
                before = now;
                stretch.restart();
                return slow;
            },
            tamvo::test::mediaWaitMs(12000)));
        publisher->setCamera(true);
        // The full tier returns without another setQuality() call, so the publisher must remember
        // it while the camera is off.
        QCOMPARE(videoEncoding().maxBitrate.value_or(0), 1500000);
        QCOMPARE(videoEncoding().maxFramerate.value_or(0), 30.0);

        // Away mutes the microphone even while it is on.
        publisher->setAway(true);
        QVERIFY(!publisher->stream()->audioTracks().first()->enabled());
        std::optional<std::optional<double>> level;
        publisher->audioLevel([&](std::optional<double> l) { level = l; });
        // There is no wait before this check: while away the level is answered within the call
        // itself, as a real 0.0 and not as an unknown value.
        QVERIFY(level && level->value_or(-1) == 0.0);
        publisher->setAway(false);
        QVERIFY(publisher->stream()->audioTracks().first()->enabled());
    }

    void badDescriptionsAreErrors()
    {
        // The service refuses an offer that is not SDP; the engine refuses an
        // answer that is not SDP; neither crashes.
        int status = 0;
        // This goes straight to the service, past the client's own checks, so the session token
        // has to be passed by hand.
        const QJsonObject r = service.call("POST", "/live/101/publish", {{"sdp", "v=0 nonsense"}}, &status,
                                           Session::instance()->token().toUtf8());
        QCOMPARE(status, 400);
        QVERIFY(r.value("$error").isObject());
        // The publish route now replies with status 200 but no usable answer. The error must
        // therefore come from the client's media side, which the "#MEDIA" action shows.
        service.set({{"fail", QJsonObject{{"/live/:id/publish", QJsonObject{{"status", 200}, {"msg", "x"}}}}}});
        LivePublisher other;
        QVERIFY(other.openCamera(false));
        const auto failed = wait([&](LiveDone done) { other.publish("101", QJsonArray(), 1500, false, done); });
        QVERIFY(failed && !failed->ok());
        QCOMPARE(failed->error().action(), QString("#MEDIA"));
        // Clears the forced reply, which would otherwise stay in force for later publishes.
        service.set({{"fail", QJsonValue::Null}});
        // An ICE list that is not a list fails before any request.
        const auto badIce = wait([&](LiveDone done) { other.publish("101", QJsonValue("stun"), 1500, false, done); });
        QVERIFY(badIce && !badIce->ok());
        other.dispose();
    }

    // Last: it ends the publisher's connection. A media server that drops
    // the connection leaves the publisher's side failed, so its owner hears
    // of it and publishes again.
    void droppedConnectionIsReportedAsFailed()
    {
        int failures = 0;
        // The callback holds a reference to a local variable, while the publisher lives on after
        // this function.
        publisher->onFailed = [&failures] { ++failures; };
        // Makes sure the failure seen below comes from the close request and not from an earlier
        // loss.
        QCOMPARE(publisher->peer()->connectionState(), QString("connected"));
        service.call("POST", "/__test/media/close", {{"liveId", "101"}});
        // libnice checks a connection at its keepalive period (25 s) and
        // then retries for up to ~25 s more before it calls it failed.
        QTRY_VERIFY_WITH_TIMEOUT(failures > 0, tamvo::test::mediaWaitMs(80000));
        QCOMPARE(publisher->peer()->connectionState(), QString("failed"));
        // Must be cleared before "failures" goes out of scope, or a late report would write to a
        // dead variable.
        publisher->onFailed = nullptr;
    }

    void cleanupTestCase()
    {
        // The pointer is still null if setup stopped early. Disposing here matters because the
        // service is a member and is destroyed before QObject deletes its children, so the
        // publisher has to close while the service still exists.
        if (publisher)
            publisher->dispose();
    }
};

TAMVO_TEST_MAIN(TestLiveMediaE2e)
#include "tst_live_media_e2e.moc"

// The app's camera look against the host's real effects plugin and face
// detection, joined through one engine as in the program.
#include "support/TestEnv.h"

#include "plugin/FxSpriteStore.h"
#include "plugin/FxState.h"
#include "plugin/TamvoFxPlugin.h"
#include "runner/FaceChannel.h"

#include "core/Platform.h"
#include "look/EffectsPanel.h"
#include "look/LiveFxLook.h"
#include "look/LiveFxTracker.h"
#include "look/StickerArt.h"
#include "media/LiveMediaPublisher.h"

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"
#include "engine/channel/StandardCodec.h"
#include "engine/Engine.h"
#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/MediaTrack.h"

#include <QFile>

using namespace tamvo;
using namespace tamvo::app;

namespace {

// Stands in for the renderer: it leaves the frame alone and returns false, so attaching can be
// tested without drawing anything.
struct NullProcessor : FxTrackProcessor {
    bool process(media::VideoFrameView &) override { return false; }
    void close() override {}
};

// The "tamvo/fx" calls the app sent, in order.
struct Watch {
    // methods and args run in parallel: entry i of one belongs to entry i of the other, so both
    // must be appended and cleared together.
    QStringList methods;
    QList<QVariant> args;
    // Ids of the drawings sent, in sending order. A drawing sent twice shows up twice, which lets
    // the tests catch needless resends.
    QStringList sprites() const
    {
        QStringList out;
        for (int i = 0; i < methods.size(); ++i)
            if (methods[i] == "sprite")
                out << args[i].toMap().value("id").toString();
        return out;
    }
};

} // namespace

// App and host sides share one engine here: LiveLook sends "tamvo/fx" calls through the app
// messenger, the plugin receives them on the host messenger and the results land in the FxState
// and FxSpriteStore singletons. Tests check both ends, the calls recorded in watch and the state
// the host ended up with. Because messages may arrive later, host state is mostly polled with QTRY
// macros rather than read at once.
class FxBridgeTest : public QObject {
    Q_OBJECT

    Engine *engine = nullptr;
    TamvoFxPlugin *plugin = nullptr;
    media::MediaEngine *media = nullptr;
    MethodChannel *face = nullptr;
    Watch watch;

    // Returns null both when no stream opens and when the stream has no video track; the error
    // itself is dropped.
    media::MediaTrack *openCamera()
    {
        media::MediaError err;
        media::MediaStream *stream = media->getUserMedia({{"video", true}}, &err, this);
        return stream && !stream->videoTracks().isEmpty() ? stream->videoTracks().first() : nullptr;
    }

    // Turns the look's callback into a plain return value by running the event loop until it
    // answers. No answer within 10 seconds counts as false, the same as a refusal, so a false
    // result alone does not tell the two apart.
    bool attach(const QString &trackId)
    {
        std::optional<bool> result;
        LiveLook::instance()->attach(trackId, [&](bool ok) { result = ok; });
        QElapsedTimer clock;
        clock.start();
        while (!result && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return result.value_or(false);
    }

private slots:
    void initTestCase()
    {
        engine = new Engine(this);
        media = new media::MediaEngine(this);
        media->initialize({{"testSources", true}});
        // Set before the plugin is created and before the first attach, so that no test gets a
        // real processor.
        TamvoFxPlugin::setProcessorFactory([](const QString &) { return std::make_shared<NullProcessor>(); });
        plugin = new TamvoFxPlugin(engine->hostMessenger(), this);
        face = new MethodChannel(engine->hostMessenger(), QStringLiteral("tamvo/face"), this);
        face->setMethodCallHandler(&host::handleFaceCall);
        // Hooked to the app's messenger, so watch holds what the app sends and not what the host
        // sends back. Other channels are skipped, and so is a message that does not decode.
        connect(engine->appMessenger(), &BinaryMessenger::messageSent, this,
                [this](const QString &channel, const QByteArray &message) {
                    if (channel != QLatin1String("tamvo/fx"))
                        return;
                    const auto call = StandardMethodCodec::decodeCall(message);
                    if (call) {
                        watch.methods << call->method;
                        watch.args << call->arguments;
                    }
                });
        // The app side finds its messenger through Platform. If that were another engine's, calls
        // would bypass both the plugin and the watcher.
        QCOMPARE(Platform::messenger(), engine->appMessenger());
    }

    // Qt Test runs this before each test function. The look, the settings and the sprite store are
    // process-wide singletons, so without the resets one test's sticker or sent drawings would
    // leak into the next. The watch is emptied last, dropping anything recorded during the resets.
    void init()
    {
        LiveLook::instance()->resetForTesting();
        FxState::shared().resetForTesting();
        FxSpriteStore::shared().clearForTesting();
        watch = {};
    }

    void attachSendsSpritesThenSettingsThenAttach()
    {
        LiveLook *look = LiveLook::instance();
        look->loaded = true;
        look->sticker = "cat";
        look->setPart("lip", 3, 0.6);
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        QVERIFY(attach(track->id()));
        QCOMPARE(look->attachedTracks(), QSet<QString>{track->id()});
        // indexOf gives the first match, or -1 when there is none, so the check below also proves
        // that both calls were made.
        const int setAt = watch.methods.indexOf("set"), attachAt = watch.methods.indexOf("attach");
        QVERIFY(setAt >= 0 && attachAt > setAt);
        // The lip colour needs the makeup atlas and the cat sticker needs two drawings. The atlas
        // is not a sticker, which is why the host lists two stickers below while three drawings
        // were sent.
        QCOMPARE(watch.sprites(), (QStringList{"makeup", "catEars", "catNose"}));
        QCOMPARE(FxSpriteStore::shared().bytes("makeup"), std::optional<QByteArray>(LiveLook::makeupAtlas()));
        QCOMPARE(FxSpriteStore::shared().image("makeup")->size(), QSize(512, 512));
        // Last "sprite" against first "set": all drawings are sent before the settings that name
        // them.
        QVERIFY(watch.methods.lastIndexOf("sprite") < setAt);
        // The host now holds the look and the drawings.
        const FxSettings s = FxState::shared().settings();
        QCOMPARE(int(s.stickers.size()), 2);
        QCOMPARE(s.stickers[0].img, QString("catEars"));
        QCOMPARE(s.lip[0], 1.f);
        // The strength is not passed through as given: 0.6 set on the look reaches the host as
        // 0.36. The tolerance allows for float rounding.
        QVERIFY(std::abs(s.lip[3] - 0.36f) < 1e-6);
        QVERIFY(FxSpriteStore::shared().image("catNose"));
        QCOMPARE(FxSpriteStore::shared().image("catNose")->size(), StickerArt::canvas("catNose"));
        // One more "set" follows the attach.
        QTRY_VERIFY(watch.methods.lastIndexOf("set") > attachAt);

        // A second camera sends no drawing twice.
        media::MediaTrack *second = openCamera();
        QVERIFY(second);
        // Emptied only after the first attach has sent its trailing "set", so what follows belongs
        // to the second camera.
        watch = {};
        QVERIFY(attach(second->id()));
        QVERIFY(watch.sprites().isEmpty());

        look->detach(track->id());
        look->detach(second->id());
        // detach reaches the host as a message, so wait for the plugin to let go before stopping
        // the tracks.
        QTRY_VERIFY(plugin->attachedTracks().isEmpty());
        track->stop();
        second->stop();
    }

    // Over the host's cap, drawings no look uses any longer go; the app
    // hears of it and sends them again when a look wants them back.
    void spritesTheHostLetGoAreSentAgain()
    {
        LiveLook *look = LiveLook::instance();
        look->loaded = true;
        look->sticker = "cat";
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        QVERIFY(attach(track->id()));
        FxSpriteStore &store = FxSpriteStore::shared();
        // The cap is set to exactly what the cat drawings take, so adding the crown must go over
        // it and force unused drawings out.
        store.setByteCap(store.heldBytes());

        look->sticker = "crown";
        look->apply();
        QTRY_VERIFY(!store.contains("catEars") && !store.contains("catNose"));
        // The store dropping a drawing is not enough: the app must also strike it from its sent
        // list, or it would believe the host still has it and not send it again.
        QTRY_VERIFY(!look->sentSprites().contains("catEars"));
        QVERIFY(store.contains("crown"));

        watch = {};
        look->sticker = "cat";
        look->apply();
        QTRY_VERIFY(store.contains("catEars") && store.contains("catNose"));
        QCOMPARE(watch.sprites(), (QStringList{"catEars", "catNose"}));
        QTRY_VERIFY(!store.contains("crown"));
        // With the crown gone, no more than the two cat PNGs may remain, counted by their encoded
        // size.
        QVERIFY(store.heldBytes() <= StickerArt::png("catEars")->size() + StickerArt::png("catNose")->size());
        look->detach(track->id());
        QTRY_VERIFY(plugin->attachedTracks().isEmpty());
        track->stop();
    }

    void theFirstSetOfADefaultLookCarriesEveryDefault()
    {
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        QVERIFY(attach(track->id()));
        const int setAt = watch.methods.indexOf("set");
        QVERIFY(setAt >= 0);
        const QVariantMap m = watch.args[setAt].toMap();
        // QVariantMap keeps its keys sorted, so this compares the two key sets whatever order they
        // were filled in.
        QCOMPARE(QStringList(m.keys()), QStringList(LiveLook::instance()->toNative().keys()));
        // Pins the number of settings: adding or removing one in toNative means changing this
        // count too.
        QCOMPARE(m.size(), 33);
        QCOMPARE(m.value("lip"), QVariant(QVariantList{0, 0, 0, 0}));
        // 0.5625 is 9/16, which both double and float hold exactly, so it compares equal here and
        // again on the host side below.
        QCOMPARE(m.value("bgImgA"), QVariant(0.5625));
        QVERIFY(m.value("filter").isNull());
        QVERIFY(watch.sprites().isEmpty());
        const FxSettings s = FxState::shared().settings();
        QVERIFY(!s.needsFace());
        QCOMPARE(s.bgImgA, 0.5625f);
        LiveLook::instance()->detach(track->id());
        track->stop();
    }

    void attachFailsWithoutACamera()
    {
        QVERIFY(!attach(QStringLiteral("no-such-track")));
        QVERIFY(!attach(QString()));
        QVERIFY(LiveLook::instance()->attachedTracks().isEmpty());
        // Nothing attached: apply, compare and detach send nothing.
        watch = {};
        LiveLook::instance()->apply();
        LiveLook::instance()->compare(true);
        LiveLook::instance()->detach("x");
        // Runs the event loop for a moment, so that a message sent late would still be recorded
        // before the check.
        QTest::qWait(50);
        QVERIFY(watch.methods.isEmpty());
    }

    void compareAndApplyReachTheHost()
    {
        media::MediaTrack *track = openCamera();
        QVERIFY(attach(track->id()));
        LiveLook *look = LiveLook::instance();
        look->compare(true);
        QTRY_VERIFY(FxState::shared().compare());
        look->compare(false);
        QTRY_VERIFY(!FxState::shared().compare());
        // Writing the field changes the look on the app side; apply is what carries it to the
        // host.
        look->beauty["smooth"] = 0.6;
        look->apply();
        QTRY_COMPARE(FxState::shared().settings().smooth, 0.6f);
        look->detach(track->id());
        track->stop();
    }

    void aReplacedCameraIsDetached()
    {
        media::MediaTrack *old = openCamera();
        std::optional<bool> ok;
        LiveLook::instance()->attach(old, [&](bool r) { ok = r; });
        QTRY_VERIFY(ok.has_value());
        QVERIFY(*ok);
        // Stopping the track is the whole trigger: detach is not called, yet both the look and the
        // plugin must drop it.
        old->stop();
        QTRY_VERIFY(LiveLook::instance()->attachedTracks().isEmpty());
        QTRY_VERIFY(plugin->attachedTracks().isEmpty());
    }

    void slowStepsAreReported()
    {
        media::MediaTrack *track = openCamera();
        QVERIFY(attach(track->id()));
        QSignalSpy changed(LiveLook::instance(), &LiveLook::slowFxChanged);
        FxState::shared().reportSlow("bg");
        QTRY_COMPARE(LiveLook::instance()->slowFx(), std::optional<QString>("bg"));
        // Cleared first so the next check can pass only on a new report. No report (nullopt) and a
        // report with an empty name are different values.
        LiveLook::instance()->setSlowFx(std::nullopt);
        // Without arguments the step reads as empty.
        engine->hostMessenger()->send("tamvo/fx", StandardMethodCodec::encodeCall({"slow", QVariant()}));
        QTRY_COMPARE(LiveLook::instance()->slowFx(), std::optional<QString>(""));
        LiveLook::instance()->detach(track->id());
        track->stop();
    }

    // While the effects panel is open the host keeps its renderer ready
    // with nothing on; closing the panel lets it go again. A panel without
    // the renderer asks for nothing.
    void theOpenEffectsPanelKeepsTheRendererReady()
    {
        QWidget window;
        window.resize(800, 700);
        window.show();
        window.activateWindow();
        // The panel is closed with the Escape key below, so the window has to be active before any
        // key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LivePublisher publisher;
        LiveFxState fx;
        for (const bool attached : {true, false}) {
            publisher.fxAttached = attached;
            watch = {};
            EffectsPanel *panel = EffectsPanel::open(&window, &fx, &publisher, [] {});
            QSignalSpy closed(panel, &EffectsPanel::closed);
            QTRY_COMPARE(FxState::shared().standby(), attached);
            QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
            QCOMPARE(closed.count(), 1);
            QTRY_VERIFY(!FxState::shared().standby());
            // In the round without the renderer, standby is false from start to end, so the
            // recorded calls are what show that the panel asked for nothing.
            QCOMPARE(watch.methods.contains("standby"), attached);
        }
    }

    void theTrackerFindsTheFaceAtMostFiveTimesASecond()
    {
        QFile f(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray photo = f.readAll();
        QList<QList<FaceBox>> passes;
        QList<qint64> times;
        QElapsedTimer clock;
        clock.start();
        // The callbacks capture these locals by reference. The tracker is declared after them and
        // so destroyed first, even when a failed check returns early.
        FaceTracker tracker([&](const QList<FaceBox> &faces) { passes << faces; });
        // Each pass starts with a grab.
        tracker.setGrab([photo, &times, &clock](media::MediaTrack *, std::function<void(const QByteArray &)> done) {
            times << clock.elapsed();
            done(photo);
        });
        media::MediaTrack *track = openCamera();
        tracker.start(track);
        // Each pass is a face detection on the whole picture: slow real work.
        QTRY_VERIFY_WITH_TIMEOUT(passes.size() >= 3, tamvo::test::mediaWaitMs(10000));
        tracker.stop();
        QVERIFY(passes.last().isEmpty()); // stop reports no faces
        QCOMPARE(passes.first().size(), 1);
        const FaceBox box = passes.first().first();
        QVERIFY(box.x > 0.2 && box.x < 0.5 && box.w > 0.1);
        // Five passes a second means 200 ms between grabs; 195 leaves 5 ms for timer rounding. A
        // failure prints the gap that was measured.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] >= 195, qPrintable(QString::number(times[i] - times[i - 1])));
        // Counted after stop has made its own empty report. 400 ms is room for two more passes, so
        // a tracker still running would raise the count.
        const int count = passes.size();
        QTest::qWait(400);
        QCOMPARE(passes.size(), count);
        track->stop();
    }

    void theTrackerStopsAfterTwentyOneFailures()
    {
        int calls = 0, grabs = 0;
        FaceTracker tracker([&](const QList<FaceBox> &) { ++calls; });
        // Cuts the waits between passes so that twenty-one of them finish quickly.
        tracker.setWaits(1, 1);
        tracker.setGrab([&](media::MediaTrack *, std::function<void(const QByteArray &)> done) {
            ++grabs;
            done({}); // no frame
        });
        media::MediaTrack *track = openCamera();
        tracker.start(track);
        QTRY_VERIFY(!tracker.running());
        QCOMPARE(grabs, 21);
        // Failed grabs are not reported as "no faces", and giving up by itself makes no report
        // either, unlike a call to stop.
        QCOMPARE(calls, 0);

        // Twenty failures and then a success keep it running.
        grabs = 0;
        tracker.setGrab([&](media::MediaTrack *, std::function<void(const QByteArray &)> done) {
            ++grabs;
            // Grabs 1 to 20 fail and grab 21 delivers bytes. They are no picture, but a delivered
            // frame still counts as a success and reaches the callback. Restarting must also
            // forget the 21 failures of the first run, or this run would end before grab 21.
            done(grabs == 21 ? QByteArray("not an image") : QByteArray());
        });
        tracker.start(track);
        QTRY_VERIFY(calls >= 1);
        QVERIFY(tracker.running());
        tracker.stop();
        track->stop();
    }
};

TAMVO_TEST_MAIN(FxBridgeTest)
#include "tst_fx_bridge.moc"

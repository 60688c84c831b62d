// The host's end of `tamvo/fx`: replies, settings, compare, sprites, attach
// and detach on real local camera tracks, and the "slow" report.
#include "FxChannelHarness.h"
#include "support/ProcessMemory.h"
#include "support/ProcessThreads.h"
#include "support/TestEnv.h"

#include "plugin/FxRendered.h"
#include "plugin/FxSpriteStore.h"
#include "plugin/FxState.h"
#include "plugin/TamvoFxPlugin.h"
#include "FxGl.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/MediaTrack.h"

#include <QBuffer>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>

using namespace tamvo;

namespace {

// The clean pages of `files` only this process holds in memory (kB): what
// paging them out gives back.
qint64 privateCleanKb(const std::set<std::string> &files)
{
    double kb = 0;
    for (const auto &[name, m] : tamvo::test::memoryByMapping())
        if (files.count(name.toStdString()))
            kb += m.privateCleanKb;
    return qint64(kb);
}

// Counts the frames it sees and whether it was closed.
struct CountingProcessor : FxTrackProcessor {
    std::atomic<int> frames{0};
    std::atomic<bool> isClosed{false};
    bool process(media::VideoFrameView &) override
    {
        ++frames;
        return false;
    }
    void close() override { isClosed = true; }
};

// A renderer whose first frame is slow; notes the thread that releases it.
struct SlowFrame {
    std::atomic<bool> started{false};
    std::atomic<bool> inside{false};
    std::atomic<QThread *> releasedOn{nullptr};
};
struct SlowFirstFrameProcessor : FxTrackProcessor {
    std::shared_ptr<SlowFrame> slow;
    explicit SlowFirstFrameProcessor(std::shared_ptr<SlowFrame> s) : slow(std::move(s)) {}
    ~SlowFirstFrameProcessor() override { slow->releasedOn = QThread::currentThread(); }
    bool process(media::VideoFrameView &) override
    {
        if (slow->started.exchange(true))
            return false;
        slow->inside = true;
        QThread::msleep(1000);
        slow->inside = false;
        return false;
    }
    void close() override {}
};

QByteArray pngOf(int w, int h, QColor colour = Qt::red)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
}

} // namespace

class FxPluginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FxMessengers> m;
    std::unique_ptr<TamvoFxPlugin> plugin;
    std::unique_ptr<MethodChannel> app;
    media::MediaEngine *engine = nullptr;
    std::vector<std::shared_ptr<CountingProcessor>> made;

    MethodResult call(const QString &method, const QVariant &args = {})
    {
        const auto r = fxCall(*app, method, args);
        return r.value_or(MethodResult::error(QStringLiteral("timeout")));
    }

    media::MediaTrack *openCamera()
    {
        media::MediaError err;
        media::MediaStream *stream = engine->getUserMedia({{"video", true}}, &err, this);
        if (!stream || stream->videoTracks().isEmpty())
            return nullptr;
        return stream->videoTracks().first();
    }

private slots:
    void initTestCase()
    {
        engine = new media::MediaEngine(this);
        engine->initialize({{"testSources", true}});
    }

    void init()
    {
        FxState::shared().resetForTesting();
        FxSpriteStore::shared().clearForTesting();
        made.clear();
        TamvoFxPlugin::setProcessorFactory([this](const QString &) {
            auto p = std::make_shared<CountingProcessor>();
            made.push_back(p);
            return p;
        });
        m = std::make_unique<FxMessengers>();
        plugin = std::make_unique<TamvoFxPlugin>(&m->host);
        app = std::make_unique<MethodChannel>(&m->app, QStringLiteral("tamvo/fx"));
    }

    void cleanup()
    {
        app.reset();
        plugin.reset();
        m.reset();
    }

    void knownMethodsAnswerNullWhateverTheirArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("args");
        QTest::newRow("set-list") << "set" << QVariant(QVariantList{1, 2});
        QTest::newRow("set-none") << "set" << QVariant();
        QTest::newRow("compare-none") << "compare" << QVariant();
        QTest::newRow("standby-none") << "standby" << QVariant();
        QTest::newRow("detach-unknown") << "detach" << QVariant(QVariantMap{{"trackId", "nope"}});
        QTest::newRow("detach-number") << "detach" << QVariant(QVariantMap{{"trackId", 5}});
        QTest::newRow("sprite-no-png") << "sprite" << QVariant(QVariantMap{{"id", "heart"}});
        QTest::newRow("deepar") << "deepar" << QVariant(QVariantMap{{"key", "k"}, {"path", "/x"}});
    }
    void knownMethodsAnswerNullWhateverTheirArguments()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, args);
        const MethodResult r = call(method, args);
        QVERIFY(r.isSuccess());
        QVERIFY(r.value.isNull());
    }

    void unknownMethodIsNotImplemented()
    {
        QVERIFY(call("bogus", QVariantMap{}).isNotImplemented());
        QVERIFY(call("detect", QByteArray("x")).isNotImplemented());
    }

    void setReplacesTheSharedLook()
    {
        QVERIFY(call("set", QVariantMap{{"smooth", 0.4},
                                        {"eyes", -3},
                                        {"lip", QVariantList{1.0, 0.38, 0.32, 0.36}},
                                        {"bg", 2},
                                        {"stickers", QVariantList{7, QVariantMap{{"img", "crown"}, {"s", 0.62}}}}})
                    .isSuccess());
        FxSettings s = FxState::shared().settings();
        QCOMPARE(s.smooth, 0.4f);
        QCOMPARE(s.eyes, -1.f);
        QCOMPARE(s.lip[3], 0.36f);
        QCOMPARE(s.bg, 2);
        QCOMPARE(int(s.stickers.size()), 1);
        QCOMPARE(s.stickers[0].img, QString("crown"));

        // A malformed "set" switches every effect off.
        QVERIFY(call("set", QVariantList{1}).isSuccess());
        s = FxState::shared().settings();
        QCOMPARE(s.smooth, 0.f);
        QVERIFY(s.stickers.empty());
        QVERIFY(!s.needsFace());
    }

    void nonFiniteNumbersCountAsZeroBeforeClamping()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(call("set", QVariantMap{{"smooth", inf},
                                        {"whiten", nan},
                                        {"eyes", -inf},
                                        {"bgImgA", nan},
                                        {"budget", inf},
                                        {"lip", QVariantList{nan, 0.5, inf, 0.6}},
                                        {"bgA", QVariant::fromValue(QList<double>{inf, 0.2, nan})},
                                        {"stickers", QVariantList{QVariantMap{{"img", "heart"}, {"x", nan}, {"p", inf}}}}})
                    .isSuccess());
        const FxSettings s = FxState::shared().settings();
        QCOMPARE(s.smooth, 0.f);
        QCOMPARE(s.whiten, 0.f);
        QCOMPARE(s.eyes, 0.f);
        QCOMPARE(s.bgImgA, 0.05f);
        QCOMPARE(s.budget, 0.f);
        QCOMPARE(s.lip, (FxSettings::Colour{0.f, 0.5f, 0.f, 0.6f}));
        QCOMPARE(s.bgA, (std::array<float, 3>{0.f, 0.2f, 0.f}));
        QCOMPARE(s.stickers.at(0).x, 0.f);
        QCOMPARE(s.stickers.at(0).period, 0.2f);
    }

    void compareFollowsTheLastMessage()
    {
        QVERIFY(call("set", QVariantMap{{"smooth", 0.5}}).isSuccess());
        QVERIFY(call("compare", QVariantMap{{"on", true}}).isSuccess());
        FxState::Snapshot snap = FxState::shared().snapshot();
        QVERIFY(snap.compare);
        QCOMPARE(snap.effective().smooth, 0.f);
        QCOMPARE(snap.settings.smooth, 0.5f);
        QVERIFY(call("compare").isSuccess());
        QVERIFY(!FxState::shared().compare());
        QVERIFY(call("compare", QVariantMap{{"on", "yes"}}).isSuccess());
        QVERIFY(!FxState::shared().compare());
    }

    // Stand-by is a switch as compare is: anything but true turns it off.
    void standbyFollowsTheLastMessage()
    {
        QVERIFY(call("standby", QVariantMap{{"on", true}}).isSuccess());
        QVERIFY(FxState::shared().snapshot().standby);
        QVERIFY(call("standby", QVariantMap{{"on", "yes"}}).isSuccess());
        QVERIFY(!FxState::shared().standby());
    }

    void deeparIsStoredAndUnused()
    {
        QVERIFY(call("deepar", QVariantMap{{"key", "abc"}, {"path", 3}}).isSuccess());
        const FxState::DeepAr pair = FxState::shared().deepar();
        QCOMPARE(pair.key, std::optional<QString>("abc"));
        QVERIFY(!pair.path);
    }

    void spritesAreStoredAndReplaced()
    {
        const QByteArray first = pngOf(4, 2), second = pngOf(6, 3);
        QVERIFY(call("sprite", QVariantMap{{"id", "heart"}}).isSuccess());
        QVERIFY(!FxSpriteStore::shared().contains("heart"));
        QVERIFY(call("sprite", QVariantMap{{"id", 5}, {"png", first}}).isSuccess());
        QVERIFY(!FxSpriteStore::shared().contains("5"));
        QVERIFY(call("sprite", QVariantMap{{"id", "heart"}, {"png", first}}).isSuccess());
        QVERIFY(call("sprite", QVariantMap{{"id", "heart"}, {"png", second}}).isSuccess());
        QCOMPARE(FxSpriteStore::shared().bytes("heart"), std::optional<QByteArray>(second));
        const auto img = FxSpriteStore::shared().image("heart");
        QVERIFY(img);
        QCOMPARE(img->size(), QSize(6, 3));
        QCOMPARE(img->format(), QImage::Format_RGBA8888_Premultiplied);
        QVERIFY(!FxSpriteStore::shared().image("missing"));
    }

    void aFailedSpriteIsNotDecodedAgainForTheSameBytes()
    {
        FxSpriteStore &store = FxSpriteStore::shared();
        store.store("bad", QByteArray("\x89PNG not really", 15));
        QVERIFY(!store.image("bad"));
        const int after = store.decodeCount();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!store.image("bad"));
        QCOMPARE(store.decodeCount(), after);
        // What the renderer is handed: nothing, and still no new decode.
        for (int i = 0; i < 5; ++i)
            QVERIFY(store.usableBytes("bad").isEmpty());
        QCOMPARE(store.decodeCount(), after);
        // New bytes under the id are tried afresh, and checked only once.
        store.store("bad", pngOf(2, 2));
        QVERIFY(!store.usableBytes("bad").isEmpty());
        const int checked = store.decodeCount();
        QCOMPARE(store.usableBytes("bad"), pngOf(2, 2));
        QCOMPARE(store.decodeCount(), checked);
    }

    void spritesOverTheTextureLimitAreRefused()
    {
        FxSpriteStore &store = FxSpriteStore::shared();
        store.store("big", pngOf(300, 20));
        QVERIFY(!store.image("big", 256));
        const int after = store.decodeCount();
        QVERIFY(!store.image("big", 256));
        QCOMPARE(store.decodeCount(), after);
        // A larger limit is a new try.
        QVERIFY(store.image("big", 512));
        store.store("huge", pngOf(FxSpriteStore::kDefaultMaxSide + 1, 2));
        QVERIFY(store.usableBytes("huge").isEmpty());
    }

    // When a look is set past the byte cap, the least recently used ids it
    // does not draw go (a read counts as a use), and the app is told; what a
    // look draws stays even alone over the cap.
    void theByteCapLetsTheLeastRecentlyUsedGo()
    {
        QVariantList told;
        app->setMethodCallHandler([&](const MethodCall &c, MethodChannel::ResultCallback reply) {
            if (c.method == QLatin1String("evicted"))
                told << c.arguments.toMap().value("ids").toList();
            reply(MethodResult::success());
        });
        auto drawing = [](const QString &id) { return QVariantMap{{"stickers", QVariantList{QVariantMap{{"img", id}}}}}; };
        FxSpriteStore &store = FxSpriteStore::shared();
        store.setByteCap(300);
        for (const char *id : {"a", "b", "c", "d"})
            QVERIFY(call("sprite", QVariantMap{{"id", id}, {"png", QByteArray(100, id[0])}}).isSuccess());
        QCOMPARE(store.heldBytes(), 400); // nothing goes before a look is set
        QVERIFY(store.bytes("a")); // "b" is now the oldest use
        QVERIFY(call("set", drawing("d")).isSuccess());
        QTRY_COMPARE(told, QVariantList{"b"});
        QVERIFY(store.contains("a") && store.contains("c") && store.contains("d"));
        QCOMPARE(store.heldBytes(), 300);
        // Replacing an id counts its new size only.
        QVERIFY(call("sprite", QVariantMap{{"id", "a"}, {"png", QByteArray(50, 'a')}}).isSuccess());
        QCOMPARE(store.heldBytes(), 250);
        told.clear();
        QVERIFY(call("sprite", QVariantMap{{"id", "big"}, {"png", QByteArray(1000, 'x')}}).isSuccess());
        QVERIFY(call("set", drawing("big")).isSuccess());
        QTRY_COMPARE(told.size(), 3);
        QVERIFY(store.contains("big"));
        QCOMPARE(store.heldBytes(), 1000);
    }

    void theRendererIsTheDefaultProcessor()
    {
        TamvoFxPlugin::setProcessorFactory({});
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        // The answer itself, not a time-out read as "no graphics device".
        const MethodResult answer = call("attach", QVariantMap{{"trackId", track->id()}});
        QVERIFY2(answer.isSuccess(), qPrintable(answer.code));
        if (answer.value.toBool()) {
            QVERIFY(plugin->processorOf(track->id()));
            QVERIFY(!std::dynamic_pointer_cast<FxPassThrough>(plugin->processorOf(track->id())));
            const quint64 frames = track->frameCount();
            QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > frames + 3, tamvo::test::mediaWaitMs(10000));
            QVERIFY(call("detach", QVariantMap{{"trackId", track->id()}}).isSuccess());
        } else {
            // A machine without a graphics device answers false and keeps nothing.
            QVERIFY(plugin->attachedTracks().isEmpty());
        }
        track->stop();
    }

    // Nothing on: after a while the renderer goes (with its contexts, face
    // worker and textures); a look brings a new one, which goes when it is off.
    void theRendererLivesOnlyWhileALookIsOn()
    {
        TamvoFxPlugin::setProcessorFactory({});
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        if (!call("attach", QVariantMap{{"trackId", track->id()}}).value.toBool()) {
            track->stop();
            QSKIP("no graphics device to render on");
        }
        auto rendered = std::dynamic_pointer_cast<FxRendered>(plugin->processorOf(track->id()));
        QVERIFY(rendered);
        const int wait = tamvo::test::mediaWaitMs(int(FxRendered::kIdle.count()) + 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!rendered->holdsRenderer(), wait);

        QVERIFY(call("set", QVariantMap{{"whiten", 0.5}}).isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(rendered->holdsRenderer(), wait);
        // Switched off and on within the pause, the same renderer stays.
        QVERIFY(call("set", QVariantMap{}).isSuccess());
        QTest::qWait(300);
        QVERIFY(call("set", QVariantMap{{"whiten", 0.5}}).isSuccess());
        QTest::qWait(300);
        QVERIFY(rendered->holdsRenderer());

        QVERIFY(call("set", QVariantMap{}).isSuccess());
        QTRY_VERIFY_WITH_TIMEOUT(!rendered->holdsRenderer(), wait);
        // The face worker's thread, and any its analysis started, go too.
        QTRY_COMPARE(tamvo::test::threadsNamed(QStringLiteral("tamvo.fx.face")), 0);
        // The driver's files left mapped (its compiler) hold no pages of
        // this process's own once the last context is gone: tens of MB
        // stayed before. A page another process maps too (a test beside
        // this one) stays, and is this process's alone once that one ends:
        // a context made and gone then takes it.
        const std::set<std::string> driver = FxGlContext::driverFiles();
        QVERIFY(!driver.empty());
        const auto driverPagesGone = [&] {
            if (privateCleanKb(driver) < 1024)
                return true;
            FxGlContext::create();
            return privateCleanKb(driver) < 1024;
        };
        QTRY_VERIFY_WITH_TIMEOUT(driverPagesGone(), wait);
        QVERIFY(call("detach", QVariantMap{{"trackId", track->id()}}).isSuccess());
        track->stop();
    }

    void attachNeedsAKnownLocalCamera()
    {
        QCOMPARE(call("attach", QVariantMap{}).value, QVariant(false));
        QCOMPARE(call("attach", QVariantMap{{"trackId", 7}}).value, QVariant(false));
        QCOMPARE(call("attach", QVariantMap{{"trackId", "no-such-track"}}).value, QVariant(false));
        QCOMPARE(call("attach").value, QVariant(false));
        QVERIFY(made.empty());
    }

    void attachTwiceInstallsOneProcessorThatSeesFrames()
    {
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        const QVariantMap args{{"trackId", track->id()}};
        QCOMPARE(call("attach", args).value, QVariant(true));
        QCOMPARE(call("attach", args).value, QVariant(true));
        QCOMPARE(int(made.size()), 1);
        QCOMPARE(plugin->attachedTracks(), QStringList{track->id()});
        QTRY_VERIFY_WITH_TIMEOUT(made[0]->frames > 2, tamvo::test::mediaWaitMs(10000));

        QVERIFY(call("detach", args).isSuccess());
        QVERIFY(made[0]->isClosed);
        QVERIFY(plugin->attachedTracks().isEmpty());
        const int seen = made[0]->frames;
        const quint64 shown = track->frameCount();
        QTRY_VERIFY_WITH_TIMEOUT(track->frameCount() > shown + 3, tamvo::test::mediaWaitMs(10000));
        QCOMPARE(made[0]->frames.load(), seen);

        // A new attach after detach builds a new processor.
        QCOMPARE(call("attach", args).value, QVariant(true));
        QCOMPARE(int(made.size()), 2);
        track->stop();
    }

    void detachWaitsForTheFrameInTheRenderer()
    {
        // Detached while a frame is inside it, the renderer finishes that
        // frame before detach answers and is released here, not on the
        // streaming thread (a real renderer tears down its GL there).
        auto slow = std::make_shared<SlowFrame>();
        TamvoFxPlugin::setProcessorFactory(
            [slow](const QString &) { return std::make_shared<SlowFirstFrameProcessor>(slow); });
        media::MediaTrack *track = openCamera();
        QVERIFY(track);
        const QVariantMap args{{"trackId", track->id()}};
        QCOMPARE(call("attach", args).value, QVariant(true));
        QTRY_VERIFY_WITH_TIMEOUT(slow->inside, tamvo::test::mediaWaitMs(10000));
        QVERIFY(call("detach", args).isSuccess());
        QVERIFY(!slow->inside);
        QCOMPARE(slow->releasedOn.load(), QThread::currentThread());
        track->stop();
    }

    void aReplacedCameraDoesNotKeepItsProcessor()
    {
        media::MediaTrack *old = openCamera();
        QVERIFY(old);
        QCOMPARE(call("attach", QVariantMap{{"trackId", old->id()}}).value, QVariant(true));
        // The camera is replaced without a "detach" for the old track.
        old->stop();
        media::MediaTrack *now = openCamera();
        QVERIFY(now);
        QCOMPARE(call("attach", QVariantMap{{"trackId", now->id()}}).value, QVariant(true));
        QTRY_COMPARE(plugin->attachedTracks(), QStringList{now->id()});
        QVERIFY(made[0]->isClosed);
        QVERIFY(!made[1]->isClosed);
        now->stop();
    }

    void slowReachesTheApp()
    {
        QVariant got;
        bool called = false;
        app->setMethodCallHandler([&](const MethodCall &c, MethodChannel::ResultCallback reply) {
            called = c.method == QLatin1String("slow");
            got = c.arguments;
            reply(MethodResult::success());
        });
        FxState::shared().reportSlow(QStringLiteral("bg"));
        QTRY_VERIFY(called);
        QCOMPARE(got, QVariant(QVariantMap{{"step", "bg"}}));
    }
};

TAMVO_TEST_MAIN(FxPluginTest)
#include "tst_fx_plugin.moc"

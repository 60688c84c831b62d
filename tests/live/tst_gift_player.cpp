// The gift animation player with generated animated WebP files: frames and
// their delays, one animation app-wide, stop by the page that started it,
// the time limit on a shortened clock, the files kept in memory, and files
// that do not decode or are too large.
#include "AnimatedWebp.h"
#include "support/TestEnv.h"

#include "core/Platform.h"
#include "core/Timers.h"
#include "engine/platform/AudioPlayer.h"
#include "live/GiftFx.h"
#include "live/LiveEvent.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

using namespace tamvo::app;
using tamvo::test::animatedWebp;
using tamvo::test::webpSolidFrame;

// Records what the gift player asks of its sound player.
class FakeSoundPlayer : public tamvo::SoundPlayer {
public:
    QStringList calls;
    void setReleaseMode(ReleaseMode) override {}
    void play(const QString &file, const QString &type) override { calls << "play " + file + " " + type; }
    void stop() override { calls << "stop"; }
    bool playing() const override { return false; }
};

// init() gives every test an empty cache, a normal clock and a new window. What GiftFx holds is
// app-wide, so a test that changes it beyond this has to put it back itself, as the sound test
// does with its player.
class TestGiftPlayer : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    // Both pages are children of the one window and die with it, so neither pointer may be used
    // after window.reset() until init() has set it again. Two of them are needed to tell the page
    // that started an animation from another one.
    QWidget *pageA = nullptr;
    QWidget *pageB = nullptr;

    // Puts a file in the cache as a finished download would.
    static QString cached(const QString &name, const QByteArray &bytes)
    {
        // The host is under the reserved .invalid domain, which never resolves. An address that
        // was not written to the cache first can therefore only fail to load.
        const QString address = "https://fx.invalid/" + name;
        QFile file(GiftFx::folder() + "/" + GiftFx::fileName(address));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        bool ok = false;
        // The answer has to come inside this call: ok is a local captured by reference and is read
        // on the next line. With the file already in its place, fetch() has nothing to wait for.
        // It does not decode the file either, which lets the bad-file test put garbage in this
        // way.
        GiftFx::fetch(address, [&](bool r) { ok = r; });
        return ok ? address : QString();
    }

    // Makes one single-coloured picture per entry, so the length of the list sets the number of
    // frames: {120, 80, 100} gives three frames. The durations are in milliseconds.
    static QByteArray frames(const QList<int> &durations, QSize size = {60, 40})
    {
        const QList<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::yellow};
        QList<QImage> images;
        for (int i = 0; i < durations.size(); ++i)
            images << webpSolidFrame(size, colors[i % colors.size()]);
        return animatedWebp(images, durations);
    }

    // The result of LiveEvent::from() is dereferenced unchecked, so the JSON built here must stay
    // a line that it accepts.
    static LiveEvent giftLine(const QString &animation, const QString &sound = {})
    {
        QJsonObject gift{{"id", 999}, {"animationUrl", animation}};
        // Without a sound the key is left out altogether instead of being sent as an empty text.
        if (!sound.isEmpty())
            gift["soundUrl"] = sound;
        return *LiveEvent::from(QJsonObject{{"type", "gift"}, {"user", QJsonObject{{"id", 9}, {"nickname", "Bia"}}},
                                            {"quantity", 1}, {"gift", gift}});
    }

    // Searches the whole window by object name, whichever page started the animation, and gives
    // null while no view exists. A replaced view may still be found until it is deleted.
    GiftFxView *view() const { return window->findChild<GiftFxView *>("giftFxView"); }

    // Has GStreamer encode a short test tone as AAC in an MP4 file. If the tool is missing or
    // fails, the result is an empty array and no error, so the caller has to look at the bytes.
    static QByteArray m4a()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("s.m4a");
        QProcess gst;
        gst.start("gst-launch-1.0", {"-q", "audiotestsrc", "num-buffers=20", "!", "audioconvert", "!", "avenc_aac",
                                     "!", "mp4mux", "!", "filesink", "location=" + path});
        // The muxer completes the file only at the end of the stream, so it must not be read
        // before the process has ended.
        gst.waitForFinished(20000);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void init()
    {
        GiftFx::forget();
        Timers::setScale(1);
        QDir(GiftFx::folder()).removeRecursively();
        // The directory was just removed and cached() opens files in it without creating it. After
        // this second forget(), the tests depend on folder() to provide the directory again.
        GiftFx::forget();
        QVERIFY(!GiftFx::folder().isEmpty());
        window = std::make_unique<QWidget>();
        window->resize(400, 700);
        // The pages are made before the window is shown, so they appear with it. A child added to
        // a visible window stays hidden until shown, and play() refuses a page that is not on
        // screen.
        pageA = new QWidget(window.get());
        pageB = new QWidget(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // Called without a page, this ends the animation of whichever page started it, while the
        // window it shows in still exists.
        GiftFx::stop();
        window.reset();
        // The scale is app-wide: the very short clock of the time-limit test would otherwise carry
        // over.
        Timers::setScale(1);
    }

    void framesShownOnceEachForTheirDelay_data()
    {
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<QList<int>>("dues");
        // A frame is due at the sum of the delays before it: 0, then 120, then 120 + 80 = 200. The
        // last delay, 100, only says how long the final frame stays.
        QTest::newRow("own delays") << QList<int>{120, 80, 100} << QList<int>{0, 120, 200};
        // A delay of 0 counts as 42 ms, so the fourth frame is due at 3 × 42 = 126.
        QTest::newRow("no delays") << QList<int>{0, 0, 0, 0} << QList<int>{0, 42, 84, 126};
    }

    void framesShownOnceEachForTheirDelay()
    {
        QFETCH(QList<int>, durations);
        QFETCH(QList<int>, dues);
        const QString address = cached("a.webp", frames(durations));
        auto edit = new QLineEdit(pageA);
        edit->setFocus();
        // Stays empty until the answer comes, which keeps "not answered yet" apart from an answer
        // of false.
        std::optional<bool> played;
        GiftFx::play(pageA, giftLine(address), [&](bool r) { played = r; });
        QVERIFY(GiftFx::showing()->value());
        QVERIFY(!edit->hasFocus());
        // The view is deleted some time after the animation ends, and the guarded pointer turns
        // null when that happens.
        QPointer<GiftFxView> shown = view();
        QVERIFY(shown);
        QVERIFY(shown->testAttribute(Qt::WA_TransparentForMouseEvents));
        QList<int> seen;
        // The due times belong to the view and go with it, so they are copied at every poll while
        // it lives. A repeated or skipped frame would show as a different list.
        QVERIFY(QTest::qWaitFor([&] {
            if (shown)
                seen = shown->dues();
            return played.has_value();
        }, 5000));
        QCOMPARE(*played, true);
        QCOMPARE(seen, dues);
        // The flag is already down when the answer has arrived; the deletion of the view may
        // follow later, so that is waited for.
        QVERIFY(!GiftFx::showing()->value());
        QVERIFY(QTest::qWaitFor([&] { return shown.isNull(); }, 1000));
    }

    void nothingShownWithoutAFile()
    {
        std::optional<bool> played;
        const QString missing = "https://fx.invalid/missing.webp";
        GiftFx::play(pageA, giftLine(missing), [&](bool r) { played = r; });
        // The refusal comes before play() returns; the caller never waits for the download.
        QCOMPARE(played, false);
        QCOMPARE(GiftFx::loading(), 1); // fetched for next time
        // Lets the failing download end here, so that it does not count in the next test's
        // loading().
        QVERIFY(QTest::qWaitFor([&] { return GiftFx::loading() == 0; }, 5000));

        // A page that is not on screen shows nothing either.
        pageB->hide();
        played.reset();
        // This file is in the cache and decodes, so the hidden page is the only reason left for
        // the refusal.
        GiftFx::play(pageB, giftLine(cached("b.webp", frames({50}))), [&](bool r) { played = r; });
        QCOMPARE(played, false);
        QVERIFY(!view());
    }

    void badFilesDroppedAndFetchedAgain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The length is given because the text contains zero bytes, at the first of which it would
        // otherwise end. These 16 bytes look like the start of a WebP file; the 64 that follow are
        // no usable frame data.
        QByteArray garbage("RIFF\x10\0\0\0WEBPVP8X", 16);
        garbage.append(QByteArray(64, '\x7f'));
        QTest::newRow("not decodable") << garbage;
        // One pixel over the limit in width only; a height of 2 keeps the picture small, so its
        // area cannot be the cause.
        QTest::newRow("canvas too wide") << frames({50}, {GiftFx::maxSide + 1, 2});
    }

    void badFilesDroppedAndFetchedAgain()
    {
        QFETCH(QByteArray, bytes);
        const QString address = cached("bad.webp", bytes);
        // ready() says that the file is there, not that it decodes. The fault is found by play(),
        // which then drops the file, so a later fetch has to download it again.
        QVERIFY(GiftFx::ready(address));
        std::optional<bool> played;
        GiftFx::play(pageA, giftLine(address), [&](bool r) { played = r; });
        QCOMPARE(played, false);
        QVERIFY(!GiftFx::ready(address));
        QVERIFY(!QFile::exists(GiftFx::folder() + "/" + GiftFx::fileName(address)));
        QVERIFY(!GiftFx::showing()->value());
    }

    void stoppedOnlyByItsPage()
    {
        // Ten seconds in all, so the animation cannot end by itself during the checks.
        const QString address = cached("long.webp", frames({5000, 5000}));
        std::optional<bool> played;
        GiftFx::play(pageA, giftLine(address), [&](bool r) { played = r; });
        QPointer<GiftFxView> shown = view();
        GiftFx::stop(pageB);
        QVERIFY(GiftFx::showing()->value());
        QVERIFY(shown && shown->isVisible());
        // Asks whether an answer exists at all, not whether it was false.
        QVERIFY(!played);
        GiftFx::stop(pageA);
        QVERIFY(!GiftFx::showing()->value());
        // The view may be gone at once or only hidden until its deletion; both count as stopped.
        QVERIFY(!shown || !shown->isVisible());
        // A stopped animation still answers true, because it did run. False is kept for one that
        // never showed, which is what makes the gift queue fall back to the banner.
        QCOMPARE(played, true);
    }

    void secondPlayReplacesTheFirst()
    {
        const QString first = cached("one.webp", frames({5000}));
        const QString second = cached("two.webp", frames({5000}));
        std::optional<bool> firstPlayed, secondPlayed;
        GiftFx::play(pageA, giftLine(first), [&](bool r) { firstPlayed = r; });
        QPointer<GiftFxView> firstView = view();
        GiftFx::play(pageB, giftLine(second), [&](bool r) { secondPlayed = r; });
        // The replaced animation gets its answer before the second play() returns, so each caller
        // hears about its own animation.
        QCOMPARE(firstPlayed, true);
        QVERIFY(!secondPlayed);
        QVERIFY(GiftFx::showing()->value());
        // The old view outlives the replacement for a moment, so views are counted only after it
        // has gone.
        QVERIFY(QTest::qWaitFor([&] { return firstView.isNull(); }, 1000));
        QCOMPARE(window->findChildren<GiftFxView *>().size(), 1);
        // The older page no longer owns what shows.
        GiftFx::stop(pageA);
        QVERIFY(GiftFx::showing()->value());
        GiftFx::stop(pageB);
        QCOMPARE(secondPlayed, true);
    }

    void cutOffAtTheTimeLimit()
    {
        // Two frames of 16 s make 32 s, just beyond the limit of 30 s, so the cut comes before the
        // animation's own end.
        const QString address = cached("stuck.webp", frames({16000, 16000}));
        Timers::setScale(0.002); // 30 s become 60 ms
        std::optional<bool> played;
        GiftFx::play(pageA, giftLine(address), [&](bool r) { played = r; });
        QVERIFY(QTest::qWaitFor([&] { return played.has_value(); }, 5000));
        QCOMPARE(*played, true);
        QVERIFY(!GiftFx::showing()->value());
    }

    void closingTheWindowEndsIt()
    {
        const QString address = cached("closed.webp", frames({5000}));
        std::optional<bool> played;
        GiftFx::play(pageA, giftLine(address), [&](bool r) { played = r; });
        // The answer has to come while the window is being destroyed, since it is read right
        // afterwards with no event loop in between. cleanup() then resets an empty pointer, which
        // does nothing.
        window.reset();
        QCOMPARE(played, true);
        QVERIFY(!GiftFx::showing()->value());
    }

    void soundPlaysFromTheCacheOnly()
    {
        FakeSoundPlayer player;
        // GiftFx is handed a pointer to a local, so the test takes it back with usePlayer(nullptr)
        // before the local goes out of scope.
        GiftFx::usePlayer(&player);
        const QString animation = cached("s.webp", frames({5000}));
        // The text is split because "f" is a hexadecimal digit: written in one piece, \x10 would
        // swallow it. The bytes hold no sound, which is enough for a player that only records.
        const QString sound = cached("s.m4a", QByteArray("\0\0\0\x10" "ftypM4A ", 12));
        GiftFx::play(pageA, giftLine(animation, sound));
        const QString file = GiftFx::folder() + "/" + GiftFx::fileName(sound);
        // The previous sound stops with the previous animation, then this one plays.
        QCOMPARE(player.calls, (QStringList{"stop", "stop", "play " + file + " audio/mp4"}));
        player.calls.clear();
        GiftFx::stop(pageB);
        QVERIFY(player.calls.isEmpty());
        GiftFx::stop(pageA);
        QCOMPARE(player.calls, QStringList{"stop"});

        // A sound not on disk yet: the animation plays silently and the sound
        // is fetched for next time.
        player.calls.clear();
        const QString missing = "https://fx.invalid/later.m4a";
        GiftFx::play(pageA, giftLine(animation, missing));
        QVERIFY(GiftFx::showing()->value());
        // The stops may well be recorded here, so the check looks for a "play" entry only.
        QVERIFY(!player.calls.join(' ').contains("play"));
        QCOMPARE(GiftFx::loading(), 1);
        GiftFx::stop();
        QVERIFY(QTest::qWaitFor([&] { return GiftFx::loading() == 0; }, 5000));
        GiftFx::usePlayer(nullptr);
    }

    // The real player on a machine without a sound card: it plays nothing,
    // reports nothing and stops cleanly.
    void realPlayerWithoutASoundCard()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("beep.m4a"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = m4a();
        // An MP4 file starts with a box of a four-byte size and then its type, "ftyp". An encoder
        // that failed is noticed here, before the player is judged on an empty file.
        QVERIFY(bytes.mid(4, 4) == "ftyp");
        file.write(bytes);
        file.close();
        GiftFx::init();
        tamvo::SoundPlayer *player = tamvo::app::Platform::audio()->player("gift-fx");
        QVERIFY(player);
        player->play(file.fileName(), "audio/mp4");
        // Runs the event loop for a while, so that errors the player learns of later can arrive
        // before it is stopped.
        QTest::qWait(300);
        player->stop();
        QVERIFY(!player->playing());
        player->play(dir.filePath("missing.m4a"), "audio/mp4");
        QVERIFY(!player->playing());
    }

    void latestFourFilesKeptInMemory()
    {
        QStringList addresses;
        for (int i = 0; i < 5; ++i)
            addresses << cached(QString("m%1.webp").arg(i), frames({10 + i}));
        // Read in order, with room for four: the fifth read pushes out m0.webp and leaves m1 to
        // m4.
        for (const QString &address : addresses)
            QVERIFY(!GiftFx::bytes(address).isEmpty());
        QCOMPARE(GiftFx::memoryCount(), GiftFx::maxMemoryFiles);
        // With the files gone from disk, only the first read was let go.
        for (const QString &address : addresses)
            QFile::remove(GiftFx::folder() + "/" + GiftFx::fileName(address));
        // Neither memory nor disk has this one any more. It is asked for first, which also shows
        // that a read that finds nothing pushes out none of the other four.
        QVERIFY(GiftFx::bytes(addresses[0]).isEmpty());
        QVERIFY(!GiftFx::ready(addresses[0]));
        for (int i = 1; i < 5; ++i)
            QVERIFY(!GiftFx::bytes(addresses[i]).isEmpty());
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for it is included
// below.
TAMVO_TEST_MAIN(TestGiftPlayer)
#include "tst_gift_player.moc"

// The short-video player on real pipelines: the stand-in's HTTPS videos (its
// own CA trusted through TAMVO_CA_FILE) and a local copy of one.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "engine/media/MediaTrack.h"
#include "engine/media/VideoPlayer.h"
#include "engine/media/VideoRenderer.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

using namespace tamvo::media;
using tamvo::test::ServiceFixture;

namespace {

struct InitResult {
    bool done = false;
    MediaError error;
};

bool initPlayer(VideoPlayer *p, InitResult &r, int ms = 10000)
{
    p->initialize([&r](const MediaError &e) {
        r.done = true;
        r.error = e;
    });
    QElapsedTimer t;
    t.start();
    while (!r.done && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return r.done;
}

bool seekAndWait(VideoPlayer *p, qint64 us)
{
    std::optional<bool> ok;
    p->seekTo(us, [&ok](bool v) { ok = v; });
    QElapsedTimer t;
    t.start();
    while (!ok && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ok.value_or(false);
}

constexpr qint64 kClipUs = 5'000'000;

} // namespace

class TestVideoPlayer : public QObject {
    Q_OBJECT
    ServiceFixture service;
    QTemporaryDir dir;

    QUrl clip(const QString &name) { return service.apiUrl().resolved(QUrl("/media/video/" + name)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
    }

    void init() { service.reset(); }

    // Frames reach a renderer, the size and duration are the clip's, and
    // playback moves the position.
    void playsHttpsIntoRenderer()
    {
        std::unique_ptr<VideoPlayer> p(VideoPlayer::network(clip("video-201.mp4")));
        VideoRenderer renderer;
        renderer.initialize();
        renderer.setSource(p->stream());
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY2(r.error.isNull(), qPrintable(r.error.toString()));
        QVERIFY(p->isInitialized());
        QCOMPARE(p->size(), QSize(360, 640));
        QVERIFY(qAbs(p->duration() - kClipUs) < 100'000);
        QTRY_VERIFY(!renderer.frame().isNull()); // the paused first frame
        p->play();
        QVERIFY(p->isPlaying());
        const quint64 before = renderer.framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(renderer.framesShown() > before + 10, 5000);
        QTRY_VERIFY(p->position() > 200'000);
        // The source asked for byte ranges of the file, over HTTPS.
        QVERIFY(!service.requests("GET", "/media/video/video-201.mp4").isEmpty());
        p->release();
        p->release();
        QVERIFY(p->isReleased());
        QCOMPARE(p->position(), 0);
    }

    void landscapeSize()
    {
        std::unique_ptr<VideoPlayer> p(VideoPlayer::network(clip("video-205.mp4")));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY(r.error.isNull());
        QCOMPARE(p->size(), QSize(640, 360));
    }

    void refusesOtherAddresses_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("ftp") << QUrl("ftp://127.0.0.1/a.mp4");
        QTest::newRow("data") << QUrl("data:video/mp4;base64,AAAA");
        QTest::newRow("no host") << QUrl("https:///a.mp4");
        QTest::newRow("empty") << QUrl();
        // The stand-in's API is https: a plain-http video is not played.
        QTest::newRow("http") << QUrl("http://127.0.0.1:1/a.mp4");
        // A network player never reads the disk, even a real video there.
        QTest::newRow("local file") << QUrl::fromLocalFile(QFINDTESTDATA("../../service/media/video/video-201.mp4"));
    }
    void refusesOtherAddresses()
    {
        QFETCH(QUrl, url);
        std::unique_ptr<VideoPlayer> p(VideoPlayer::network(url));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r, 1000));
        QVERIFY(!r.error.isNull());
        QVERIFY(!p->isInitialized());
    }

    // Missing files, bodies that are no video and files that are no regular
    // file fail the start instead of hanging (a pipe with no writer would
    // block whoever opens it). (A cut download is resumed by range requests.)
    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("404") << "missing";
        QTest::newRow("not a video") << "text";
        QTest::newRow("a pipe") << "fifo";
        QTest::newRow("a folder") << "folder";
    }
    void failuresReachTheCaller()
    {
        QFETCH(QString, what);
        std::unique_ptr<VideoPlayer> p;
        if (what == "missing") {
            p.reset(VideoPlayer::network(clip("nothing.mp4")));
        } else if (what == "fifo") {
            const QString f = dir.filePath("pipe.mp4");
            QVERIFY(::mkfifo(QFile::encodeName(f).constData(), 0600) == 0 || errno == EEXIST);
            p.reset(VideoPlayer::file(f));
        } else if (what == "folder") {
            p.reset(VideoPlayer::file(dir.path()));
        } else {
            const QString f = dir.filePath("text.mp4");
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(4096, 'x'));
            out.close();
            p.reset(VideoPlayer::file(f));
        }
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY(!r.error.isNull());
        QVERIFY(!p->errorText().isEmpty());
    }

    // Only ISO media is played, and only from where it was asked for: a
    // playlist (here of the clip's own local file), a text body or a
    // redirect to plain http fails the start, the last before anything is
    // asked of the plain host; so does a local playlist. A body declared
    // larger than any video fails it before it is read.
    void keepsToItsMedia_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("playlist of a local file") << "playlist";
        QTest::newRow("text") << "text";
        QTest::newRow("redirect to http") << "downgrade";
        QTest::newRow("local playlist") << "local";
        QTest::newRow("2 GB declared") << "huge";
    }
    void keepsToItsMedia()
    {
        QFETCH(QString, mode);
        std::unique_ptr<VideoPlayer> p;
        if (mode == "local") {
            const QString f = dir.filePath("list.mp4");
            QFile out(f);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:5.0,\nfile://" TAMVO_SERVICE_DIR
                      "/media/video/video-201.mp4\n#EXT-X-ENDLIST\n");
            out.close();
            p.reset(VideoPlayer::file(f));
        } else {
            service.set({{"videoHostile", mode}});
            p.reset(VideoPlayer::network(clip("video-201.mp4")));
        }
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY2(!r.error.isNull(), "played");
        QVERIFY(!p->isInitialized());
        const QString https = service.apiUrl().authority();
        for (const QJsonValue &request : service.requests("GET", "/media/video/video-201.mp4"))
            QCOMPARE(request["headers"]["host"].toString(), https);
    }

    // A redirect on the web is followed by the player itself, once it was
    // judged: the file plays from its new address.
    void followsRedirectToHttps()
    {
        service.set({{"videoHostile", "moved"}});
        std::unique_ptr<VideoPlayer> p(VideoPlayer::network(clip("video-201.mp4")));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY2(r.error.isNull(), qPrintable(r.error.toString()));
        QCOMPARE(p->size(), QSize(360, 640));
        const QJsonArray asked = service.requests("GET", "/media/video/video-201.mp4");
        QVERIFY(asked.size() >= 2);
        QVERIFY(!asked.first()["query"].toObject().contains("moved"));
        // A request the previous test's player made as it ended may land
        // late, so the followed address is looked for, not taken as last.
        QVERIFY(std::any_of(asked.begin(), asked.end(),
                            [](const QJsonValue &r) { return r["query"].toObject().contains("moved"); }));
    }

    // A local file: accurate seeks settle where asked; a seek past the end
    // stays inside the clip; looping laps at the end of the stream.
    void seekLoopAndRate()
    {
        const QString f = QFINDTESTDATA("../../service/media/video/video-203.mp4");
        QVERIFY(!f.isEmpty());
        std::unique_ptr<VideoPlayer> p(VideoPlayer::file(f));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY2(r.error.isNull(), qPrintable(r.error.toString()));

        QVERIFY(seekAndWait(p.get(), 2'500'000));
        QVERIFY2(qAbs(p->position() - 2'500'000) < 40'000, qPrintable(QString::number(p->position())));
        QVERIFY(seekAndWait(p.get(), 60'000'000));
        QVERIFY(p->position() <= p->duration());

        // Two quick seeks: the first answers false, the second settles.
        std::optional<bool> first;
        p->seekTo(1'000'000, [&first](bool v) { first = v; });
        QVERIFY(seekAndWait(p.get(), 1'500'000));
        QCOMPARE(first, std::optional<bool>(false));

        p->setLooping(true);
        p->setVolume(0);
        QVERIFY(seekAndWait(p.get(), p->duration() - 300'000));
        p->play();
        QTRY_VERIFY_WITH_TIMEOUT(p->laps() >= 1, 5000);
        QTRY_VERIFY(p->isPlaying() && p->position() < 2'000'000);

        // Twice the speed: about 1 s of video per 0.5 s (the pitch filter in place).
        QVERIFY(p->setPlaybackSpeed(2.0));
        QVERIFY(!p->setPlaybackSpeed(0));
        QVERIFY(seekAndWait(p.get(), 0));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(p->position() >= 1'500'000, 5000);
        QVERIFY2(clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(p->playbackSpeed(), 2.0);

        p->pause();
        QVERIFY(!p->isPlaying());
        p->release();
        p->release();
    }

    // A looping network video plays its later laps from what the first one
    // fetched: the server is not asked again.
    void loopsFromWhatWasFetched()
    {
        std::unique_ptr<VideoPlayer> p(VideoPlayer::network(clip("video-202.mp4")));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QVERIFY2(r.error.isNull(), qPrintable(r.error.toString()));
        p->setLooping(true);
        p->setVolume(0);
        QVERIFY(p->setPlaybackSpeed(4.0));
        p->play();
        QTRY_VERIFY_WITH_TIMEOUT(p->laps() >= 1, 10000);
        const int fetched = service.requests("GET", "/media/video/video-202.mp4").size();
        QVERIFY(fetched >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(p->laps() >= 3, 15000);
        QCOMPARE(service.requests("GET", "/media/video/video-202.mp4").size(), fetched);
    }

    // Frames come at the size asked for, scaled before they reach the
    // renderer; the video's own size stays; an empty size gives it back.
    void framesAtTheAskedSize()
    {
        const QString f = QFINDTESTDATA("../../service/media/video/video-201.mp4");
        std::unique_ptr<VideoPlayer> p(VideoPlayer::file(f));
        VideoRenderer renderer;
        renderer.initialize();
        renderer.setSource(p->stream());
        p->setFrameSize(QSize(90, 160));
        InitResult r;
        QVERIFY(initPlayer(p.get(), r));
        QCOMPARE(p->size(), QSize(360, 640));
        QTRY_COMPARE(renderer.frame().size(), QSize(90, 160));
        p->setVolume(0);
        p->play();
        p->setFrameSize(QSize(451, 801));
        QTRY_COMPARE(renderer.frame().size(), QSize(451, 801));
        p->setFrameSize({});
        QTRY_COMPARE(renderer.frame().size(), QSize(360, 640));
        QCOMPARE(p->size(), QSize(360, 640));
    }

    // Releasing before the first frame drops the pending start quietly.
    void releaseWhilePreparing()
    {
        service.set({{"videoDelayMs", 300}});
        auto *p = VideoPlayer::network(clip("video-204.mp4"));
        bool called = false;
        p->initialize([&called](const MediaError &) { called = true; });
        p->release();
        QTest::qWait(500);
        QVERIFY(!called);
        delete p;
    }
};

TAMVO_TEST_MAIN(TestVideoPlayer)
#include "tst_video_player.moc"

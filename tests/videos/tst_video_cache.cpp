// The video cache against the stand-in's HTTPS files, and its trim on a
// folder of sparse fixture files.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Timers.h"
#include "videos/VideoCache.h"

#include <QFutureWatcher>

using tamvo::app::Timers;
using tamvo::app::VideoCache;
using tamvo::test::ServiceFixture;

namespace {

// Pumps the event loop while it waits, so work that needs this thread's events can go on. After 15
// s it gives up without calling `result()`, which would block on an unfinished future. The
// "<pending>" it then returns is neither a path nor the empty string of a failed download, so a
// timeout fails whichever comparison the caller makes.
QString waitVideoFile(QFuture<QString> f)
{
    QElapsedTimer t;
    t.start();
    while (!f.isFinished() && t.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return f.isFinished() ? f.result() : QStringLiteral("<pending>");
}

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

// One service and one cache folder serve all the tests, so each test relies on `init` for a clean
// start. The `_data` slots supply the rows of the slot they are named after.
class TestVideoCache : public QObject {
    Q_OBJECT
    ServiceFixture service;

    // The path starts with a slash, so it replaces whatever path the API address has; only scheme,
    // host and port are kept.
    QString clip(const QString &name)
    {
        return service.apiUrl().resolved(QUrl("/media/video/" + name)).toString();
    }
    // QDir sorts by name unless told otherwise, so the tests can compare this with lists written
    // in alphabetical order. Partial files are listed too.
    QStringList folderFiles() { return QDir(VideoCache::folder()).entryList(QDir::Files); }
    void emptyFolder()
    {
        QDir dir(VideoCache::folder());
        for (const QString &f : dir.entryList(QDir::Files))
            dir.remove(f);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        // `emptyFolder` deletes every file it lists in this folder. When this check fails, Qt Test
        // runs none of the tests, so nothing is removed from an unexpected place.
        QVERIFY(VideoCache::folder().endsWith("/tamvo-videos"));
    }

    // Runs before every test and every data row. It also restores the guard scale that the "stall"
    // row shrinks, which would otherwise cut short the downloads of later rows.
    void init()
    {
        service.reset();
        emptyFolder();
        Timers::setScale(1.0);
        Timers::setGuardScale(1.0);
    }

    // Two preloads of one address share one download; the file is the
    // served one under its hashed name, and later asks find it on disk.
    void downloadsOnce()
    {
        const QString url = clip("video-201.mp4");
        QFuture<QString> a = VideoCache::preload(url);
        QFuture<QString> b = VideoCache::preload(url);
        // No events have been processed between the two calls, so the first download is still
        // running when the second asks.
        QCOMPARE(VideoCache::running(), 1);
        const QString file = waitVideoFile(a);
        QCOMPARE(waitVideoFile(b), file);
        QCOMPARE(QFileInfo(file).fileName(), VideoCache::nameOf(url));
        QCOMPARE(VideoCache::running(), 0);
        QCOMPARE(service.requests("GET", "/media/video/video-201.mp4").size(), 1);
        QFile served(QStringLiteral(TAMVO_SERVICE_DIR) + "/media/video/video-201.mp4");
        QVERIFY(served.open(QIODevice::ReadOnly));
        QFile got(file);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QVERIFY(served.readAll() == got.readAll());
        // The whole folder is compared, so a partial file left beside the finished one would fail
        // here.
        QCOMPARE(folderFiles(), QStringList{VideoCache::nameOf(url)});

        // Already there: answered from disk, no new request.
        QCOMPARE(waitVideoFile(VideoCache::preload(url)), file);
        QCOMPARE(VideoCache::cached(url), file);
        QCOMPARE(service.requests("GET", "/media/video/video-201.mp4").size(), 1);
        QCOMPARE(VideoCache::cached(url + "?x"), QString()); // another spelling, another file
    }

    // Every failure leaves neither the file nor its partial file.
    void failuresLeaveNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("cut midway") << "cut";
        QTest::newRow("404") << "missing";
        QTest::newRow("500") << "status";
        QTest::newRow("stalled") << "stall";
        QTest::newRow("empty address") << "empty";
        QTest::newRow("not http") << "file";
        QTest::newRow("plain http") << "http";
        QTest::newRow("not a video") << "text";
        QTest::newRow("a playlist") << "playlist";
        QTest::newRow("redirect to http") << "downgrade";
        QTest::newRow("2 GB declared") << "huge";
        QTest::newRow("a 2 GiB box in 1 GiB") << "giant";
    }
    void failuresLeaveNothing()
    {
        QFETCH(QString, what);
        QString url = clip("video-202.mp4");
        if (what == "cut")
            service.set({{"videoCutAt", 20000}});
        if (what == "missing")
            url = clip("none.mp4");
        if (what == "status")
            service.set({{"fail", QJsonObject{{"/media/video/video-202.mp4", 500}}}});
        if (what == "stall") {
            Timers::setGuardScale(0.005); // 60 s without bytes: 300 ms
            // The 3000 ms delay is ten times the shortened guard, so the guard runs out first, and
            // well within the 15 s of `waitVideoFile`.
            service.set({{"videoDelayMs", 3000}});
        }
        if (what == "empty")
            url.clear();
        if (what == "file")
            url = QUrl::fromLocalFile(QStringLiteral(TAMVO_SERVICE_DIR) + "/media/video/video-202.mp4").toString();
        if (what == "http")
            url = "http://127.0.0.1:1/media/video/video-202.mp4";
        // For these rows the row's word is itself the mode handed to the service.
        if (what == "text" || what == "playlist" || what == "downgrade" || what == "huge" || what == "giant")
            service.set({{"videoHostile", what}});
        QFuture<QString> f = VideoCache::preload(url);
        // An empty address must be answered at once, before the event loop has had a turn.
        if (what == "empty")
            QVERIFY(f.isFinished());
        QCOMPARE(waitVideoFile(f), QString());
        QCOMPARE(folderFiles(), QStringList());
        QCOMPARE(VideoCache::running(), 0);
        // Refused where the box is seen: the rest is not fetched.
        if (what == "giant") {
            // Polled, because the service may notice the closed connection only after the client
            // has given its answer.
            QTRY_VERIFY(service.requests("GET", "/media/video/video-202.mp4").first()["closed"].toBool());
            const qint64 sent = qint64(service.requests("GET", "/media/video/video-202.mp4").first()["sent"].toDouble());
            QVERIFY2(sent < 32 * kMiB, qPrintable(QString::number(sent)));
        }
    }

    // Partial files left by an earlier run go; finished ones stay.
    void staleParts()
    {
        const QString dir = VideoCache::folder();
        // Each QFile closes at the end of its pass, so both files are written and released before
        // the cleanup runs.
        for (const char *name : {"a.mp4", "b.mp4.part"}) {
            QFile f(dir + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        VideoCache::removeStaleParts();
        QCOMPARE(folderFiles(), QStringList{"a.mp4"});
    }

    // Sparse files: exactly 600 MiB stays; one byte more removes the oldest
    // until at most 480 MiB remain. Partial and other files are not counted.
    void trimsOldestFirst_data()
    {
        QTest::addColumn<qint64>("extra");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("at the limit") << qint64(0) << QStringList{"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"};
        // The total is 600 MiB + 1. Without "a" it is 500 MiB + 1, still above 480 MiB; without
        // "b" it is 400 MiB + 1, so the trim stops with four files left.
        QTest::newRow("one byte over") << qint64(1) << QStringList{"c.mp4", "d.mp4", "e.mp4", "f.mp4"};
    }
    void trimsOldestFirst()
    {
        QFETCH(qint64, extra);
        QFETCH(QStringList, left);
        const QString dir = VideoCache::folder();
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        const QStringList names{"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4"};
        for (int i = 0; i < names.size(); ++i) {
            QFile f(dir + "/" + names[i]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(100 * kMiB + (i == 5 ? extra : 0)));
            // Ages follow the letters, "a" the oldest.
            QVERIFY(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        // If this file counted, the total would be 900 MiB and even the "at the limit" row would
        // lose files. Its name sorts last, so it can simply be appended to the expected list.
        QFile part(dir + "/zz.mp4.part");
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(part.resize(300 * kMiB));
        part.close();
        QFutureWatcher<void> w;
        w.setFuture(VideoCache::trim());
        w.waitForFinished();
        // The wait above blocks without running events; this one runs them, so the flag may also
        // clear a little after the future finishes.
        QTRY_VERIFY(!VideoCache::isTrimming());
        QStringList want = left;
        want << "zz.mp4.part";
        QCOMPARE(folderFiles(), want);
    }

    // A cached file read through `cached` becomes the youngest and outlives
    // files not played since.
    void playedFileSurvives()
    {
        const QString dir = VideoCache::folder();
        // Nothing is downloaded from this address; it only gives the file name that `cached` will
        // look for.
        const QString url = "https://127.0.0.1:1/played.mp4";
        const QString played = VideoCache::nameOf(url);
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        const QStringList names{played, "b.mp4", "c.mp4", "d.mp4", "e.mp4", "f.mp4", "g.mp4"};
        for (int i = 0; i < names.size(); ++i) {
            QFile f(dir + "/" + names[i]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(100 * kMiB));
            // `setFileTime` needs the file open, and comes after the resize, which could change
            // the time again. The played file has index 0 and so starts as the oldest.
            QVERIFY(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        // Must come before the trim: this read moves the file from oldest to youngest. The 700 MiB
        // then shrink to 400 by losing "b", "c" and "d"; without the read, the played file would
        // be the first to go.
        QCOMPARE(VideoCache::cached(url), dir + "/" + played);
        VideoCache::trim().waitForFinished();
        QStringList left = folderFiles();
        QVERIFY(left.contains(played));
        QCOMPARE(left.size(), 4);
        QVERIFY(!left.contains("b.mp4") && !left.contains("c.mp4") && !left.contains("d.mp4"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, hence the
// include that follows.
TAMVO_TEST_MAIN(TestVideoCache)
#include "tst_video_cache.moc"

// The picture cache against the stand-in service: one download per address,
// nothing but decodable pictures kept, trimming, sized addresses, clearing;
// and the widget that shows a picture of it.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/FileCache.h"
#include "ui/CachedPicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QMouseEvent>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

namespace {
// Result of one load, filled by the callback in load(). done is kept apart from image because a
// failed load also finishes, with a null image and a text in error.
struct Loaded {
    bool done = false;
    QImage image;
    QString error;
};

// qint64, so that sizes built from it are computed in 64 bits: 160 MiB would still fit an int, but
// a few GiB would not.
constexpr qint64 MiB = 1024 * 1024;
} // namespace

// The tests share one running service and the one PictureCache instance with its folder on disk.
// init() empties the memory cache but leaves the files, so a test that counts requests needs an
// address no earlier test has stored, or must delete the file first. Add new tests with that in
// mind: a picture left on disk turns an expected request into none.
class TestPictureCache : public QObject {
    Q_OBJECT
    ServiceFixture service;
    // Passed as the context of each load. It is a member of the test object, so it outlives every
    // single test function.
    QObject context;

    QString address(const QString &path) const { return service.apiUrl().resolved(QUrl(path)).toString(); }
    QString folder() { return PictureCache::instance()->folder(); }
    QString fileOf(const QString &url) { return folder() + QLatin1Char('/') + PictureCache::nameOf(url); }
    // Converted to int so that QCOMPARE can set it against a plain number of the same type.
    int gets(const QString &path) { return int(service.requests("GET", path).size()); }

    // Starts a load and returns at once; wait() then runs the event loop until the callback has
    // come. Two calls in a row therefore overlap, which oneDownloadForTwoRequests() relies on.
    std::shared_ptr<Loaded> load(const QString &url)
    {
        auto out = std::make_shared<Loaded>();
        // The callback holds its own shared pointer. If a check fails and the test returns early,
        // a late answer still writes into a living Loaded.
        CachedImage(url).load(&context, [out](const QImage &image, const QString &error) {
            out->done = true;
            out->image = image;
            out->error = error;
        });
        return out;
    }
    // Processes events until the load has ended, well or badly, for 15 seconds at most. False
    // means that the callback never came, so callers put it in QVERIFY.
    bool wait(const std::shared_ptr<Loaded> &l)
    {
        return QTest::qWaitFor([&] { return l->done; }, 15000);
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so nothing runs against a service
        // that did not start.
        QVERIFY2(service.start(), qPrintable(service.error()));
        // Comes before the first folder() call, which is also this class's first use of
        // PictureCache::instance(). Keep that order, so that the instance is not created before
        // the environment is set.
        service.exportEnvironment();
        QVERIFY(!folder().isEmpty());
        QVERIFY(folder().endsWith(QLatin1String("/tamvo-images")));
    }

    // Qt Test runs this before each test function and also before each row of a data-driven one,
    // so no row sees pictures in memory from the row before.
    void init()
    {
        service.reset();
        CachedImage::clearMemory();
    }

    // The rows fix the rounding: a size that exists is used as it is (64), one in between goes up
    // to the next (80 to 96, 100 to 128), so a picture is never enlarged from a smaller variant.
    void sized_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QString>("sized");
        const QString base = QStringLiteral("https://h.test/file/image/a.png");
        // The pixel counts need their decimal point: the column holds double, and Qt Test refuses
        // a value streamed in as int.
        QTest::newRow("100 gives 128") << base << 100.0 << "https://h.test/file/image/128x128/a.png";
        QTest::newRow("64 gives 64") << base << 64.0 << "https://h.test/file/image/64x64/a.png";
        QTest::newRow("80 gives 96") << base << 80.0 << "https://h.test/file/image/96x96/a.png";
        QTest::newRow("1080 gives 1080") << base << 1080.0 << "https://h.test/file/image/1080x1080/a.png";
        // 1080 is the largest variant. One pixel more leaves the address as it came, which is the
        // full picture.
        QTest::newRow("1081 is the full picture") << base << 1081.0 << base;
        // 100 pixels would call for 128x128, but an address that already names a variant is left
        // alone and gets no second size segment.
        QTest::newRow("already a variant") << "https://h.test/file/image/64x64/a.png" << 100.0
                                           << "https://h.test/file/image/64x64/a.png";
        QTest::newRow("not a service picture") << "https://social.test/photo.jpg" << 100.0
                                               << "https://social.test/photo.jpg";
    }
    void sized()
    {
        QFETCH(QString, address);
        QFETCH(double, pixels);
        QFETCH(QString, sized);
        QCOMPARE(FileUrl::sized(address, pixels), sized);
    }

    void fileNameIsTheSha1OfTheAddress()
    {
        const QString url = QStringLiteral("https://h.test/file/image/a.png");
        // 40 hex digits of the UTF-8 bytes plus ".img". The name is the only link from an address
        // to its file, so another hash or ending would leave the pictures already on disk
        // unfindable.
        QCOMPARE(PictureCache::nameOf(url),
                 QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex()) + ".img");
    }

    void oneDownloadForTwoRequests()
    {
        const QString url = address("/file/image/avatar-1.png");
        // A file left by an earlier load would answer both requests from disk, and the count below
        // would be 0 instead of 1.
        QFile::remove(fileOf(url));
        auto a = load(url);
        auto b = load(url);
        // No event has been processed since the first load() began, so both requests are still
        // open here. One running download shows that the second joined the first.
        QCOMPARE(PictureCache::instance()->running(), 1);
        QVERIFY(wait(a) && wait(b));
        QVERIFY(!a->image.isNull());
        QCOMPARE(a->image, b->image);
        QCOMPARE(gets("/file/image/avatar-1.png"), 1);
        QVERIFY(QFile::exists(fileOf(url)));
        // The download is written under the ".part" name, which must be gone once the picture is
        // in place.
        QVERIFY(!QFile::exists(fileOf(url) + ".part"));

        // From disk afterwards: no network.
        CachedImage::clearMemory();
        // With the memory cache just emptied, only the file can answer this without a request, so
        // the count has to stay at 1.
        auto c = load(url);
        QVERIFY(wait(c));
        QVERIFY(!c->image.isNull());
        QCOMPARE(gets("/file/image/avatar-1.png"), 1);
    }

    // A null forced value leaves the answer to the service itself. An object is the answer to
    // force for that path, and onlyPicturesAreKept() sorts it by whether it has a "hostile" key.
    void onlyPicturesAreKept_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("forced");
        QTest::newRow("404") << "/file/image/nope.png" << QJsonValue();
        // Wrapped in QJsonValue by hand because the column has that type; a bare QJsonObject would
        // be a different one.
        QTest::newRow("html page with 200") << "/file/image/avatar-2.png"
                                            << QJsonValue(QJsonObject{{"status", 200}, {"text", "<html><body>oi</body></html>"}});
        QTest::newRow("html error page") << "/file/image/avatar-3.png"
                                         << QJsonValue(QJsonObject{{"status", 502}, {"text", "<html>Bad gateway</html>"}});
        QTest::newRow("corrupt picture") << "/file/broken/avatar.png" << QJsonValue();
        // The small file only claims to be huge, so it has to be refused by the size in its header
        // and not by its length in bytes.
        QTest::newRow("header promising 49 megapixels") << "/file/huge/avatar.png" << QJsonValue();
        // 11 * 1024 * 1024 is 11,534,336 bytes, over the limit whether 10 MB is read as 10,000,000
        // or 10,485,760.
        QTest::newRow("larger than 10 MB")
            << "/file/image/avatar-5.png"
            << QJsonValue(QJsonObject{{"hostile", true}, {"kind", "big"}, {"bytes", 11 * 1024 * 1024}});
    }
    void onlyPicturesAreKept()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, forced);
        // toObject() of a null or non-object value gives an empty object, so the rows without a
        // forced answer fall through both branches and the service keeps its defaults.
        if (forced.toObject().contains("hostile"))
            service.set({{"hostile", QJsonObject{{path, forced}}}});
        else if (!forced.isNull())
            service.set({{"fail", QJsonObject{{path, forced}}}});
        const QString url = address(path);
        auto first = load(url);
        QVERIFY(wait(first));
        QVERIFY(first->image.isNull());
        QVERIFY(!first->error.isEmpty());
        QVERIFY(!QFile::exists(fileOf(url)));
        QVERIFY(!QFile::exists(fileOf(url) + ".part"));
        // Nothing negative is remembered: the next image asks again.
        auto second = load(url);
        QVERIFY(wait(second));
        // Two loads and two requests: the failure was not cached, and no load repeated its request
        // by itself.
        QCOMPARE(gets(path), 2);
    }

    // Its state follows the load; a tap runs on a release over it, and
    // without one the release goes on to the parent.
    void pictureWidget()
    {
        // Counts the releases that reach it. Qt hands a mouse event on to the parent widget when
        // the child ignores it, which is what the picture must do while it has no tap.
        struct Parent : QWidget {
            int releases = 0;
            void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
        } parent;
        parent.resize(200, 100);
        using State = CachedPicture::State;
        auto *none = new CachedPicture({}, {}, &parent);
        auto *shown = new CachedPicture(address("/file/image/avatar-1.png"), {CachedPicture::Fit::Fill, 8, {}}, &parent);
        auto *failed = new CachedPicture(address("/file/image/nope.png"), {}, &parent);
        for (CachedPicture *picture : {none, shown, failed})
            picture->resize(40, 40);
        // The other two stay at 0,0 on top of each other. This one is moved clear of them because
        // the clicks below are meant for it.
        shown->move(50, 0);
        QCOMPARE(none->state(), State::None);
        // Read before any event is processed. init() has emptied the memory cache, so the picture
        // still has to come from disk or network and the widget is seen loading.
        QCOMPARE(shown->state(), State::Loading);
        QTRY_COMPARE(shown->state(), State::Shown);
        QTRY_COMPARE(failed->state(), State::Failed);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QTest::mouseClick(shown, Qt::LeftButton);
        QCOMPARE(parent.releases, 1);
        int taps = 0;
        // Setting a tap changes two things checked below: the cursor becomes a hand, and the
        // release is used up, so the parent's count stays at 1.
        shown->setTap([&taps] { ++taps; });
        QCOMPARE(shown->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(shown, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(parent.releases, 1);
        QTest::mousePress(shown, Qt::LeftButton);
        // The widget is 40 wide, so x = 45 lies 5 pixels past its right edge. The release is still
        // delivered to the widget that was pressed, which has to compare the position itself.
        QTest::mouseRelease(shown, Qt::LeftButton, {}, QPoint(45, 20)); // dragged off it
        QCOMPARE(taps, 1);
    }

    void emptyBodyIsAnEmptyPicture()
    {
        const QString path = QStringLiteral("/file/image/avatar-4.png");
        // Status 200 with no bytes, so neither the status nor a failed decode explains the error;
        // the empty body has its own message.
        service.set({{"fail", QJsonObject{{path, QJsonObject{{"status", 200}, {"text", ""}}}}}});
        const QString url = address(path);
        auto l = load(url);
        QVERIFY(wait(l));
        QCOMPARE(l->error, QStringLiteral("Imagem vazia: ") + url);
        QVERIFY(!QFile::exists(fileOf(url)));
    }

    void localAddressesAreNotRead()
    {
        // Refusing the scheme still has to end in the callback with an error, or the caller would
        // wait for ever.
        auto l = load(QStringLiteral("file:///etc/hostname"));
        QVERIFY(wait(l));
        QVERIFY(l->image.isNull());
        QVERIFY(!l->error.isEmpty());
    }

    // The 16 files make 160 MiB. Five go and eleven stay, which is 110 MiB plus the picture loaded
    // here, so the expected cut at index 5 depends on trimTo. Changing that constant by 10 MiB
    // moves the cut and this test has to follow.
    void trimsOldestFirst()
    {
        // 16 pictures of 10 MiB (sparse files), oldest first.
        QDir dir(folder());
        // Pictures of earlier tests would add to the total and shift the cut.
        for (const QString &name : dir.entryList(QDir::Files))
            dir.remove(name);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList names;
        for (int i = 0; i < 16; ++i) {
            const QString name = QStringLiteral("old-%1.img").arg(i, 2, 10, QLatin1Char('0'));
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(10 * MiB));
            // File 0 is 60 minutes old and file 15 is 45, so each is older than the picture loaded
            // below. The time is set after the resize, which would change it again, and while the
            // file is open, as setFileTime() requires.
            QVERIFY(f.setFileTime(now.addSecs(-3600 + i * 60), QFileDevice::FileModificationTime));
            names << name;
        }
        // Not pictures of the cache: never counted, never deleted.
        for (const QString &other : {QStringLiteral("x.img.part"), QStringLiteral("notes.txt")}) {
            // Two files of 30 MiB: if they were counted, 60 MiB more would push out further
            // pictures and the check at index 5 would fail.
            QFile f(dir.filePath(other));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(30 * MiB));
        }
        const QString url = address("/file/image/avatar-5.png");
        auto l = load(url);
        QVERIFY(wait(l));
        // Index 4 is the youngest file that has to go, so it is the last to disappear. Waiting for
        // it first matters because isTrimming() is also false before the trim has begun.
        QTRY_VERIFY(!QFile::exists(dir.filePath(names.at(4))));
        QTRY_VERIFY(!PictureCache::instance()->isTrimming());
        qint64 total = 0;
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.img")}, QDir::Files))
            total += info.size();
        QVERIFY(total <= PictureCache::trimTo);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(QFile::exists(dir.filePath(names.at(i))), i >= 5);
        QVERIFY(QFile::exists(fileOf(url)));
        QVERIFY(QFile::exists(dir.filePath("x.img.part")));
        QVERIFY(QFile::exists(dir.filePath("notes.txt")));
        // The trim leaves these two alone, so the test takes them away itself.
        dir.remove("x.img.part");
        dir.remove("notes.txt");
    }

    void clearEmptiesBothCaches()
    {
        const QString url = address("/file/image/avatar-6.png");
        auto l = load(url);
        QVERIFY(wait(l));
        // QFile::open() creates a file but no folders.
        QDir().mkpath(AppCache::videoFolder());
        QFile video(AppCache::videoFolder() + "/clip.mp4");
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write(QByteArray(1000, 'v'));
        // Closed before the size is asked for, so that the 1000 bytes are on disk and not in the
        // write buffer.
        video.close();

        QFuture<qint64> size = AppCache::size();
        QTRY_VERIFY(size.isFinished());
        // At least, not exactly: the folders may still hold pictures of earlier tests.
        QVERIFY(size.result() >= 1000 + QFileInfo(fileOf(url)).size());

        // Created before clear() is called, so that the signal cannot come unnoticed.
        QSignalSpy cleared(PictureCache::instance(), &PictureCache::cleared);
        QFuture<void> clearing = AppCache::clear();
        QVERIFY(cleared.wait(30000));
        QCOMPARE(CachedImage::memoryCount(), 0);
        QFuture<qint64> after = AppCache::size();
        QTRY_VERIFY(after.isFinished());
        QCOMPARE(after.result(), 0);
        QVERIFY(QFileInfo(folder()).isDir()); // the folders stay

        auto again = load(url);
        QVERIFY(wait(again));
        // One request before clearing and one after it, so neither memory nor disk answered the
        // second load.
        QCOMPARE(gets("/file/image/avatar-6.png"), 2);
    }
};

// The moc include after it is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class has no meta-object code and does not link.
TAMVO_TEST_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"

// Gift effect files against the stand-in's downloads host: cache names, one
// download per address, files already on disk, the size caps, header checks
// and web-only addresses, the queue's short wait, and the prefetch with its
// clean-up.
#include "support/SignedIn.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "core/Api.h"
#include "core/Timers.h"
#include "live/GiftFx.h"
#include "live/LiveEvent.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>

using namespace tamvo::app;

// Fetches gift effect files from the service's downloads host and checks the results in three
// places: the callback's answer, the files in the cache folder and the requests the service
// counted. GiftFx keeps static state, so init clears the service, that state and the folder before
// each test, and the exact request counts and folder listings rely on it. The single fetch is
// tested first, then waitFor and the prefetch, which build on it.
class TestGiftFiles : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;

    QString fx(const QString &name) const { return service.downloadsUrl().toString() + "/gift-fx/" + name; }
    // Counts the requests since the last service.reset, so a test sees its own downloads only.
    int gets(const QString &name) { return int(service.requests("GET", "/gift-fx/" + name).size()); }
    static QString pathOf(const QString &address) { return GiftFx::folder() + "/" + GiftFx::fileName(address); }

    // Turns the callback into a value by waiting up to 20 seconds. With no answer in that time the
    // optional stays empty, which equals neither true nor false, so a fetch that hangs fails the
    // checks for a refusal too.
    static std::optional<bool> fetched(const QString &address)
    {
        return tamvo::test::answerWithin<bool>(20000, [&](auto done) { GiftFx::fetch(address, done); });
    }

    // The sender and the quantity are fixed, as the tests vary the gift alone. The result of from
    // is dereferenced unchecked, so the record has to stay one it accepts.
    static LiveEvent giftLine(const QJsonObject &gift)
    {
        return *LiveEvent::from(QJsonObject{{"type", "gift"}, {"user", QJsonObject{{"id", 9}, {"nickname", "Bia"}}},
                                            {"quantity", 1}, {"gift", gift}});
    }

    // Lists files and leaves out directories, sorted so that it can be compared with a sorted list
    // of expected names.
    static QStringList folderFiles()
    {
        QStringList names = QDir(GiftFx::folder()).entryList(QDir::Files);
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        service.reset();
        // What GiftFx remembers is dropped on both sides of the removal, so no file counts as
        // ready after it has been deleted.
        GiftFx::forget();
        Timers::setScale(1);
        QDir(GiftFx::folder()).removeRecursively();
        GiftFx::forget();
        // Asks for the folder again after its removal. fileOnDiskTakenWithoutRequest and
        // folderCapped write straight into it without creating it themselves.
        QVERIFY(!GiftFx::folder().isEmpty());
    }

    void names_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // A name is eight hex digits made from the address plus a suffix; the next row shows that
        // a leading zero is kept.
        QTest::newRow("plain") << "abc" << "1a47e90b.webp";
        QTest::newRow("leading zero") << "e.m4a" << "060b83c6.m4a";
        // The first eight digits come from fileName itself here, so this row and the next test the
        // suffix alone: a query does not hide .m4a, while .M4A is not recognised and gets .webp.
        QTest::newRow("query after m4a") << "https://x.test/s/a.m4a?v=2" << GiftFx::fileName("https://x.test/s/a.m4a?v=2").left(8) + ".m4a";
        QTest::newRow("upper case") << "https://x.test/s/a.M4A" << GiftFx::fileName("https://x.test/s/a.M4A").left(8) + ".webp";
    }

    void names()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(GiftFx::fileName(address), name);
    }

    void addressesFallBackToTheRecord()
    {
        // Not in the (unloaded) catalogue: the record's own addresses count.
        const QJsonObject gift{{"id", 999}, {"animationUrl", "https://x.test/a.webp"}, {"soundUrl", QJsonValue::Null}};
        // An address that is null, empty or missing comes out as an empty string, so callers have
        // one case to test for.
        QCOMPARE(GiftFx::urlOf(gift), QString("https://x.test/a.webp"));
        QCOMPARE(GiftFx::soundOf(gift), QString());
        QCOMPARE(GiftFx::urlOf(std::nullopt), QString());
        QCOMPARE(GiftFx::urlOf(QJsonObject{{"id", 999}, {"animationUrl", ""}}), QString());
    }

    void oneDownloadPerAddress()
    {
        // The delay keeps the first download running while the second call comes in, so the two
        // really overlap.
        service.set({{"delayMs", QJsonObject{{"/gift-fx/1.webp", 200}}}});
        int calls = 0;
        bool allOk = true;
        for (int i = 0; i < 2; ++i)
            GiftFx::fetch(fx("1.webp"), [&](bool ok) { ++calls; allOk = allOk && ok; });
        // Counts addresses being loaded, not callers: two calls for one address make 1.
        QCOMPARE(GiftFx::loading(), 1);
        QVERIFY(QTest::qWaitFor([&] { return calls == 2; }, 10000));
        QVERIFY(allOk);
        QCOMPARE(gets("1.webp"), 1);
        QVERIFY(GiftFx::ready(fx("1.webp")));
        QCOMPARE(GiftFx::loading(), 0);
        QVERIFY(QFile::exists(pathOf(fx("1.webp"))));
        // The data is gathered under a .part name, so a file with the final name is a complete
        // one; nothing of the first may be left over.
        QVERIFY(!QFile::exists(pathOf(fx("1.webp")) + ".part"));
        // Ready now: no second request.
        QCOMPARE(fetched(fx("1.webp")), true);
        QCOMPARE(gets("1.webp"), 1);
    }

    void fileOnDiskTakenWithoutRequest()
    {
        QFile file(pathOf(fx("2.webp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is passed because the text holds zero bytes, at which a plain string write
        // would stop. These 16 bytes are just a header, enough for the file to be accepted.
        file.write("RIFF\0\0\0\0WEBPVP8X", 16);
        file.close();
        // A file on disk is not ready by itself; fetch has to look at it first.
        QVERIFY(!GiftFx::ready(fx("2.webp")));
        QCOMPARE(fetched(fx("2.webp")), true);
        QVERIFY(GiftFx::ready(fx("2.webp")));
        QCOMPARE(gets("2.webp"), 0);
    }

    void refusedDownloads_data()
    {
        QTest::addColumn<QString>("address");
        // The file whose single request is expected. It is empty for addresses that must be turned
        // down before any request goes to this host.
        QTest::addColumn<QString>("served");
        QTest::newRow("animation without length past its cap") << fx("huge.webp") << "huge.webp";
        QTest::newRow("animation declaring more than its cap") << fx("long.webp") << "long.webp";
        QTest::newRow("sound past its cap") << fx("big.m4a") << "big.m4a";
        QTest::newRow("not a WebP") << fx("text.webp") << "text.webp";
        QTest::newRow("WebP where a sound belongs") << fx("wrong.m4a") << "wrong.m4a";
        QTest::newRow("missing") << fx("nothing.webp") << "nothing.webp";
        QTest::newRow("redirect to a local file") << fx("to-file.webp") << "to-file.webp";
        QTest::newRow("redirect to plain http") << fx("to-http.webp") << "to-http.webp";
        QTest::newRow("redirect to another host") << fx("to-other-host.webp") << "to-other-host.webp";
        QTest::newRow("plain http on the service's host")
            << service.plainDownloadsUrl().toString() + "/gift-fx/1.webp" << "";
        QTest::newRow("outside the service and the catalogue") << "https://127.0.0.2:1/x.webp" << "";
        QTest::newRow("local file") << "file:///etc/hostname" << "";
        QTest::newRow("data address") << "data:image/webp;base64,UklGRg==" << "";
        QTest::newRow("resource") << "qrc:/fonts/x.webp" << "";
    }

    void refusedDownloads()
    {
        QFETCH(QString, address);
        QFETCH(QString, served);
        QCOMPARE(fetched(address), false);
        QVERIFY(!GiftFx::ready(address));
        QCOMPARE(GiftFx::loading(), 0);
        // No part of a broken-off download may stay behind, under either its final or its
        // temporary name.
        QCOMPARE(folderFiles(), QStringList());
        if (!served.isEmpty())
            QCOMPARE(gets(served), 1);
        QCOMPARE(gets("1.webp"), 0); // no redirect was followed
    }

    // The folder keeps under its cap: a download past it removes the oldest
    // files first, never the one just fetched.
    void folderCapped()
    {
        // The files are dated a day back and a minute apart, a.webp oldest, so the order of
        // removal is fixed and the new download is the youngest.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        const QStringList names{"a.webp", "b.webp", "c.webp", "d.webp", "e.webp"};
        for (int i = 0; i < names.size(); ++i) {
            QFile f(GiftFx::folder() + "/" + names[i]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the size without writing content. Five files of 15 MiB make 75 MiB, so the
            // small download that follows triggers the trimming.
            QVERIFY(f.resize(15 * 1024 * 1024));
            QVERIFY(f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        QCOMPARE(fetched(fx("1.webp")), true);
        const QStringList left = folderFiles();
        QVERIFY(left.contains(GiftFx::fileName(fx("1.webp"))));
        QVERIFY(!left.contains("a.webp") && !left.contains("b.webp"));
        QVERIFY(left.contains("e.webp"));
        qint64 total = 0;
        for (const QString &name : left)
            total += QFileInfo(GiftFx::folder() + "/" + name).size();
        // Trimming goes down to its own target, trimFolderTo, and must not stop at the first file
        // removed if the total is still above it.
        QVERIFY(total <= GiftFx::trimFolderTo);
    }

    void redirectOnTheWebFollowed()
    {
        QCOMPARE(fetched(fx("to-ok.webp")), true);
        QCOMPARE(gets("1.webp"), 1);
        // The file is stored under the name of the address asked for, not of the one it was
        // redirected to; otherwise a later look-up by the first address would miss it.
        QVERIFY(QFile::exists(pathOf(fx("to-ok.webp"))));
    }

    void failedDownloadTriedAgain()
    {
        service.set({{"fail", QJsonObject{{"/gift-fx/4.webp", 500}}}});
        QCOMPARE(fetched(fx("4.webp")), false);
        // Null takes the failure setting back. The same address must then work, with two requests
        // in all, so a failure is not remembered.
        service.set({{"fail", QJsonObject{{"/gift-fx/4.webp", QJsonValue::Null}}}});
        QCOMPARE(fetched(fx("4.webp")), true);
        QCOMPARE(gets("4.webp"), 2);
    }

    void waitForGivesUpAfterItsLimit()
    {
        QObject context;
        std::optional<bool> result;
        // No animation: false at once.
        GiftFx::waitFor(&context, giftLine(QJsonObject{{"id", 999}}), [&](bool r) { result = r; });
        // Checked with no event loop in between, so the callback has to run inside the call
        // itself.
        QCOMPARE(result, false);

        // Slower than the (scaled) 3 seconds: false, and the file still lands.
        Timers::setScale(0.01);
        // At a scale of 0.01 the 3 seconds become 30 ms, far below the 600 ms the animation takes.
        service.set({{"delayMs", QJsonObject{{"/gift-fx/5.webp", 600}}}});
        const LiveEvent slow = giftLine({{"id", 999}, {"animationUrl", fx("5.webp")}, {"soundUrl", fx("5.m4a")}});
        result.reset();
        GiftFx::waitFor(&context, slow, [&](bool r) { result = r; });
        QVERIFY(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        QCOMPARE(*result, false);
        // The wait has ended but the download goes on, so the gift can be played only some time
        // later.
        QVERIFY(!GiftFx::canPlay(slow));
        // Fetching and reading the files is slow real work on a busy machine.
        QVERIFY(QTest::qWaitFor([&] { return GiftFx::canPlay(slow); }, tamvo::test::mediaWaitMs(10000)));
        // The sound was asked for when the wait ended.
        QVERIFY(QTest::qWaitFor([&] { return GiftFx::ready(fx("5.m4a")); }, tamvo::test::mediaWaitMs(10000)));

        // Ready: true at once.
        result.reset();
        GiftFx::waitFor(&context, slow, [&](bool r) { result = r; });
        QCOMPARE(result, true);
    }

    void prefetchKeepsOnlyTheCatalogue()
    {
        const QString stale = fx("8.webp");
        QCOMPARE(fetched(stale), true);
        // Looks like the rest of a broken-off download; the clean-up has to remove it although no
        // address belongs to it.
        QFile part(GiftFx::folder() + "/0badc0de.webp.part");
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.close();
        // A directory in the cache folder is not the clean-up's business and has to survive it.
        QVERIFY(QDir(GiftFx::folder()).mkpath("keep-me"));

        // One gift with both files, one with neither, and one whose animation is refused for its
        // size.
        const QJsonArray gifts{QJsonObject{{"id", 1}, {"animationUrl", fx("6.webp")}, {"soundUrl", fx("6.m4a")}},
                               QJsonObject{{"id", 2}, {"animationUrl", QJsonValue::Null}, {"soundUrl", ""}},
                               QJsonObject{{"id", 3}, {"animationUrl", fx("huge.webp")}}};
        int done = 0;
        GiftFx::prefetchFrom(gifts, [&] { ++done; });
        // The second call starts no run of its own, yet its callback must fire as well, so done
        // reaches 2 while each file is requested once.
        GiftFx::prefetchFrom(gifts, [&] { ++done; }); // joins the run under way
        QVERIFY(QTest::qWaitFor([&] { return done == 2; }, 20000));
        QCOMPARE(gets("6.webp"), 1);
        QCOMPARE(gets("6.m4a"), 1);
        QCOMPARE(gets("huge.webp"), 1); // its failure did not stop the walk

        QStringList expected{GiftFx::fileName(fx("6.webp")), GiftFx::fileName(fx("6.m4a"))};
        expected.sort();
        // Both files of gift 1 remain. The stale download, the .part file and the oversized
        // animation are all gone.
        QCOMPARE(folderFiles(), expected);
        QVERIFY(QDir(GiftFx::folder() + "/keep-me").exists());
        // The stale file went, so its address is fetched again when asked.
        QVERIFY(!GiftFx::ready(stale));
        QCOMPARE(fetched(stale), true);
        QCOMPARE(gets("8.webp"), 2);

        // A later call starts a new run.
        GiftFx::prefetchFrom(gifts, [&] { ++done; });
        QVERIFY(QTest::qWaitFor([&] { return done == 3; }, 20000));
        // The file that failed is requested again in the new run.
        QCOMPARE(gets("huge.webp"), 2);
    }

    // The service's own catalogue names real effect files: each is fetched
    // once, and the animations decode frame by frame.
    void prefetchFromTheServiceCatalogue()
    {
        // Signing in comes first, as prefetch takes its gifts from the service's catalogue and not
        // from a list given here.
        QVERIFY(tamvo::test::signInAs(service, "ana@tamvo.test"));
        bool done = false;
        GiftFx::prefetch([&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 30000));
        const QStringList names{"1.webp", "2.webp", "3.webp", "1.m4a", "2.m4a"};
        QStringList expected;
        for (const QString &name : names) {
            QCOMPARE(gets(name), 1);
            QVERIFY(GiftFx::ready(fx(name)));
            expected << GiftFx::fileName(fx(name));
        }
        expected.sort();
        QCOMPARE(folderFiles(), expected);
        // The format is named explicitly, so a missing WebP plugin fails here instead of another
        // reader being tried.
        QImageReader reader(pathOf(fx("1.webp")), "webp");
        QVERIFY(reader.imageCount() > 1);
        QVERIFY(!reader.read().isNull());
        // More than one frame and a delay above zero show that the file plays as an animation and
        // is not decoded as a still picture.
        QVERIFY(reader.nextImageDelay() > 0);
    }
};

TAMVO_TEST_MAIN(TestGiftFiles)
#include "tst_gift_files.moc"

// The check a network video's bytes pass as the player's source reads them:
// the start however it is split, boxes and downloads over the cap, and the
// length a server declares.
#include "support/TestEnv.h"

#include "engine/media/VideoContainer.h"

#include <QtEndian>

using namespace tamvo::media;

namespace {

QByteArray box(quint32 size, const char *type, const QByteArray &body = {})
{
    QByteArray out(4, '\0');
    qToBigEndian(size, out.data());
    return out + QByteArray(type, 4) + body;
}

const QByteArray kFtyp = box(24, "ftyp", "isom" + QByteArray(4, '\0') + "isommp41");

QByteArray largeBox(quint64 size, const char *type)
{
    QByteArray wide(8, '\0');
    qToBigEndian(size, wide.data());
    return box(1, type, wide);
}

} // namespace

class TestVideoStreamCheck : public QObject {
    Q_OBJECT
private slots:
    // Reads are (offset, length) pairs into the file, -1 reading on where
    // the previous one ended; `refusedAt` is the first read refused, -1 none.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QList<int>>("reads");
        QTest::addColumn<int>("refusedAt");

        const QByteArray video = kFtyp + box(100, "moov", QByteArray(92, 'm')) + box(0, "mdat", QByteArray(64, 'd'));
        QTest::newRow("a start in pieces") << video << qint64(1000) << QList<int>{0, 3, -1, 5, -1, 16, -1, 500} << -1;
        QTest::newRow("a start read again alike") << video << qint64(1000) << QList<int>{0, 10, 4, 30, -1, 200} << -1;
        QTest::newRow("a start after a gap") << video << qint64(1000) << QList<int>{8, 100, 0, 100} << 0;
        QTest::newRow("a start after part of it") << video << qint64(1000) << QList<int>{0, 6, 8, 100} << 1;
        QTest::newRow("not ISO media") << QByteArray("<html><body>not a video</body></html>") << qint64(1000)
                                       << QList<int>{0, 2, -1, 30} << 0;

        const QByteArray giant = kFtyp + box(0x80000000u, "moov") + QByteArray(64, '\0');
        QTest::newRow("a box over the cap") << giant << qint64(1000) << QList<int>{0, 100} << 0;
        QTest::newRow("its header split") << giant << qint64(1000) << QList<int>{0, 27, -1, 5, -1, 50} << 1;
        QTest::newRow("a 64-bit size over the cap")
            << kFtyp + largeBox(2000, "mdat") + QByteArray(64, '\0') << qint64(1000) << QList<int>{0, 30, -1, 60} << 1;
        QTest::newRow("a box under the cap") << giant << qint64(0x80000000LL) << QList<int>{0, 100} << -1;
        // The next header is judged once it is read, whatever came between.
        const QByteArray later = kFtyp + box(500, "mdat", QByteArray(492, 'd')) + box(5000, "moov") + QByteArray(64, 'm');
        QTest::newRow("a box read after a jump") << later << qint64(1000) << QList<int>{0, 100, 550, 40, 500, 100} << 2;

        // Every box under the cap, the download over it.
        QTest::newRow("more bytes than the cap") << kFtyp + box(0, "mdat", QByteArray(200, 'd')) << qint64(100)
                                                 << QList<int>{0, 60, -1, 40, -1, 1} << 2;
        QTest::newRow("the cap itself") << kFtyp + box(0, "mdat", QByteArray(68, 'd')) << qint64(100)
                                        << QList<int>{0, 60, -1, 40} << -1;
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, cap);
        QFETCH(QList<int>, reads);
        QFETCH(int, refusedAt);
        VideoStreamCheck check(cap);
        int end = 0;
        for (int i = 0; i + 1 < reads.size(); i += 2) {
            const int from = reads[i] < 0 ? end : reads[i];
            const int n = std::min(reads[i + 1], int(file.size()) - from);
            end = from + n;
            const bool expected = refusedAt < 0 || i / 2 < refusedAt;
            QVERIFY2(check.pass(reads[i], file.constData() + from, n) == expected, qPrintable(QString::number(i / 2)));
        }
        QCOMPARE(check.isRefused(), refusedAt >= 0);
    }

    // A server's declared length: the cap passes, one byte more does not,
    // none is no answer; a refusal holds for every byte after it.
    void declaredLength()
    {
        VideoStreamCheck check(1000);
        QVERIFY(check.declare(-1));
        QVERIFY(check.declare(1000));
        QVERIFY(!check.declare(1001));
        QVERIFY(!check.pass(0, kFtyp.constData(), kFtyp.size()));
        QVERIFY(check.isRefused());
    }
};

TAMVO_TEST_CORE_MAIN(TestVideoStreamCheck)
#include "tst_video_stream_check.moc"

// `tamvo/face` on the host: still-image detection through the channel.
#include "FxChannelHarness.h"
#include "support/TestEnv.h"

#include "plugin/FxFaceDetect.h"
#include "runner/FaceChannel.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QThread>

using namespace tamvo;

namespace {
// QBuffer writes straight into `out`, so the bytes are complete once save returns.
QByteArray encoded(const QImage &img, const char *format = "PNG")
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return out;
}
} // namespace

// One photo and one pair of joined channels, set up in initTestCase, serve all tests. The
// messengers are declared before the channels built on them, so the channels are destroyed first.
class FxDetectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FxMessengers> m;
    std::unique_ptr<MethodChannel> host;
    std::unique_ptr<MethodChannel> app;
    QByteArray astronaut;

    // A missing reply becomes an error, which is neither a success nor "not implemented", so a
    // time-out cannot pass for either answer. The bound is three times the usual one.
    MethodResult detect(const QVariant &args, const QString &method = QStringLiteral("detect"))
    {
        return fxCall(*app, method, args, 30000).value_or(MethodResult::error("timeout"));
    }

private slots:
    void initTestCase()
    {
        QFile f(QStringLiteral(TAMVO_FIXTURES_DIR "/faces/astronaut.png"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        astronaut = f.readAll();
        m = std::make_unique<FxMessengers>();
        // Both ends have to use the same channel name, or a call from the app finds no handler.
        host = std::make_unique<MethodChannel>(&m->host, QStringLiteral("tamvo/face"));
        host->setMethodCallHandler(&host::handleFaceCall);
        app = std::make_unique<MethodChannel>(&m->app, QStringLiteral("tamvo/face"));
    }

    void theFacePhotoGivesOneBoxOnTheFace()
    {
        const MethodResult r = detect(astronaut);
        QVERIFY(r.isSuccess());
        const QVariantList faces = r.value.toList();
        QCOMPARE(faces.size(), 1);
        const QVariantMap f = faces[0].toMap();
        // QVariantMap sorts its keys, so the expected names stand in alphabetical order.
        QCOMPARE(QStringList(f.keys()), (QStringList{"h", "roll", "w", "x", "y"}));
        for (const QVariant &v : f)
            QCOMPARE(v.typeId(), int(QMetaType::Double));
        // The astronaut's face lies left of the centre in the upper half.
        const double cx = f["x"].toDouble() + f["w"].toDouble() / 2;
        // x and y are a corner of the box, so half the size is added to get its centre. All of it
        // is in fractions of the picture.
        const double cy = f["y"].toDouble() + f["h"].toDouble() / 2;
        QVERIFY2(cx > 0.35 && cx < 0.55, qPrintable(QString::number(cx)));
        QVERIFY2(cy > 0.2 && cy < 0.45, qPrintable(QString::number(cy)));
        QVERIFY(f["w"].toDouble() > 0.1 && f["w"].toDouble() < 0.4);
        QCOMPARE(f["roll"].toDouble(), 0.0);
    }

    void aJpegOfTheSamePhotoWorksToo()
    {
        const QImage img = QImage::fromData(astronaut);
        // JPEG alters the pixels, so only the number of faces is compared and not the box.
        QCOMPARE(detect(encoded(img, "JPG")).value.toList().size(), 1);
    }

    void picturesWithoutFacesOrUndecodableGiveAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QImage blank(640, 480, QImage::Format_RGB32);
        blank.fill(QColor(200, 200, 210));
        // This picture decodes and simply shows no face, while the rows below do not decode. Both
        // have to give a success with an empty list, not an error.
        QTest::newRow("blank") << encoded(blank);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("definitely not an image");
        QTest::newRow("truncated") << astronaut.left(64);
    }
    void picturesWithoutFacesOrUndecodableGiveAnEmptyList()
    {
        QFETCH(QByteArray, bytes);
        const MethodResult r = detect(bytes);
        QVERIFY(r.isSuccess());
        // An empty variant also turns into an empty list, so the type is checked first.
        QCOMPARE(r.value.typeId(), int(QMetaType::QVariantList));
        QVERIFY(r.value.toList().isEmpty());
    }

    void wrongCallsAreNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("args");
        QTest::newRow("numbers") << "detect" << QVariant(QVariantList{1, 2, 3});
        QTest::newRow("int-list") << "detect" << QVariant::fromValue(QList<qint32>{1, 2});
        QTest::newRow("none") << "detect" << QVariant();
        // QVariant could convert text to bytes, so this row demands a check of the actual type.
        QTest::newRow("text") << "detect" << QVariant(QStringLiteral("abc"));
        // The argument is valid here and only the method name is wrong.
        QTest::newRow("other") << "find" << QVariant(QByteArray("x"));
    }
    void wrongCallsAreNotImplemented()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, args);
        QVERIFY(detect(args, method).isNotImplemented());
    }

    void theReplyComesOnTheMainThread()
    {
        QThread *replyThread = nullptr;
        bool done = false;
        fxHandleFaceCall({QStringLiteral("detect"), QVariant(QByteArray("x"))}, [&](const MethodResult &) {
            replyThread = QThread::currentThread();
            done = true;
        });
        // The reply must not come from within the call. It arrives once QTRY_VERIFY below lets the
        // event loop run.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(replyThread, qApp->thread());
    }

    void atMostThreeFacesInDetectorOrder()
    {
        // Five copies of the face in a grid of three by two.
        const QImage face = QImage::fromData(astronaut).copy(130, 30, 200, 220);
        QImage row(face.width() * 3, face.height() * 2, QImage::Format_RGB32);
        row.fill(Qt::gray);
        QPainter p(&row);
        // The remainder gives the column and the quotient the row: copy 4 lands in column 1 of the
        // second row, and the sixth cell stays grey.
        for (int i = 0; i < 5; ++i)
            p.drawImage((i % 3) * face.width(), (i / 3) * face.height(), face);
        // The painter has to finish before the picture is read for encoding.
        p.end();
        const QVariantList faces = fxDetectFaces(encoded(row));
        // Five faces are on offer, so a result of 3 comes from the limit and not from the picture.
        QCOMPARE(faces.size(), 3);
    }
};

TAMVO_TEST_MAIN(FxDetectTest)
#include "tst_fx_detect.moc"

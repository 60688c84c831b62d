// Choosing and uploading the profile picture, the prompt before going live,
// and whole local files.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/LocalFile.h"
#include "core/Session.h"
#include "ui/Photo.h"
#include "ui/SafeText.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;
using tamvo::test::openDialog;

namespace {
// Makes a real picture file in memory, one flat colour in the given size and format, so the code
// under test has to decode it as it would a user's file.
QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// An empty string stands for no notice, so a comparison fails instead of following a null label.
QString noticeText(QWidget *window)
{
    auto *label = window->findChild<SafeText *>(QStringLiteral("noticeTitle"));
    return label ? label->text() : QString();
}
} // namespace

// Uploads go to a real local service, while the file picker is replaced by one that answers with
// nextPick and counts its calls. A test sets nextPick, calls Photo, then looks at the result, the
// notice and the requests the service recorded.
class TestPhoto : public QObject {
    Q_OBJECT
    ServiceFixture service;
    int picks = 0;
    Photo::PickResult nextPick;

    int uploads() { return int(service.requests("POST", "/user/me/picture").size()); }

    // Logs in at the service and starts the session from its reply. True only when the session
    // answered within 10 seconds and has a user.
    bool signIn(const QString &login)
    {
        const QJsonObject reply = service.call("POST", "/user/login",
                                               {{"login", login}, {"password", "tamvo123"}});
        bool done = false;
        Session::instance()->start(reply, this, [&](const ApiResult &) { done = true; });
        return QTest::qWaitFor([&] { return done; }, 10000) && Session::instance()->hasUser();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        // Follows the start, since the environment has to point at a service that is already
        // running.
        service.exportEnvironment();
        Photo::setPicker([this](QWidget *, std::function<void(Photo::PickResult)> done) {
            ++picks;
            // Answers before the picker call returns, so outcomes that need no upload are known as
            // soon as change() is back.
            done(nextPick);
        });
    }

    void init()
    {
        service.reset();
        picks = 0;
        // The first member tells that the photos could not be opened; the second is the picture,
        // if one was chosen. By default a pick succeeds.
        nextPick = {false, Photo::Picked{encoded({900, 600}, "png"), QStringLiteral("praia.png")}};
    }

    void contentType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // The extension is matched whatever its case.
        QTest::newRow("png in capitals") << "FOTO.PNG" << "image/png";
        QTest::newRow("webp") << "a.webp" << "image/webp";
        QTest::newRow("jpg") << "a.jpg" << "image/jpeg";
        // Only png and webp get a type of their own here; anything else, even a missing extension,
        // is sent as JPEG.
        QTest::newRow("gif") << "a.gif" << "image/jpeg";
        QTest::newRow("no extension") << "foto" << "image/jpeg";
        // Just the end of the name counts, so a .png in the middle changes nothing.
        QTest::newRow("png not at the end") << "a.png.txt" << "image/jpeg";
    }
    void contentType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(Photo::contentTypeOf(name), type);
    }

    void preparedPictures()
    {
        const auto big = Photo::prepare(encoded({1000, 800}, "png"), QStringLiteral("foto.PNG"));
        QVERIFY(big);
        QCOMPARE(big->fileName, QStringLiteral("foto.png"));
        QImage image = QImage::fromData(big->bytes);
        // The longer side is brought down to 720 and the other follows: 800 * 720 / 1000 = 576.
        QCOMPARE(image.size(), QSize(720, 576));
        // The bytes must really be PNG, not merely carry the name. The escape ends at 89 because P
        // is not a hex digit.
        QVERIFY(big->bytes.startsWith("\x89PNG"));

        const auto small = Photo::prepare(encoded({300, 200}, "jpeg"), QStringLiteral("x.gif"));
        QVERIFY(small);
        QCOMPARE(small->fileName, QStringLiteral("x.jpg")); // the bytes are JPEG now
        // Already below the limit, so it keeps its size and is not enlarged.
        QCOMPARE(QImage::fromData(small->bytes).size(), QSize(300, 200));

        // Bytes that can't be decoded give no result, whatever the file name claims.
        QVERIFY(!Photo::prepare(QByteArray("not a picture"), QStringLiteral("a.png")));
    }

    void promptAndUpload()
    {
        QVERIFY(signIn(QStringLiteral("theo@tamvo.test"))); // no picture yet
        QVERIFY(!Photo::has());

        QWidget screen;
        screen.resize(600, 500);
        screen.show();
        std::optional<bool> result;
        Photo::ensure(&screen, [&](bool ok) { result = ok; });
        QDialog *prompt = openDialog(QStringLiteral("photoPrompt"));
        QVERIFY(prompt);
        prompt->findChild<QPushButton *>(QStringLiteral("photoPromptLater"))->click();
        // Putting it off answers false straight away, and the picker is never opened.
        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(picks, 0);

        result.reset();
        Photo::ensure(&screen, [&](bool ok) { result = ok; });
        openDialog(QStringLiteral("photoPrompt"))->findChild<QPushButton *>(QStringLiteral("photoPromptChoose"))->click();
        // The upload goes over the network to the service, so unlike the refusal above the answer
        // has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(*result, true);
        QCOMPARE(picks, 1);
        const QJsonArray sent = service.requests("POST", "/user/me/picture");
        QCOMPARE(sent.size(), 1);
        // Follows from the .png name that init() gave the pick.
        QCOMPARE(sent.at(0).toObject().value("headers").toObject().value("content-type").toString(),
                 QStringLiteral("image/png"));
        QVERIFY(Photo::has()); // the session was refreshed
        QCOMPARE(noticeText(&screen), QStringLiteral("Foto atualizada!"));

        // With a picture the prompt never shows.
        result.reset();
        Photo::ensure(&screen, [&](bool ok) { result = ok; });
        // Answered within the call itself, with no dialog in between.
        QCOMPARE(result, std::optional<bool>(true));
        QVERIFY(!openDialog(QStringLiteral("photoPrompt")));
    }

    void cancelledOrFailedPicks()
    {
        QWidget screen;
        screen.show();
        std::optional<bool> result;
        // No error and no picture: the user closed the picker. That is a plain false.
        nextPick = {};
        Photo::change(&screen, [&](bool ok) { result = ok; });
        QCOMPARE(result, std::optional<bool>(false));

        result.reset();
        // Here the photos could not be opened, which also gives false but tells the user why.
        nextPick = {true, std::nullopt};
        Photo::change(&screen, [&](bool ok) { result = ok; });
        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(noticeText(&screen),
                 QStringLiteral("Não conseguimos abrir as fotos. Libere o acesso nas configurações do aparelho."));
        QCOMPARE(uploads(), 0);
    }

    void screenClosedWhileThePickerIsOpen()
    {
        std::function<void(Photo::PickResult)> pending;
        // Keeps the callback instead of answering, so the test decides when the pick arrives. It
        // refers to a local variable, so the usual picker must be put back before the test
        // returns.
        Photo::setPicker([&](QWidget *, std::function<void(Photo::PickResult)> done) { pending = done; });
        auto *screen = new QWidget;
        screen->show();
        std::optional<bool> result;
        Photo::change(screen, [&](bool ok) { result = ok; });
        QVERIFY(pending);
        delete screen;
        // The pick comes after its screen is gone. The caller must still get an answer, and the
        // picture must not be sent.
        pending(nextPick);
        QCOMPARE(result, std::optional<bool>(false));
        QTest::qWait(200); // nothing may go out
        QCOMPARE(uploads(), 0);
        Photo::setPicker([this](QWidget *, std::function<void(Photo::PickResult)> done) {
            ++picks;
            done(nextPick);
        });
    }

    void uploadWithoutConnection()
    {
        QWidget screen;
        screen.resize(600, 500);
        screen.show();
        // Port 1 of this machine normally has nothing listening, so the connection is refused
        // without leaving the computer.
        qputenv("TAMVO_API_URL", "https://127.0.0.1:1");
        std::optional<bool> result;
        Photo::change(&screen, [&](bool ok) { result = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        // Put back before the checks: a failing QCOMPARE returns at once and would leave the dead
        // address to the tests after this one.
        service.exportEnvironment();
        QCOMPARE(*result, false);
        QCOMPARE(noticeText(&screen), QStringLiteral("Sem conexão com o Tamvo. Confira sua internet e tente de novo."));
    }

    void localFiles()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        const QString root = QDir::tempPath() + "/tamvo-localfile-" + QString::number(QCoreApplication::applicationPid());
        const QString path = root + "/a/b/look.jpg";
        const auto missing = LocalFile::read(path);
        // A file that isn't there is no error: ok stays true and bytes is empty, so callers must
        // look at both.
        QVERIFY(missing.ok);
        QVERIFY(!missing.bytes);
        // The folders a/b don't exist yet, so write() has to create them.
        QVERIFY(LocalFile::write(path, "first"));
        // A second write replaces the whole content; the read below must not find "first" in it.
        QVERIFY(LocalFile::write(path, "second"));
        const auto read = LocalFile::read(path);
        QVERIFY(read.ok && read.bytes);
        QCOMPARE(*read.bytes, QByteArray("second"));
        QDir(root).removeRecursively();
    }
};

TAMVO_TEST_MAIN(TestPhoto)
#include "tst_photo.moc"

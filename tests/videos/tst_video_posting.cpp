// Posting a video against the stand-in: limits, the picker, the size limit,
// the upload with its notice, cancel before and during the upload (the
// record made for it is deleted), leaving mid-upload, and the length line.
#include "support/SeenByUser.h"
#include "profile/SocialTest.h"

#include "engine/media/VideoPlayer.h"
#include "ui/UiFields.h"
#include "videos/VideoPosting.h"
#include "videos/VideoState.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tamvo::app;

namespace {
// The tests count on this clip lasting five whole seconds: publishes() compares its length with 5
// and sets limits of 60 and 3 on either side of it.
const QString kClip = QStringLiteral(TAMVO_SERVICE_DIR "/media/video/video-201.mp4");

// A file of exactly `bytes` bytes that opens like an MP4 and holds nothing.
QString sizedFile(const QTemporaryDir &dir, qint64 bytes)
{
    // The byte count in the name keeps the files of the two sizeLimit() rows apart, since they
    // share one directory.
    const QString path = dir.filePath(QString("clip-%1.mp4").arg(bytes));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        // The length 24 must be passed, because the bytes start with NUL and a plain C string
        // would end there. The literal is split after \x18 because the "f" of "ftyp" is a hex
        // digit and would be read as part of the escape. The bytes add up as 4 + 8 + 4 + 8 = 24,
        // which is also 0x18, the box size written in front.
        f.write(QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isommp41", 24));
        // Growing the file to its final size leaves zeros after the header, so the file has the
        // exact length without that many bytes being built in memory.
        f.resize(bytes);
    }
    return path;
}

// A file named .mp4 holding `bytes`.
QString namedFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // Opening for writing creates the file even when `bytes` is empty, so the "empty" row gets a
    // real file of length zero and not a missing one.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}
} // namespace

class TestVideoPosting : public QObject {
    Q_OBJECT
    social::Fixture f;
    // Lives as long as the test object, so the files made here outlast the pages that read them.
    QTemporaryDir dir;
    // Counts calls to the fake picker, so that limitsAndPicker() can prove that the picker was not
    // asked.
    int picks = 0;

    // The picker hands over `path` (or fails).
    void pickerGives(const QString &path, bool failed = false)
    {
        // `path` and `failed` are captured by value because the picker runs later, after
        // pickerGives() has returned. It answers at once, inside the call, with no dialog.
        setVideoPicker([this, path, failed](QWidget *, int, std::function<void(const QString &, bool)> done) {
            ++picks;
            done(path, failed);
        });
    }

    // Returns null when the page does not appear, so callers check the pointer before using it. An
    // empty `limits` leaves the page on its defaults.
    NewVideo *openPosting(const QString &path, const QJsonObject &limits = {})
    {
        // The limits have to be in place before postVideo(), which asks the service for them on
        // the way to the picker.
        f.service.set({{"videoLimits", limits}});
        pickerGives(path);
        postVideo(f.nav->currentWidget());
        // The page appears only after the limits have been answered and the picker has handed over
        // a path, so the event loop must run here.
        if (!QTest::qWaitFor([&] { return f.nav->findChild<NewVideo *>() != nullptr; }, 5000))
            return nullptr;
        return f.nav->findChild<NewVideo *>();
    }

    static void write(NewVideo *page, const QString &caption)
    {
        page->findChild<Field *>("newVideoCaption")->setText(caption);
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    // Qt Test runs this before each data row as well as each test, so every row starts with a new
    // sign-in and a zero count.
    void init()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        picks = 0;
    }

    // Publishes: record, stream with progress, the counter, the notice, closed.
    void publishes_data()
    {
        QTest::addColumn<QJsonObject>("limits");
        QTest::addColumn<QString>("notice");
        // 60 is above the clip's 5 seconds, so the notice says nothing about cutting.
        QTest::newRow("kept whole") << QJsonObject{{"maxSeconds", 60}}
                                    << "Vídeo enviado! Ele aparece no seu perfil assim que ficar pronto.";
        // 3 is below the clip's 5 seconds, so both the length line and the notice name the first 3
        // seconds.
        QTest::newRow("cut") << QJsonObject{{"maxSeconds", 3}}
                             << "Vídeo enviado! Só os primeiros 3 segundos vão aparecer.";
    }
    void publishes()
    {
        QFETCH(QJsonObject, limits);
        QFETCH(QString, notice);
        NewVideo *page = openPosting(kClip, limits);
        QVERIFY(page);
        // The preview plays and its length is measured against the limit.
        QTRY_VERIFY_WITH_TIMEOUT(page->player() && page->player()->isPlaying(), 10000);
        // The length is in microseconds, and whole division drops the fraction: anything from
        // 5000000 to 5999999 gives 5.
        QCOMPARE(page->lengthUs() / 1000000, 5);
        // With a limit of 60 the comparison 60 < 5 is false; with 3 it is true.
        QCOMPARE(page->isOverLimit(), limits.value("maxSeconds").toInt() < 5);
        if (page->isOverLimit())
            QCOMPARE(page->lengthText(), QString("O vídeo tem 5 segundos. Só os primeiros 3 segundos vão aparecer."));
        else
            QCOMPARE(page->lengthText(), QString("5 segundos"));

        write(page, " Meu vídeo ");
        // Read before the tap, because the check below is for a rise of exactly one, whatever
        // earlier tests left in this shared counter.
        const int changed = VideoState::videosChanged()->value();
        social::tapButton(f.find("newVideoPublish"));
        // Checked with no waiting: the page must count as sending as soon as the tap returns.
        QVERIFY(page->isSending());
        QTRY_VERIFY(social::Fixture::shows(notice));
        QTRY_VERIFY(!f.nav->findChild<NewVideo *>());
        QCOMPARE(VideoState::videosChanged()->value(), changed + 1);
        const QJsonObject created = f.service.requests("POST", "/video").last().toObject();
        // The caption travels as typed, with the spaces around it.
        QCOMPARE(created.value("body").toObject().value("caption").toString(), QString(" Meu vídeo "));
        const QJsonArray puts = f.service.requests("PUT", "/video/9001/file");
        QCOMPARE(puts.size(), 1);
        // The announced length equals the whole file in the "cut" row too: a clip over the time
        // limit is still sent in full.
        QCOMPARE(puts.first().toObject().value("headers").toObject().value("content-length").toString(),
                 QString::number(QFile(kClip).size()));
        QVERIFY(f.service.requests("DELETE", "/video/9001").isEmpty());
    }

    // The size limit: exactly maxMb MiB passes, one byte more never leaves.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("sent");
        // 1 MB here means 1024 * 1024 = 1048576 bytes, and the limit itself still passes.
        QTest::newRow("at the limit") << qint64(1048576) << true;
        QTest::newRow("one byte over") << qint64(1048577) << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, sent);
        // The file opens like an MP4, so it gets past the container check and its size alone
        // decides whether it leaves.
        NewVideo *page = openPosting(sizedFile(dir, bytes), {{"maxMb", 1}});
        QVERIFY(page);
        social::tapButton(f.find("newVideoPublish"));
        if (sent) {
            // Not a video: the service refuses it, and the record goes.
            QTRY_COMPARE(f.service.requests("POST", "/video").size(), 1);
            QTRY_VERIFY(social::Fixture::shows("Não conseguimos ler esse vídeo."));
            // The record is created before the file is uploaded, so a refused file has to be
            // followed by the deletion of that record.
            QTRY_COMPARE(f.service.requests("DELETE", "/video/9001").size(), 1);
        } else {
            QTRY_VERIFY(social::Fixture::shows("O vídeo passa de 1 MB. Escolha um vídeo menor."));
            // Too large a file is stopped before the record is made, so there is nothing to delete
            // afterwards.
            QVERIFY(f.service.requests("POST", "/video").isEmpty());
        }
        QTRY_VERIFY(!page->isSending());
        // After either failure the publish button must be back in view, so the user can go on from
        // the same page.
        TAMVO_VERIFY_SEEN(f.find("newVideoPublish"));
    }

    // A file that does not open as a video container is refused before
    // anything is sent, whatever its name says.
    void notAVideoRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Twenty bytes repeated 40 times make 800, so this row is not refused merely for being
        // short.
        QTest::newRow("text") << QByteArray("this is not a video\n").repeated(40);
        // A playlist is plain text that a media library may open as if it were a video, following
        // the entry to a local file. It has to be turned away by its first bytes.
        QTest::newRow("playlist") << QByteArray("#EXTM3U\n#EXTINF:5.0,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n");
        QTest::newRow("empty") << QByteArray();
    }
    void notAVideoRefused()
    {
        QFETCH(QByteArray, bytes);
        NewVideo *page = openPosting(namedFile(dir, QString("fake-%1.mp4").arg(QTest::currentDataTag()), bytes));
        QVERIFY(page);
        social::tapButton(f.find("newVideoPublish"));
        QTRY_VERIFY(social::Fixture::shows("Este arquivo não é um vídeo. Escolha um vídeo MP4, MOV ou WebM."));
        // The notice alone would not prove that nothing was sent, so the request log is checked as
        // well.
        QVERIFY(f.service.requests("POST", "/video").isEmpty());
        QVERIFY(!page->isSending());
    }

    // "Cancelar envio" during the upload, and before it began.
    void cancels_data()
    {
        QTest::addColumn<QString>("slow");
        QTest::newRow("during the upload") << "/video/:id/file";
        QTest::newRow("before the upload") << "/video";
    }
    void cancels()
    {
        QFETCH(QString, slow);
        NewVideo *page = openPosting(kClip);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->player() && page->player()->isPlaying(), 10000);
        // The delay is set only after the page is open and playing, so that it affects nothing but
        // the sending.
        f.service.set({{"delayMs", QJsonObject{{slow, 800}}}});
        social::tapButton(f.find("newVideoPublish"));
        // The preview pauses when sending starts; the check after the cancel expects it to play
        // again.
        QVERIFY(!page->player()->isPlaying());
        // With the record call held back, the status is still the plain sending text. In the other
        // row the test waits until the upload is logged, so the cancel lands inside its 800 ms.
        if (slow == "/video")
            QCOMPARE(*page->status(), QString("Enviando..."));
        else
            QTRY_COMPARE(f.service.requests("PUT", "/video/9001/file").size(), 1);
        social::tapButton(f.find("newVideoStop"));
        QTRY_VERIFY(social::Fixture::shows("Envio cancelado."));
        QVERIFY(!page->isSending());
        QTRY_VERIFY(page->player() && page->player()->isPlaying());
        // This holds in both rows. Even when the cancel comes before the upload, the request for
        // the record has already gone out, so the record still has to be removed.
        QTRY_COMPARE(f.service.requests("DELETE", "/video/9001").size(), 1);
        if (slow == "/video")
            QVERIFY(f.service.requests("PUT", "/video/9001/file").isEmpty());
    }

    // Leaving mid-upload aborts it quietly; the counter stays.
    void leavingAborts()
    {
        NewVideo *page = openPosting(kClip);
        QVERIFY(page);
        f.service.set({{"delayMs", QJsonObject{{"/video/:id/file", 800}}}});
        const int changed = VideoState::videosChanged()->value();
        social::tapButton(f.find("newVideoPublish"));
        // Leaving before the upload is logged would test another case, so the page is popped only
        // once the upload is under way.
        QTRY_COMPARE(f.service.requests("PUT", "/video/9001/file").size(), 1);
        f.nav->pop();
        QTRY_COMPARE(f.service.requests("DELETE", "/video/9001").size(), 1);
        // Nothing was published, so lists that watch this counter have no reason to reload.
        QCOMPARE(VideoState::videosChanged()->value(), changed);
        // The notice belongs to the cancel button; a user who walked away is not told.
        QVERIFY(!social::Fixture::shows("Envio cancelado."));
    }

    void limitsAndPicker()
    {
        // Without keys: 60 s to the picker, 300 MB, ten a day.
        QCOMPARE(VideoLimits::maxSeconds({}), 60);
        QCOMPARE(VideoLimits::maxMb({}), 300);
        NewVideo *page = openPosting(kClip, {});
        QVERIFY(page);
        QVERIFY(social::Fixture::shows(
            "Até 10 vídeos por dia. Vídeos que desrespeitam os termos de uso são removidos."));
        f.nav->pop();

        // A picker that cannot open says so; a failed limits call never asks it.
        pickerGives({}, true);
        f.service.set({{"videoLimits", QJsonValue::Null}});
        postVideo(f.nav->currentWidget());
        QTRY_VERIFY(social::Fixture::shows(
            "Não conseguimos abrir os vídeos. Libere o acesso nas configurações do aparelho."));
        // The failing picker above was itself counted, so the later check compares with this value
        // and not with zero.
        const int before = picks;
        f.service.set({{"fail", QJsonObject{{"/video/limits", 500}}}});
        postVideo(f.nav->currentWidget());
        // One call each from openPosting(), the failing picker and this last attempt: three in
        // all.
        QTRY_COMPARE(f.service.requests("GET", "/video/limits").size(), 3);
        // A picker that is not called leaves no event to wait for, so the test gives a wrong call
        // time to happen before counting.
        QTest::qWait(100);
        QCOMPARE(picks, before);
    }
};

TAMVO_TEST_MAIN(TestVideoPosting)
#include "tst_video_posting.moc"

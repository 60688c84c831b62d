// The sound players on a machine without a sound output: they say so once
// and stop trying, instead of failing in the backend on every sound.
#include "support/TestEnv.h"

#include "engine/platform/AudioPlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

namespace {

QStringList s_logged;

void keep(QtMsgType, const QMessageLogContext &, const QString &text) { s_logged << text; }

// A tenth of a second of silence as a WAV file.
QString silence(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("quiet.wav"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const quint32 rate = 8000, bytes = rate / 10;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << bytes;
    out.writeRawData(QByteArray(int(bytes), char(128)).constData(), int(bytes));
    return path;
}

} // namespace

class TestSoundPlayer : public QObject {
    Q_OBJECT
private slots:
    void withoutAnOutputItSaysSoOnce()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has a sound output");
        QTemporaryDir dir;
        const QString file = silence(dir);
        QVERIFY(!file.isEmpty());
        tamvo::AudioPlayer players;
        tamvo::SoundPlayer *gifts = players.player(QStringLiteral("gift-fx"));
        s_logged.clear();
        const QtMessageHandler before = qInstallMessageHandler(keep);
        for (int i = 0; i < 3; ++i)
            gifts->play(file, QStringLiteral("audio/wav"));
        // The backend's errors arrive later, from its own threads.
        QTest::qWait(500);
        qInstallMessageHandler(before);
        QCOMPARE(s_logged.size(), 1);
        QVERIFY2(s_logged.first().contains(QStringLiteral("no sound output")), qPrintable(s_logged.first()));
        QVERIFY(!gifts->playing());
    }
};

TAMVO_TEST_MAIN(TestSoundPlayer)
#include "tst_sound_player.moc"

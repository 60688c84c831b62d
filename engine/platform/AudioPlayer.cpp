#include "AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace tamvo {

namespace {

Q_LOGGING_CATEGORY(lcSound, "tamvo.sound")

// Whether a sound can be heard at all. Without an output every play fails
// in the backend with a burst of errors, so the players say it once and
// stay quiet until a device appears.
bool soundOutputExists()
{
    static bool told = false;
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        told = false;
        return true;
    }
    if (!told) {
        told = true;
        qCInfo(lcSound) << "no sound output device: sounds are off until one appears";
    }
    return false;
}

class QtSoundPlayer : public SoundPlayer {
public:
    explicit QtSoundPlayer(QObject *parent) : SoundPlayer(parent) {}

    void setReleaseMode(ReleaseMode mode) override { m_mode = mode; }

    void play(const QString &localFile, const QString &) override
    {
        if (!QFileInfo(localFile).isFile() || !soundOutputExists())
            return;
        ensure();
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(localFile));
        m_player->play();
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

    bool playing() const override { return m_player && m_player->playbackState() == QMediaPlayer::PlayingState; }

private:
    void ensure()
    {
        if (m_player)
            return;
        m_output = new QAudioOutput(this);
        m_player = new QMediaPlayer(this);
        m_player->setAudioOutput(m_output);
        // Errors (no sound card, a bad file) are silent: a sound is a nicety.
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && m_mode == ReleaseMode::Release)
                m_player->setSource(QUrl());
        });
    }

    ReleaseMode m_mode = ReleaseMode::Release;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
};

} // namespace

AudioPlayer::AudioPlayer(QObject *parent) : PlatformService(parent)
{
    // Read by Qt Multimedia when it first loads a backend.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

SoundPlayer *AudioPlayer::player(const QString &playerId)
{
    QPointer<SoundPlayer> &slot = m_players[playerId];
    if (!slot) {
        slot = new QtSoundPlayer(this);
        slot->setObjectName(playerId);
    }
    return slot;
}

} // namespace tamvo

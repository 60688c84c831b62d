#pragma once

#include "PlatformService.h"

#include <QHash>
#include <QPointer>
#include <QString>

namespace tamvo {

// One sound player, known by its id. Plays a local file; with no sound card
// it plays nothing and reports nothing.
class TAMVO_ENGINE_EXPORT SoundPlayer : public QObject {
    Q_OBJECT
public:
    // "release": the player lets its resources go when a sound ends;
    // "stop": it keeps them for the next sound.
    enum class ReleaseMode { Release, Stop };

    using QObject::QObject;
    virtual void setReleaseMode(ReleaseMode mode) = 0;
    virtual void play(const QString &localFile, const QString &mediaType) = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

// The platform's sound players, on Qt Multimedia's GStreamer backend (the
// FFmpeg one crashes on a machine without an audio device).
class TAMVO_ENGINE_EXPORT AudioPlayer : public PlatformService {
    Q_OBJECT
public:
    explicit AudioPlayer(QObject *parent = nullptr);
    // The player with this id, made on first use and kept by the service.
    virtual SoundPlayer *player(const QString &playerId);

private:
    QHash<QString, QPointer<SoundPlayer>> m_players;
};

} // namespace tamvo

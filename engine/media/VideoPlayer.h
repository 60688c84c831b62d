#pragma once

#include "../EngineExport.h"
#include "MediaStream.h"
#include "MediaTypes.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>

class QTimer;

namespace tamvo::media {

class MediaStream;
class MediaTrack;
struct PlayerShared;

// Plays one video file or http(s) address on GStreamer's playbin. Its picture
// is the video track of `stream()` (show it with a VideoRenderer); its sound
// goes to the engine's output. Times are whole microseconds. GUI thread only.
class TAMVO_ENGINE_EXPORT VideoPlayer : public QObject {
    Q_OBJECT
public:
    // A regular file on disk (anything else, a pipe say, is refused).
    static VideoPlayer *file(const QString &path, QObject *parent = nullptr);
    // A web address: https (plain http only while the API is); a local
    // file's address is refused.
    static VideoPlayer *network(const QUrl &url, QObject *parent = nullptr);
    ~VideoPlayer() override;

    QUrl source() const { return m_source; }

    // Prepares the pipeline up to its first frame; `done` gets a null error
    // when ready, else the failure. Called once.
    void initialize(std::function<void(const MediaError &)> done);
    bool isInitialized() const { return m_initialized; }
    bool isPlaying() const { return m_playing; }
    QString errorText() const { return m_error; }

    void play();
    void pause();
    // An accurate seek; `done` runs once the pipeline settled there (true) or
    // when it failed or a newer seek replaced it (false).
    void seekTo(qint64 us, std::function<void(bool)> done = {});
    void setLooping(bool on) { m_looping = on; }
    bool isLooping() const { return m_looping; }
    void setVolume(double volume);
    double volume() const { return m_volume; }
    // Changes the playback speed with the pitch kept; false when it cannot.
    bool setPlaybackSpeed(double rate);
    double playbackSpeed() const { return m_rate; }

    // Frames come scaled to this size (device pixels) in the streaming
    // thread, so a view draws them without scaling; empty gives the video's
    // own. The video's size() stays its own either way.
    void setFrameSize(QSize size);
    QSize frameSize() const { return m_frameSize; }

    qint64 position() const;
    qint64 duration() const { return m_duration; }
    QSize size() const { return m_size; }
    // End-of-stream laps completed while looping.
    int laps() const { return m_laps; }

    MediaStream *stream() const { return m_stream; }
    MediaTrack *videoTrack() const;

    // Stops and frees the pipeline; calling it again does nothing.
    void release();
    bool isReleased() const { return m_released; }

signals:
    // State, position, size or duration changed.
    void changed();

private:
    VideoPlayer(const QUrl &source, bool local, QObject *parent);
    friend struct PlayerShared;
    QByteArray openSource();
    void onRedirect(const QUrl &to);
    void onAsyncDone();
    void onEos();
    void onError(const QString &text);
    void readSize();
    void applyFrameSize();
    void finishSeek(bool ok);
    bool doSeek(qint64 us, double rate);
    void fail(const QString &text);

    QUrl m_source;
    bool m_local = false;
    int m_fd = -1; // the local file, open while the pipeline reads it
    int m_redirects = 0;
    std::shared_ptr<PlayerShared> m_shared;
    QPointer<MediaStream> m_stream;
    QTimer *m_tick = nullptr;
    std::function<void(const MediaError &)> m_initDone;
    std::function<void(bool)> m_seekDone;
    bool m_initialized = false;
    bool m_released = false;
    bool m_playing = false;
    bool m_looping = false;
    bool m_seeking = false;
    qint64 m_seekTarget = 0;
    qint64 m_duration = 0;
    QSize m_size;
    QSize m_frameSize;
    double m_volume = 1.0;
    double m_rate = 1.0;
    int m_laps = 0;
    QString m_error;
};

} // namespace tamvo::media

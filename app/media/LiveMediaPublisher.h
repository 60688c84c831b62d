#pragma once

#include "media/LiveMedia.h"

#include <QPointer>

#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"
#include "engine/media/RtpSender.h"
#include "engine/media/VideoRenderer.h"

namespace tamvo::app {

// The sending end of live media: the user's camera and microphone in one
// local stream, shown in `renderer` and sent to the service's media server
// over one peer connection whose offer and answer go through the API. Owns
// its stream, connection and renderer; the owner calls dispose() once.
class LivePublisher : public QObject {
    Q_OBJECT
public:
    // Where the effects renderer hooks onto the camera track (the camera
    // look sets these at start-up); without them no effects are attached.
    // `attach` answers later through its callback: true once the host draws
    // the look into that track.
    using LookAttach = std::function<void(media::MediaTrack *, std::function<void(bool)>)>;
    static void setLookBridge(LookAttach attach, std::function<void(media::MediaTrack *)> detach);

    explicit LivePublisher(QObject *parent = nullptr);
    ~LivePublisher() override;

    media::VideoRenderer *renderer() const { return m_renderer; }
    bool rendererReady = false;
    media::MediaStream *stream() const { return m_stream; }
    media::PeerConnection *peer() const { return m_peer; }
    media::RtpSender *videoSender() const { return m_videoSender; }
    media::RtpSender *audioSender() const { return m_audioSender; }

    bool front = true;
    bool mic = true;
    bool video = true;
    bool away = false;
    double zoom = 1.0;
    // True once the host confirmed that it draws the look into the camera.
    bool fxAttached = false;
    QString tier = QStringLiteral("full");
    KbpsMap kbps = LiveQuality::kbpsOf(QJsonValue());
    std::function<void()> onFailed;

    // Opens camera (when `withVideo`) and microphone. False with *error
    // (a "NotFoundError" when there is no such device).
    bool openCamera(bool withVideo = true, media::MediaError *error = nullptr);
    bool addCamera(media::MediaError *error = nullptr);

    // Starts (or restarts) sending; `done` gets the API's reply or the error.
    void publish(const QString &liveId, const QJsonValue &iceServers, int full, bool guest, LiveDone done);

    void setQuality(const QString &newTier, const KbpsMap &newKbps);
    // Writes the sender parameters now (changes never interleave: they all
    // run here, on the GUI thread, one after another).
    void applyQuality();
    int parameterWrites() const { return m_writes; }

    void setCamera(bool on);
    void setMic(bool on);
    void setAway(bool value);
    void switchCamera();
    void setZoom(double value) { zoom = value; }
    void changeInput();

    media::MediaTrack *videoTrack() const;
    bool hasVideo() const { return videoTrack() != nullptr; }

    void videoFlowing(std::function<void(bool)> done);
    void audioLevel(std::function<void(std::optional<double>)> done);

    void closePeer();
    void dispose();

signals:
    void fxAttachedChanged(bool attached);

private:
    void applyMic();
    void attachLook();
    void closeStream();

    media::VideoRenderer *m_renderer;
    QPointer<media::MediaStream> m_stream;
    QPointer<media::PeerConnection> m_peer;
    QPointer<media::RtpSender> m_videoSender;
    QPointer<media::RtpSender> m_audioSender;
    std::optional<qint64> m_lastFrames;
    int m_writes = 0;
    bool m_disposed = false;
};

} // namespace tamvo::app

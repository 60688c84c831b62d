#pragma once

#include "../platform/PlatformService.h"
#include "MediaTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

namespace tamvo::media {

class MediaStream;
class MediaTrack;
class PeerConnection;
struct DeviceMonitor;

// The WebRTC media engine: capture of camera and microphone, device lists
// and their changes, input and output choice, voice processing, the local
// track registry with its frame-processor hook, and still frames.
// Published by the host as "WebRtcPlugin"; lives on the GUI thread.
class TAMVO_ENGINE_EXPORT MediaEngine : public PlatformService {
    Q_OBJECT
public:
    explicit MediaEngine(QObject *parent = nullptr);
    ~MediaEngine() override;

    // The engine the host published, else the first one made in this process.
    static MediaEngine *instance();

    bool isSupported() const override;
    QString unsupportedReason() const override;

    // Options: "testSources" (bool). Test sources are also on when the
    // environment sets TAMVO_MEDIA_TEST_SOURCES=1.
    void initialize(const QVariantMap &options = {});
    bool testSources() const { return m_testSources; }
    void setTestSources(bool on) { m_testSources = on; }

    QList<MediaDevice> enumerateDevices() const;
    // For tests: stands in for the device monitor's list and reports a change.
    void setDevicesForTesting(const QList<MediaDevice> &devices);

    // Opens camera and/or microphone. `constraints`: "audio" and "video",
    // each false, true or a map ("deviceId"; for video "width", "height",
    // "frameRate" as {"ideal": n}). Null with *error when a device is
    // missing or cannot be opened.
    MediaStream *getUserMedia(const QVariantMap &constraints, MediaError *error, QObject *parent = nullptr);
    // Moves a local camera track to the next camera (or test pattern).
    bool switchCamera(MediaTrack *track, MediaError *error = nullptr);

    // Chosen input and output by device id (empty: the system's default).
    // An open microphone moves to the new input at once; playback that
    // starts afterwards uses the new output.
    bool selectAudioInput(const QString &deviceId);
    bool selectAudioOutput(const QString &deviceId);
    QString audioInput() const { return m_input; }
    QString audioOutput() const;
    // Echo cancelling, noise suppression and gain control on the
    // microphone; off means the raw microphone. Open microphones restart.
    void setVoiceProcessing(bool on);
    bool voiceProcessing() const { return m_voiceProcessing; }

    // Local tracks by id (the effects plugin finds its track by id).
    MediaTrack *localTrack(const QString &trackId) const;
    // The processor runs on every frame of that camera track before the
    // encoder; an empty processor removes it. The one replaced finishes the
    // frame it is in and is released on the calling thread. False for an
    // unknown track.
    bool registerFrameProcessor(const QString &trackId, FrameProcessor processor);

    // A still frame of a video track, encoded (PNG unless said otherwise);
    // empty when no frame comes within a second or two.
    void captureFrame(MediaTrack *track, std::function<void(const QByteArray &image)> done,
                      const char *format = "PNG");

    // A peer connection with this configuration ("iceServers", "bundlePolicy").
    PeerConnection *createPeerConnection(const QVariantMap &configuration, MediaError *error,
                                         QObject *parent = nullptr);

signals:
    void devicesChanged();

private:
    Q_INVOKABLE void refreshDevices();
    void restartMicrophones();
    void trackGone(QObject *track);

    bool m_ready = false;
    bool m_testSources = false;
    bool m_voiceProcessing = false;
    QString m_input;
    std::unique_ptr<DeviceMonitor> m_monitor;
    QList<MediaDevice> m_devices;
    bool m_injected = false;
    QHash<QString, QPointer<MediaTrack>> m_local;
    int m_testPattern = 0;
};

} // namespace tamvo::media

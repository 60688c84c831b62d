#pragma once

#include "MediaTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace tamvo::media {

class MediaStream;
class MediaTrack;
class RtpSender;
struct PeerState;

// One WebRTC peer connection on GStreamer's webrtcbin. Offers and answers go
// through the API with no trickled ICE, so a local description is complete
// (its candidates gathered) when setLocalDescription reports back.
// Callbacks run on the GUI thread, always exactly once (with an error when
// the connection was closed meanwhile).
class TAMVO_ENGINE_EXPORT PeerConnection : public QObject {
    Q_OBJECT
public:
    using DescriptionCallback = std::function<void(const QString &sdp, const MediaError &error)>;
    using DoneCallback = std::function<void(const MediaError &error)>;
    using StatsCallback = std::function<void(const QList<StatsReport> &reports, const MediaError &error)>;

    // `configuration`: "iceServers" (list of {"urls", "username",
    // "credential"}), "bundlePolicy". Check error() afterwards.
    explicit PeerConnection(const QVariantMap &configuration, QObject *parent = nullptr);
    ~PeerConnection() override;

    MediaError error() const { return m_error; }

    // A send-only transceiver for a local track; null with *error when the
    // track cannot be sent.
    RtpSender *addTransceiver(MediaTrack *track, MediaStream *stream, const RtpEncoding *encoding,
                              MediaError *error = nullptr);
    QList<RtpSender *> senders() const;
    QList<MediaTrack *> remoteTracks() const;

    void createOffer(DescriptionCallback done);
    void createAnswer(DescriptionCallback done);
    // "offer" or "answer"; completes once ICE gathering has finished.
    void setLocalDescription(const QString &type, const QString &sdp, DoneCallback done);
    void setRemoteDescription(const QString &type, const QString &sdp, DoneCallback done);
    // The local description with its gathered candidates.
    QString localDescription() const;
    QString remoteDescription() const { return m_remoteSdp; }

    // "new", "connecting", "connected", "disconnected", "failed", "closed"
    QString connectionState() const { return m_state; }

    void getStats(StatsCallback done);
    void close();

signals:
    void connectionStateChanged(const QString &state);
    // A received track appeared; `streams` holds the stream the remote side
    // put it in, if it named one.
    void trackAdded(tamvo::media::MediaTrack *track, const QList<tamvo::media::MediaStream *> &streams);

private:
    void setState(const QString &state);
    void onRemotePad(const QString &kind, const QString &mid, std::shared_ptr<struct TrackShared> shared);
    void completeStats(QList<StatsReport> &reports) const;
    friend struct PeerAccess;

    std::shared_ptr<PeerState> m_peer;
    MediaError m_error;
    QString m_state = QStringLiteral("new");
    QString m_remoteSdp;
    QList<QPointer<RtpSender>> m_senders;
    QList<QPointer<MediaTrack>> m_remoteTracks;
    QList<MediaStream *> m_remoteStreams;
    int m_nextPayload = 0;
};

} // namespace tamvo::media

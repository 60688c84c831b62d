#pragma once

#include "MediaTypes.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace tamvo::media {

class MediaTrack;
struct SendChain;

// The sending end of one send-only transceiver: its track and encoding.
class TAMVO_ENGINE_EXPORT RtpSender : public QObject {
    Q_OBJECT
public:
    ~RtpSender() override;

    MediaTrack *track() const { return m_track; }
    QString kind() const { return m_kind; }

    RtpParameters parameters() const;
    // Applies at once: active flag, bitrate, frame rate, resolution scale.
    bool setParameters(const RtpParameters &parameters, MediaError *error = nullptr);

    // Frames (video) or packets (audio) that left the encoder so far.
    quint64 framesEncoded() const;
    // The SSRC this sender sends with, 0 before negotiation.
    quint32 ssrc() const;

    std::shared_ptr<SendChain> chain() const { return m_chain; }

private:
    friend class PeerConnection;
    RtpSender(MediaTrack *track, std::shared_ptr<SendChain> chain, QObject *parent);
    QPointer<MediaTrack> m_track;
    QString m_kind;
    std::shared_ptr<SendChain> m_chain;
};

} // namespace tamvo::media

/*
 * Captures microphone and camera, sends them to the live service over one peer connection and
 * adapts what is sent. The camera must be opened before publishing, because the connection is
 * built from the tracks of the open stream. Publishing then runs a chain of asynchronous steps:
 * offer, local description, request to the service, remote description. Each step first checks
 * that its objects still exist. The setters for tier, camera, microphone and absence change fields
 * and then write all sender limits again. Stream and connection have separate lives, so publishing
 * again reuses the stream.
 */
#include "media/LiveMediaPublisher.h"

#include "core/Api.h"
#include "media/LiveAudio.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"
#include "engine/media/RtpSender.h"
#include "engine/media/VideoRenderer.h"

#include <QJsonObject>
#include <QTimer>

namespace tamvo::app {

namespace {
LivePublisher::LookAttach &lookAttach()
{
    static LivePublisher::LookAttach f;
    return f;
}
std::function<void(media::MediaTrack *)> &lookDetach()
{
    static std::function<void(media::MediaTrack *)> f;
    return f;
}

// A value of the statistics as a number: numbers directly, text trimmed and
// read as an integer or a real.
std::optional<double> tierNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const QString text = v.toString().trimmed();
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return double(i);
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

// The bridge is shared by all publishers. Without an attach function attachLook returns early and
// `fxAttached` stays false.
void LivePublisher::setLookBridge(LookAttach attach, std::function<void(media::MediaTrack *)> detach)
{
    lookAttach() = std::move(attach);
    lookDetach() = std::move(detach);
}

LivePublisher::LivePublisher(QObject *parent) : QObject(parent), m_renderer(new media::VideoRenderer(this)) {}

LivePublisher::~LivePublisher()
{
    // Besides freeing media this takes the publisher out of LiveAudio's recorders, which would
    // otherwise keep its address and hold the audio mode.
    if (!m_disposed)
        dispose();
}

bool LivePublisher::openCamera(bool withVideo, media::MediaError *error)
{
    if (!rendererReady) {
        m_renderer->initialize();
        rendererReady = true;
    }
    // Comes before getUserMedia so that the stored choice is loaded and voice processing set when
    // capture opens.
    LiveAudio::startRecording(this);
    QVariantMap constraints{{QStringLiteral("audio"), LiveAudio::audioConstraints()}};
    if (withVideo) {
        // These are "ideal" values: a camera that cannot deliver 720x1280 at 30 frames may give
        // something else instead of failing.
        constraints.insert(QStringLiteral("video"),
                           QVariantMap{{QStringLiteral("facingMode"), QStringLiteral("user")},
                                       {QStringLiteral("width"), QVariantMap{{QStringLiteral("ideal"), 720}}},
                                       {QStringLiteral("height"), QVariantMap{{QStringLiteral("ideal"), 1280}}},
                                       {QStringLiteral("frameRate"), QVariantMap{{QStringLiteral("ideal"), 30}}}});
    } else {
        constraints.insert(QStringLiteral("video"), false);
    }
    auto *engine = LiveMedia::engine();
    media::MediaError err;
    media::MediaStream *stream = engine ? engine->getUserMedia(constraints, &err, this) : nullptr;
    if (!stream) {
        if (error)
            *error = engine ? err : media::MediaError{QStringLiteral("NotSupportedError"), QStringLiteral("no media engine")};
        return false;
    }
    m_stream = stream;
    video = withVideo;
    // New tracks take over the present state, so a microphone muted earlier stays muted in a new
    // stream.
    for (media::MediaTrack *t : stream->audioTracks())
        t->setEnabled(mic && !away);
    attachLook();
    m_renderer->setSource(stream);
    LiveAudio::applyInput();
    LiveAudio::route();
    return true;
}

void LivePublisher::attachLook()
{
    // Stays false until the bridge answers for the track asked about, and for a stream without
    // video.
    fxAttached = false;
    media::MediaTrack *track = video ? videoTrack() : nullptr;
    if (!track || !lookAttach())
        return;
    QPointer<LivePublisher> self(this);
    QPointer<media::MediaTrack> asked(track);
    lookAttach()(track, [self, asked](bool attached) {
        // A camera replaced or a publisher disposed meanwhile keeps its state.
        if (!self || self->m_disposed || !asked || self->videoTrack() != asked)
            return;
        self->fxAttached = attached;
        emit self->fxAttachedChanged(attached);
    });
}

// A camera track that is merely disabled counts as present. Otherwise the audio-only stream is
// closed and both kinds are captured anew. A running connection does not get the new tracks from
// here; `publish` adds them.
bool LivePublisher::addCamera(media::MediaError *error)
{
    if (videoTrack())
        return true;
    closeStream();
    return openCamera(true, error);
}

void LivePublisher::closeStream()
{
    if (!m_stream)
        return;
    for (media::MediaTrack *t : m_stream->tracks())
        t->stop();
    // The renderer lets go of the stream before it is deleted, but a different source set
    // meanwhile is left alone.
    if (m_renderer->source() == m_stream)
        m_renderer->setSource(nullptr);
    m_stream->deleteLater();
    m_stream = nullptr;
}

void LivePublisher::publish(const QString &liveId, const QJsonValue &iceServers, int full, bool guest, LiveDone done)
{
    // An earlier connection is closed first, so publishing again starts anew and the pending steps
    // of the old one see that they are outdated.
    closePeer();
    kbps.insert(QStringLiteral("full"), full);
    QString why;
    const auto config = LiveMedia::rtcConfig(iceServers, &why);
    if (!config)
        return done(LiveMedia::mediaFailure(why));
    if (!m_stream)
        return done(LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the camera was not opened")));
    media::MediaError err;
    media::PeerConnection *pc = LiveMedia::engine()->createPeerConnection(*config, &err, this);
    if (!pc)
        return done(LiveMedia::mediaFailure(err));
    m_peer = pc;
    connect(pc, &media::PeerConnection::connectionStateChanged, this, [this](const QString &state) {
        if (state == QLatin1String("failed") && onFailed)
            onFailed();
    });
    for (media::MediaTrack *t : m_stream->tracks()) {
        const bool isVideo = t->kind() == QLatin1String("video");
        media::RtpEncoding enc;
        if (isVideo) {
            enc.active = true;
            // The map is in kilobits and the encoder takes bits: "half" at 500 becomes 500000.
            enc.maxBitrate = LiveQuality::videoKbps(tier, kbps) * 1000;
            enc.maxFramerate = LiveQuality::publishFramerate(tier);
            enc.numTemporalLayers = 1;
            // The offer starts at full size. The scale of the tier, for example 1.333 for "half",
            // follows in applyQuality after the answer.
            enc.scaleResolutionDownBy = 1.0;
            enc.priority = QStringLiteral("low");
        }
        media::RtpSender *sender = pc->addTransceiver(t, m_stream, isVideo ? &enc : nullptr, &err);
        if (!sender)
            return done(LiveMedia::mediaFailure(err));
        (isVideo ? m_videoSender : m_audioSender) = sender;
    }
    QPointer<LivePublisher> self(this);
    QPointer<media::PeerConnection> peer(pc);
    const QString path = guest ? Api::path(QStringLiteral("/live/{}/guests/publish"), {liveId})
                               : Api::path(QStringLiteral("/live/{}/publish"), {liveId});
    // While a step waits, the publisher may be destroyed, closed or publishing again. Comparing
    // with `m_peer` catches the last two, and `done` then gets an error instead of silence.
    pc->createOffer([self, peer, path, done](const QString &offer, const media::MediaError &e) {
        if (!self || !peer || self->m_peer != peer)
            return done(LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the connection was closed")));
        if (!e.isNull())
            return done(LiveMedia::mediaFailure(e));
        peer->setLocalDescription(QStringLiteral("offer"), offer, [self, peer, path, done](const media::MediaError &e) {
            if (!self || !peer || self->m_peer != peer)
                return done(LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the connection was closed")));
            if (!e.isNull())
                return done(LiveMedia::mediaFailure(e));
            // Sends the description the connection now holds, which is why this waits until the
            // local description is set.
            Api::post(path, {{QStringLiteral("sdp"), peer->localDescription()}})
                ->then(self, [self, peer, done](const ApiResult &reply) {
                    if (!reply.ok())
                        return done(reply);
                    if (!peer || self->m_peer != peer)
                        return done(LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the connection was closed")));
                    const QJsonValue answer = reply.value().toObject().value(QStringLiteral("answer"));
                    const QString sdp = answer.isString() ? answer.toString() : answer.toVariant().toString();
                    peer->setRemoteDescription(QStringLiteral("answer"), sdp, [self, reply, done](const media::MediaError &e) {
                        if (!self)
                            return done(LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the connection was closed")));
                        if (!e.isNull())
                            return done(LiveMedia::mediaFailure(e));
                        // Writes what the offer left out, the scale and the audio rate, and picks
                        // up a tier changed during the negotiation.
                        self->applyQuality();
                        LiveAudio::route();
                        done(reply);
                    });
                });
        });
    });
}

void LivePublisher::setQuality(const QString &newTier, const KbpsMap &newKbps)
{
    // Compared before the fields are overwritten; equal values cause no new write to the senders.
    const bool counts = newTier != tier || newKbps != kbps;
    tier = newTier;
    kbps = newKbps;
    if (counts)
        applyQuality();
}

// Brings both senders in line with the current fields and can be called at any time: without a
// connection there are no senders and just the counter moves. Existing parameters are read,
// changed and written back, so the other values in them are kept.
void LivePublisher::applyQuality()
{
    ++m_writes;
    if (m_videoSender) {
        media::RtpParameters p = m_videoSender->parameters();
        if (!p.encodings.isEmpty()) {
            // A camera switched off and the tier "off" are treated alike, and both use the "off"
            // row.
            const bool sending = video && tier != QLatin1String("off");
            const auto row = LiveQuality::row(sending ? tier : QStringLiteral("off"));
            media::RtpEncoding &e = p.encodings.first();
            e.active = true;
            // With "half" at 500 this gives 500000 bits, 30 frames and scale 1.333. When not
            // sending it gives 30000 bits, 1 frame and scale 8. The encoding stays active, so
            // video resumes without a new negotiation.
            e.maxBitrate = sending ? LiveQuality::videoKbps(tier, kbps) * 1000 : 30000;
            e.maxFramerate = row.maxFramerate;
            e.scaleResolutionDownBy = row.scaleDown;
            p.degradationPreference = row.degradation;
            m_videoSender->setParameters(p);
        }
    }
    if (m_audioSender) {
        media::RtpParameters p = m_audioSender->parameters();
        if (!p.encodings.isEmpty()) {
            p.encodings.first().active = true;
            p.encodings.first().maxBitrate = kbps.value(QStringLiteral("audio"), 32) * 1000;
            m_audioSender->setParameters(p);
        }
    }
}

void LivePublisher::setCamera(bool on)
{
    // Asking for the camera without a video track leaves `video` false; addCamera is the way to
    // get one.
    video = on && videoTrack();
    if (m_stream)
        for (media::MediaTrack *t : m_stream->videoTracks())
            t->setEnabled(video);
    applyQuality();
}

void LivePublisher::setMic(bool on)
{
    mic = on;
    applyMic();
}

void LivePublisher::setAway(bool value)
{
    if (value == away)
        return;
    // Kept apart from `mic`, so coming back restores the user's own setting: a microphone that was
    // off stays off.
    away = value;
    applyMic();
}

void LivePublisher::applyMic()
{
    if (m_stream)
        for (media::MediaTrack *t : m_stream->audioTracks())
            t->setEnabled(mic && !away);
    applyQuality();
}

void LivePublisher::switchCamera()
{
    media::MediaTrack *track = videoTrack();
    if (!track)
        return;
    if (auto *engine = LiveMedia::engine())
        engine->switchCamera(track);
    front = !front;
    // A zoom above 1 is set again after the switch, so that it holds for the camera now in use.
    if (zoom > 1)
        setZoom(zoom);
}

void LivePublisher::changeInput()
{
    // Applies the microphone stored by LiveAudio::setInput; stream and connection stay as they
    // are.
    LiveAudio::applyInput();
}

media::MediaTrack *LivePublisher::videoTrack() const
{
    if (!m_stream)
        return nullptr;
    const auto v = m_stream->videoTracks();
    return v.isEmpty() ? nullptr : v.first();
}

void LivePublisher::videoFlowing(std::function<void(bool)> done)
{
    if (!m_peer || !video || !videoTrack() || tier == QLatin1String("off")) {
        // Nothing is expected to flow here, so the answer is true. The old count is dropped so
        // that the first check after resuming does not compare with it.
        m_lastFrames.reset();
        return done(true);
    }
    QPointer<LivePublisher> self(this);
    m_peer->getStats([self, done](const QList<media::StatsReport> &reports, const media::MediaError &error) {
        // Doubt counts as flowing: failed statistics, or none with a usable counter, give true.
        // Just a counter that did not grow gives false.
        if (!self || !error.isNull())
            return done(true);
        std::optional<double> sum;
        for (const auto &r : reports) {
            if (r.value(QStringLiteral("type")) != QLatin1String("outbound-rtp"))
                continue;
            const QString kind = r.contains(QStringLiteral("kind")) ? r.value(QStringLiteral("kind")).toString()
                                                                    : r.value(QStringLiteral("mediaType")).toString();
            if (kind != QLatin1String("video"))
                continue;
            for (const char *key : {"framesSent", "framesEncoded", "bytesSent"}) {
                if (!r.contains(QLatin1String(key)))
                    continue;
                if (auto n = tierNumber(r.value(QLatin1String(key))))
                    sum = sum.value_or(0) + *n;
                // One counter per report is enough, the first present in this order. Without the
                // break frames and bytes would be added together.
                break;
            }
        }
        if (!sum)
            return done(true);
        // The first check has no earlier count and passes. Then 900 followed by 960 is flowing,
        // and 960 followed by 960 is not.
        const bool flowing = !self->m_lastFrames || *sum > double(*self->m_lastFrames);
        self->m_lastFrames = qint64(*sum);
        done(flowing);
    });
}

void LivePublisher::audioLevel(std::function<void(std::optional<double>)> done)
{
    // A muted or absent speaker is reported as silence, 0.0, which differs from none, the answer
    // when no level is known.
    if (!mic || away)
        return done(0.0);
    LiveMedia::liveAudioLevel(m_peer, true, this, std::move(done));
}

void LivePublisher::closePeer()
{
    media::PeerConnection *pc = m_peer;
    // The fields are cleared before closing, so callbacks that arrive during or after it no longer
    // find their connection current.
    m_peer = nullptr;
    m_videoSender = nullptr;
    m_audioSender = nullptr;
    m_lastFrames.reset();
    if (pc) {
        // Disconnected before `close`, so a state change caused by closing cannot call `onFailed`.
        disconnect(pc, nullptr, this, nullptr);
        pc->close();
        pc->deleteLater();
    }
}

void LivePublisher::dispose()
{
    if (m_disposed)
        return;
    // Set first: it makes a second call harmless and lets a late answer from the look bridge be
    // ignored.
    m_disposed = true;
    closePeer();
    LiveAudio::stopRecording(this);
    // Must run before closeStream, while the video track still exists and can be handed to the
    // bridge.
    if (videoTrack() && lookDetach())
        lookDetach()(videoTrack());
    fxAttached = false;
    closeStream();
    m_renderer->setSource(nullptr);
    if (rendererReady)
        m_renderer->dispose();
    rendererReady = false;
}

} // namespace tamvo::app

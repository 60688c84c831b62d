/*
 * Turns the API's offer into a playing picture and sound. watch() closes the previous connection,
 * posts the request, builds a peer connection from the reply, applies its offer and posts an
 * answer back; tracks reach the renderer through onTrack(). m_peer marks the current connection,
 * and each negotiation step stops once it no longer matches. m_previewToken lets enter() turn a
 * hidden watch into a counted one, and m_counted makes dispose() tell the service that the viewer
 * left.
 */
#include "media/LiveMediaViewer.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "media/LiveAudio.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/PeerConnection.h"
#include "engine/media/VideoRenderer.h"

#include <QJsonObject>

namespace tamvo::app {

LiveViewer::LiveViewer(const QString &guestId, QObject *parent)
    : QObject(parent), m_guestId(guestId), m_renderer(new media::VideoRenderer(this))
{
}

// The renderer is a child of this object, so it still exists while dispose() runs from here.
LiveViewer::~LiveViewer()
{
    if (!m_disposed)
        dispose();
}

void LiveViewer::watch(const QString &liveId, bool ghost, bool preview, LiveDone done)
{
    LiveAudio::load();
    if (!rendererReady) {
        m_renderer->initialize();
        rendererReady = true;
    }
    // Also drops the local stream with its gathered tracks, so the new connection does not add to
    // the old one's.
    closePeer();
    m_liveId = liveId;
    const bool guest = !m_guestId.isEmpty();
    QJsonObject body;
    // When both flags are set, ghost wins and preview is not sent; a plain or guest watch posts an
    // empty body.
    if (!guest && ghost)
        body.insert(QStringLiteral("ghost"), true);
    else if (!guest && preview)
        body.insert(QStringLiteral("preview"), true);
    const QString path = guest ? Api::path(QStringLiteral("/live/{}/guests/{}/watch"), {liveId, m_guestId})
                               : Api::path(QStringLiteral("/live/{}/watch"), {liveId});
    QPointer<LiveViewer> self(this);
    Api::post(path, body)->then(this, [self, liveId, guest, ghost, preview, done](const ApiResult &reply) {
        if (!reply.ok())
            return done(reply);
        const QJsonObject r = reply.value().toObject();
        // The service must confirm the invisible watch. Any other value, or none, ends here before
        // a connection exists, so the viewer does not join visibly by mistake.
        if (!guest && ghost && r.value(QStringLiteral("ghost")) != QJsonValue(true)) {
            return done(ApiResult::failure(
                ApiException(t(QStringLiteral("Não deu para entrar invisível nesta live.")), QStringLiteral("#MSG"), 400)));
        }
        if (!guest && (ghost || preview)) {
            const QJsonValue token = r.value(QStringLiteral("preview"));
            // Text is kept for the answer and for enter(). Null or a missing token is accepted as
            // none, and enter() then answers false; a number or an object fails the watch.
            if (!token.isString() && !token.isNull() && !token.isUndefined())
                return done(LiveMedia::mediaFailure(QStringLiteral("TypeError: the preview token is not text")));
            self->m_previewToken = token.isString() ? std::optional<QString>(token.toString()) : std::nullopt;
        } else {
            self->m_previewToken.reset();
        }
        // Set before the connection is built, so dispose() posts the leave even when the
        // negotiation fails later.
        if (!guest && !ghost && !preview)
            self->m_counted = true;

        QString why;
        const auto config = LiveMedia::rtcConfig(r.value(QStringLiteral("iceServers")), &why);
        if (!config)
            return done(LiveMedia::mediaFailure(why));
        media::MediaError err;
        media::PeerConnection *pc = LiveMedia::engine()->createPeerConnection(*config, &err, self);
        if (!pc)
            return done(LiveMedia::mediaFailure(err));
        self->m_peer = pc;
        // Connected before the offer is applied, because applying it can already announce tracks.
        connect(pc, &media::PeerConnection::trackAdded, self, &LiveViewer::onTrack);
        // A "disconnected" connection can still return to "connected", which clears the stall;
        // "failed" reports the stall first and then calls onFailed.
        connect(pc, &media::PeerConnection::connectionStateChanged, self, [self](const QString &state) {
            if (!self)
                return;
            if (state == QLatin1String("connected")) {
                if (self->onStall)
                    self->onStall(false);
            } else if (state == QLatin1String("disconnected")) {
                if (self->onStall)
                    self->onStall(true);
            } else if (state == QLatin1String("failed")) {
                if (self->onStall)
                    self->onStall(true);
                if (self->onFailed)
                    self->onFailed();
            }
        });
        const QJsonValue offerValue = r.value(QStringLiteral("offer"));
        // An offer that is not text is converted, so the number 5 becomes "5"; a missing one
        // becomes an empty string.
        const QString offer = offerValue.isString() ? offerValue.toString() : offerValue.toVariant().toString();
        const QJsonValue token = r.value(QStringLiteral("token"));
        QPointer<media::PeerConnection> peer(pc);
        auto closed = [] { return LiveMedia::mediaFailure(QStringLiteral("InvalidStateError: the connection was closed")); };
        pc->setRemoteDescription(QStringLiteral("offer"), offer, [self, peer, liveId, guest, token, done, closed](const media::MediaError &e) {
            // closePeer() changes m_peer, so a late callback of a closed connection stops here
            // instead of posting its answer. done still runs, with an error. The next two steps
            // repeat this check.
            if (!self || !peer || self->m_peer != peer)
                return done(closed());
            if (!e.isNull())
                return done(LiveMedia::mediaFailure(e));
            peer->createAnswer([self, peer, liveId, guest, token, done, closed](const QString &answer, const media::MediaError &e) {
                if (!self || !peer || self->m_peer != peer)
                    return done(closed());
                if (!e.isNull())
                    return done(LiveMedia::mediaFailure(e));
                peer->setLocalDescription(QStringLiteral("answer"), answer, [self, peer, liveId, guest, token, done, closed](const media::MediaError &e) {
                    if (!self || !peer || self->m_peer != peer)
                        return done(closed());
                    if (!e.isNull())
                        return done(LiveMedia::mediaFailure(e));
                    // Read back from the connection, which holds its answer only once
                    // setLocalDescription has succeeded.
                    QJsonObject body{{QStringLiteral("sdp"), peer->localDescription()}};
                    QString path;
                    if (guest) {
                        // Goes back as it came; inserting an undefined value leaves the key out.
                        body.insert(QStringLiteral("token"), token);
                        path = Api::path(QStringLiteral("/live/{}/guests/{}/answer"), {liveId, self->m_guestId});
                    } else {
                        if (self->m_previewToken)
                            body.insert(QStringLiteral("preview"), *self->m_previewToken);
                        path = Api::path(QStringLiteral("/live/{}/answer"), {liveId});
                    }
                    Api::post(path, body)->then(self, [done](const ApiResult &posted) {
                        done(posted.ok() ? ApiResult::success(QJsonValue()) : posted);
                    });
                });
            });
        });
    });
}

// Loose tracks are gathered in one local stream, so audio and video that arrive separately end up
// in the same source.
void LiveViewer::onTrack(media::MediaTrack *track, const QList<media::MediaStream *> &streams)
{
    if (!streams.isEmpty()) {
        m_renderer->setSource(streams.first());
    } else {
        if (!m_localStream)
            m_localStream = new media::MediaStream(QStringLiteral("tamvo-live"), this);
        m_localStream->addTrack(track);
        m_renderer->setSource(m_localStream);
    }
    if (track->kind() == QLatin1String("video")) {
        // A track that arrives after showVideo(false) starts disabled.
        track->setEnabled(m_videoShown);
        if (onVideo)
            onVideo();
    } else if (track->kind() == QLatin1String("audio")) {
        LiveAudio::addVoice(this);
        LiveAudio::route();
    }
}

// Without a live id, a preview token or a connection it answers false and sends nothing. An API
// error keeps the token, so the call can be repeated; success uses it up, and a second call then
// answers false.
void LiveViewer::enter(LiveDone done)
{
    if (m_liveId.isEmpty() || !m_previewToken || !m_peer)
        return done(ApiResult::success(false));
    const QString token = *m_previewToken;
    QPointer<LiveViewer> self(this);
    Api::post(Api::path(QStringLiteral("/live/{}/enter"), {m_liveId}), {{QStringLiteral("preview"), token}})
        ->then(this, [self, done](const ApiResult &reply) {
            if (!reply.ok())
                return done(reply);
            self->m_previewToken.reset();
            self->m_counted = true;
            done(ApiResult::success(true));
        });
}

// Only switches the tracks on or off and leaves the connection open; the choice is kept for tracks
// that arrive later.
void LiveViewer::showVideo(bool on)
{
    if (on == m_videoShown)
        return;
    m_videoShown = on;
    if (media::MediaStream *s = m_renderer->source())
        for (media::MediaTrack *t : s->videoTracks())
            t->setEnabled(on);
}

void LiveViewer::audioLevel(std::function<void(std::optional<double>)> done)
{
    LiveMedia::liveAudioLevel(m_peer, false, this, std::move(done));
}

void LiveViewer::closePeer()
{
    media::PeerConnection *pc = m_peer;
    m_peer = nullptr;
    LiveAudio::removeVoice(this);
    if (pc) {
        // Cut before close(), so a deliberate close does not reach onStall or onFailed.
        disconnect(pc, nullptr, this, nullptr);
        // A stream parented to the connection is deleted with it, so the renderer has to let go of
        // it first.
        if (m_renderer->source() && m_renderer->source()->parent() == pc)
            m_renderer->setSource(nullptr);
        pc->close();
        // Deferred, because an onFailed handler may call watch() while the connection is still
        // emitting its signal.
        pc->deleteLater();
    }
    if (m_localStream) {
        if (m_renderer->source() == m_localStream)
            m_renderer->setSource(nullptr);
        m_localStream->deleteLater();
        m_localStream = nullptr;
    }
}

// Runs its body once. The leave is posted only for a counted watch, so a preview or ghost watch
// that never entered ends silently.
void LiveViewer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    closePeer();
    if (!m_liveId.isEmpty() && m_counted)
        Api::post(Api::path(QStringLiteral("/live/{}/leave"), {m_liveId}), {}); // result ignored
    m_renderer->setSource(nullptr);
    if (rendererReady)
        m_renderer->dispose();
}

} // namespace tamvo::app

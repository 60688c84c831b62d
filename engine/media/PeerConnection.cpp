// libnice pulls in GIO, whose headers use the word "signals": they must come
// before any Qt header.
#include <nice/agent.h>
#include <nice/interfaces.h>

#include "PeerInternal.h"
#include "../platform/HandOff.h"

#include "GstUtil.h"
#include "AudioOutput.h"
#include "EncoderSettings.h"
#include "MediaStream.h"
#include "MediaTrack.h"
#include "RtpSender.h"
#include "SendChain.h"
#include "TrackShared.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <mutex>

namespace tamvo::media {

// The target is the application object, not a connection, so fn can still run after the connection
// that queued it is gone. Callbacks that touch connection state therefore capture a weak pointer
// or QPointer and test it first.
void peerdetail::post(std::function<void()> fn)
{
    postTo(QCoreApplication::instance(), std::move(fn));
}

using peerdetail::post;
using peerdetail::reportOf;

namespace {

// Buffer probe on the encoder's source pad. It runs on the streaming thread, hence the atomic add,
// and lets the buffer pass. It holds a plain pointer to the SendChain, so the chain must outlive
// the pad; the shared pointer kept in the peer's chain list serves that.
GstPadProbeReturn countEncoded(GstPad *, GstPadProbeInfo *, gpointer data)
{
    static_cast<SendChain *>(data)->encoded.fetch_add(1);
    return GST_PAD_PROBE_OK;
}

// Upper limit on how long setLocalDescription waits for gathering once the description itself has
// been applied.
constexpr int kGatherTimeoutMs = 5000;

// A received track.
class RemoteTrack : public MediaTrack {
public:
    // Passing false for local makes addTransceiver refuse the track, so received media can't be
    // sent on directly.
    RemoteTrack(std::shared_ptr<TrackShared> shared, QObject *parent)
        : MediaTrack(std::move(shared), false, QStringLiteral("remote"), parent)
    {
    }
    // Opens the protected markEnded to the connection, which ends its received tracks when it
    // closes.
    void end() { markEnded(); }
};

MediaError closedError()
{
    return {QStringLiteral("InvalidStateError"), QStringLiteral("the connection is closed")};
}
} // namespace


namespace {


// Returns an empty string for a missing description, which callers take to mean that there is
// none. The description stays the caller's to free; only the text GStreamer allocates is freed
// here.
QString sdpText(GstWebRTCSessionDescription *desc)
{
    if (!desc || !desc->sdp)
        return {};
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// An empty result means success, so every failure has to yield some text.
QString replyError(const GstStructure *reply)
{
    // Setting a description answers with no reply at all on success.
    if (!reply)
        return {};
    if (gst_structure_has_field(reply, "error")) {
        GError *err = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &err, nullptr);
        const QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("failed");
        if (err)
            g_error_free(err);
        // An error with an empty message would read as success, so it is replaced by a fixed word.
        return text.isEmpty() ? QStringLiteral("failed") : text;
    }
    return {};
}

// Carries a std::function through the C callback's untyped pointer. The promise owns it and
// deletes it through deletePromiseData.
struct PromiseData {
    std::function<void(GstPromise *)> fn;
};

void onPromise(GstPromise *promise, gpointer data)
{
    static_cast<PromiseData *>(data)->fn(promise);
}

void deletePromiseData(gpointer data)
{
    delete static_cast<PromiseData *>(data);
}

// Wraps fn as a promise's change callback. webrtcbin answers on its own thread, so the callbacks
// given here only read the reply and then hand the result over with post. The reply belongs to the
// promise, so what is needed from it must be copied out before fn returns.
GstPromise *promise(std::function<void(GstPromise *)> fn)
{
    return gst_promise_new_with_change_func(onPromise, new PromiseData{std::move(fn)}, deletePromiseData);
}

QString stateName(GstWebRTCPeerConnectionState s)
{
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return QStringLiteral("closed");
    }
    return QStringLiteral("new");
}

// True as soon as one URL of any server names this machine. The host is the second colon-separated
// part: "stun:localhost:3478" gives "localhost". As in configureIce, "urls" may be a single string
// or a list.
bool isLoopback(const QVariantList &iceServers)
{
    for (const QVariant &s : iceServers) {
        const QVariant urls = s.toMap().value(QStringLiteral("urls"));
        const QStringList list = urls.typeId() == QMetaType::QString ? QStringList{urls.toString()} : urls.toStringList();
        for (const QString &u : list) {
            const QString host = u.section(':', 1, 1);
            if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
                return true;
        }
    }
    return false;
}

// Runs fn on webrtcbin's libnice agent, when it has one.
void withNiceAgent(GstElement *webrtc, const std::function<void(NiceAgent *)> &fn)
{
    // Both property reads hand back a new reference, so each object is released after use. The
    // agent is borrowed for the duration of fn only; fn must take its own reference to keep it.
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    // Reading a property the class lacks makes GLib log a warning, so its presence is checked
    // first. Without it fn is simply not called and libnice keeps its defaults.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            fn(agent);
            g_object_unref(agent);
        }
    }
    g_object_unref(ice);
}

// libnice leaves the loopback interface out. ICE servers on loopback mean a
// media server on this machine: gather on loopback only, where those servers
// answer (a STUN request from another interface would only time out).
void useLoopback(NiceAgent *agent)
{
    // An address added by hand replaces libnice's own search for interfaces, which is what limits
    // gathering to loopback. It has to be added before gathering starts.
    NiceAddress addr;
    nice_address_init(&addr);
    if (nice_address_set_from_string(&addr, "127.0.0.1"))
        nice_agent_add_local_address(agent, &addr);
}

// By default libnice keeps a connection alive with indications that nobody
// answers, so a peer that went away (a media server that dropped or lost the
// connection) left the connection "connected" for good and the owner never
// heard of it. Keepalives that must be answered fail the connection instead,
// as consent checks do in browsers; media from the peer counts as an answer.
void checkPeerAlive(NiceAgent *agent)
{
    g_object_set(agent, "keepalive-conncheck", TRUE, nullptr);
}

// Hands the configured servers to webrtcbin. Its stun-server property holds a single value, so the
// first STUN URL wins and later ones are ignored, while each TURN URL is added through a signal.
// URLs with other schemes are skipped.
void configureIce(GstElement *webrtc, const QVariantList &iceServers)
{
    bool stunSet = false;
    for (const QVariant &server : iceServers) {
        const QVariantMap m = server.toMap();
        const QVariant urls = m.value(QStringLiteral("urls"));
        const QStringList list = urls.typeId() == QMetaType::QString ? QStringList{urls.toString()} : urls.toStringList();
        for (const QString &u : list) {
            const QString scheme = u.section(':', 0, 0).toLower();
            const QString rest = u.section(':', 1).section('?', 0, 0);
            if (scheme == QLatin1String("stun") && !stunSet) {
                g_object_set(webrtc, "stun-server", ("stun://" + rest).toUtf8().constData(), nullptr);
                stunSet = true;
            } else if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
                // Building the URL from its parts lets QUrl escape delimiters, so a colon inside a
                // user name isn't read as the start of the password.
                QUrl url;
                url.setScheme(scheme);
                url.setUserName(m.value(QStringLiteral("username")).toString());
                url.setPassword(m.value(QStringLiteral("credential")).toString());
                url.setHost(rest.section(':', 0, 0));
                url.setPort(rest.section(':', 1, 1).toInt());
                gboolean ok = FALSE;
                g_signal_emit_by_name(webrtc, "add-turn-server", url.toString().toUtf8().constData(), &ok);
            }
        }
    }
}

// The stream id the remote description gives the section `mid`.
QString msidOf(const QString &sdp, const QString &mid)
{
    // Splitting at the media lines leaves the session part first and then one entry per section,
    // so an msid is only taken from the section that carries the wanted mid.
    const QStringList sections = sdp.split(QStringLiteral("\nm="));
    for (const QString &sec : sections) {
        // The line end is part of the match, as otherwise mid "1" would also match "a=mid:10".
        if (!sec.contains(QStringLiteral("a=mid:") + mid + QLatin1Char('\r'))
            && !sec.contains(QStringLiteral("a=mid:") + mid + QLatin1Char('\n')))
            continue;
        // Captures the first word only: "a=msid:cam1 track7" gives "cam1". A "-" there means the
        // track belongs to no stream and counts as not found.
        static const QRegularExpression re(QStringLiteral("a=msid:(\\S+)"));
        const auto m = re.match(sec);
        if (m.hasMatch() && m.captured(1) != QLatin1String("-"))
            return m.captured(1);
    }
    return {};
}

// Collects candidates from webrtcbin's thread, under the lock because localDescription reads the
// list from another one. The media line index is stored with each, as withCandidates uses it to
// find the section. Repeats are kept here and dropped there.
void onCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    if (auto peer = static_cast<std::weak_ptr<PeerState> *>(data)->lock()) {
        std::lock_guard lock(peer->mutex);
        peer->candidates.append({int(mline), QString::fromUtf8(candidate)});
    }
}

// Acts only when gathering is complete. The flag is set under the lock before the callback is
// queued. setLocalDescription tests the flag and stores its callback under that same lock, so it
// either sees the flag or has its callback in place before the queued call looks for it.
void onGatheringState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCICEGatheringState state;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
        return;
    std::weak_ptr<PeerState> weak = *static_cast<std::weak_ptr<PeerState> *>(data);
    if (auto peer = weak.lock()) {
        std::lock_guard lock(peer->mutex);
        peer->gathered = true;
    }
    post([weak] {
        auto peer = weak.lock();
        if (!peer)
            return;
        // The callback is moved out under the lock but called after it is released, because it
        // ends in the caller's code, which may well call localDescription and take the same mutex.
        // Clearing the member keeps it from being called again.
        std::function<void()> fn;
        {
            std::lock_guard lock(peer->mutex);
            fn = std::move(peer->onGathered);
            peer->onGathered = nullptr;
        }
        if (fn)
            fn();
    });
}

// The state is read at once, on the notifying thread, and sent along by value. Reading it later in
// the queued call could miss a short-lived state or report a newer one twice.
void onConnectionState(GObject *webrtc, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    std::weak_ptr<PeerState> weak = *static_cast<std::weak_ptr<PeerState> *>(data);
    const QString name = stateName(state);
    post([weak, name] {
        auto peer = weak.lock();
        if (peer && peer->owner)
            PeerAccess::state(peer->owner, name);
    });
}

void deleteWeakPeer(gpointer data, GClosure *)
{
    delete static_cast<std::weak_ptr<PeerState> *>(data);
}

// Each handler gets its own heap-allocated weak pointer, deleted with the signal closure. A strong
// one would form a cycle: the peer state holds webrtcbin, whose closures would then hold the peer
// state.
void connectPeer(GstElement *webrtc, const char *signal, GCallback cb, const std::shared_ptr<PeerState> &peer)
{
    g_signal_connect_data(webrtc, signal, cb, new std::weak_ptr<PeerState>(peer), deleteWeakPeer, GConnectFlags(0));
}

// Puts the gathered candidates into their sections of the description.
QString withCandidates(const QString &sdp, const QList<QPair<int, QString>> &candidates)
{
    // Keeps the line ending the description came with. Trailing blank lines are removed below so
    // that the last section's candidates follow its attributes directly; one line end is put back
    // on return.
    const QString eol = sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(eol);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList out;
    // Index of the current media section; -1 stands for the session part, for which flush does
    // nothing. With two sections, the first "m=" line flushes -1, the second flushes 0, and the
    // call after the loop flushes 1.
    int section = -1;
    auto flush = [&](int index) {
        if (index < 0)
            return;
        QStringList seen;
        // Adds this section's candidates, leaving out repeats and lines the description already
        // holds. With candidates (0, A), (0, A), (1, B), section 0 gets A once and section 1 gets
        // B. A section without candidates still gets its end marker.
        for (const auto &c : candidates) {
            if (c.first != index || seen.contains(c.second))
                continue;
            seen.append(c.second);
            const QString line = c.second.startsWith(QLatin1String("a=")) ? c.second : QStringLiteral("a=") + c.second;
            if (!lines.contains(line))
                out.append(line);
        }
        out.append(QStringLiteral("a=end-of-candidates"));
    };
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("m="))) {
            flush(section);
            ++section;
        }
        // An existing marker is dropped because flush writes one itself, after the candidates it
        // adds; the old one would stand before them.
        if (line == QLatin1String("a=end-of-candidates"))
            continue;
        out.append(line);
    }
    flush(section);
    return out.join(eol) + eol;
}

} // namespace


// ---- the connection ------------------------------------------------------

PeerConnection::PeerConnection(const QVariantMap &configuration, QObject *parent)
    : QObject(parent), m_peer(std::make_shared<PeerState>())
{
    m_peer->owner = this;
    // On this failure no pipeline is created, and a null pipeline is how the other methods
    // recognise a closed connection. They then answer with an error instead of touching webrtcbin.
    if (!gst::ensureInit() || !gst::hasFactory("webrtcbin")) {
        m_error = {QStringLiteral("NotSupportedError"), QStringLiteral("webrtcbin is not available")};
        return;
    }
    const QVariant servers = configuration.value(QStringLiteral("iceServers"));
    const QVariantList iceServers = servers.toList();
    m_peer->pipeline = gst_pipeline_new(nullptr);
    m_peer->webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    gst_bin_add(GST_BIN(m_peer->pipeline), m_peer->webrtc);
    const QString bundle = configuration.value(QStringLiteral("bundlePolicy")).toString();
    // A missing or unknown policy falls back to max-bundle, which puts all media on one transport.
    g_object_set(m_peer->webrtc, "bundle-policy",
                 bundle == QLatin1String("max-compat") ? GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT
                 : bundle == QLatin1String("balanced") ? GST_WEBRTC_BUNDLE_POLICY_BALANCED
                                                       : GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE,
                 nullptr);
    configureIce(m_peer->webrtc, iceServers);
    const bool loopback = isLoopback(iceServers);
    withNiceAgent(m_peer->webrtc, [loopback](NiceAgent *agent) {
        checkPeerAlive(agent);
        if (loopback)
            useLoopback(agent);
    });

    // The handlers are connected before the pipeline starts, so no early pad, candidate or state
    // change is missed.
    connectPeer(m_peer->webrtc, "pad-added", G_CALLBACK(peerdetail::onWebrtcPad), m_peer);
    connectPeer(m_peer->webrtc, "on-ice-candidate", G_CALLBACK(onCandidate), m_peer);
    connectPeer(m_peer->webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), m_peer);
    connectPeer(m_peer->webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), m_peer);
    gst::watchBus(m_peer->pipeline, {});
    if (gst_element_set_state(m_peer->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_error = {QStringLiteral("OperationError"), QStringLiteral("the connection could not start")};
        close();
    }
}

PeerConnection::~PeerConnection()
{
    close();
}

// Can be called repeatedly: the null pipeline marks the work as done, so the destructor's call
// after an explicit close returns at once. The order is senders first, then the pipeline, then the
// received tracks, and last a caller still waiting for gathering.
void PeerConnection::close()
{
    if (!m_peer->pipeline)
        return;
    std::vector<std::shared_ptr<SendChain>> chains;
    std::function<void()> pending;
    {
        // Only the copying is done under the lock. Closing chains, removing taps and running the
        // waiting callback call into other code and happen after it is released.
        std::lock_guard lock(m_peer->mutex);
        m_peer->closed = true;
        chains = m_peer->chains;
        pending = std::move(m_peer->onGathered);
        m_peer->onGathered = nullptr;
    }
    for (size_t i = 0; i < chains.size(); ++i) {
        chains[i]->close();
        // The two lists run in parallel: sentTracks[i] is the source feeding chains[i], held
        // weakly because the track may be gone by now. Removing the tap stops the source from
        // feeding a closed chain.
        if (i < m_peer->sentTracks.size())
            if (auto t = m_peer->sentTracks[i].lock())
                t->removeTap(chains[i]);
    }
    // The member is cleared before the release, so anything that runs during teardown already
    // finds the connection closed.
    GstElement *pipeline = m_peer->pipeline;
    m_peer->pipeline = nullptr;
    gst::release(pipeline);
    m_peer->webrtc = nullptr;
    // The cast holds because onRemotePad is the only place that fills this list, and it adds
    // RemoteTrack objects. Entries whose track was deleted are null and skipped.
    for (auto &t : m_remoteTracks)
        if (t)
            static_cast<RemoteTrack *>(t.data())->end();
    // Set directly, without connectionStateChanged: the signal reports changes coming from
    // webrtcbin, not the owner's own close.
    if (m_state != QLatin1String("closed"))
        m_state = QStringLiteral("closed");
    if (pending)
        pending();
}

// Receives the states queued by onConnectionState. One that arrives after close is dropped, so
// "closed" stays final, and a repeated state emits nothing.
void PeerConnection::setState(const QString &state)
{
    if (!m_peer->pipeline || state == m_state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

// Builds an encoding bin for the track, links it to a new webrtcbin sink pad and registers the
// chain with the track. A failure returns null and fills error when one was given. The returned
// sender is owned by the connection.
RtpSender *PeerConnection::addTransceiver(MediaTrack *track, MediaStream *stream, const RtpEncoding *encoding,
                                          MediaError *error)
{
    auto fail = [error](const QString &name, const QString &text) -> RtpSender * {
        if (error)
            *error = {name, text};
        return nullptr;
    };
    if (!m_peer->pipeline)
        return fail(QStringLiteral("InvalidStateError"), QStringLiteral("the connection is closed"));
    if (!track || !track->isLocal())
        return fail(QStringLiteral("TypeError"), QStringLiteral("only local tracks can be sent"));
    Q_UNUSED(stream);
    const bool video = track->kind() == QLatin1String("video");
    // The SSRC goes into the offer (a=ssrc), so a bundled receiver can tell
    // the streams apart without header extensions.
    const quint32 ssrc = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
    // The SSRC stands both in these caps and on the payloader below, and the two must agree, or
    // the offer would announce a stream other than the one sent. The range starts at 1, so it is
    // never 0.
    const QString rtpCaps = (video ? QStringLiteral("application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000")
                                   : QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2"))
                            + QStringLiteral(",ssrc=(uint)%1").arg(ssrc);
    QString desc;
    if (video) {
        // The source queues at most 3 frames and drops the oldest when the encoder falls behind,
        // which bounds the delay instead of blocking the capture. Zero for max-bytes turns the
        // byte limit off, so only the frame count matters.
        desc = QStringLiteral(
            "appsrc name=video-send is-live=true format=time do-timestamp=true max-bytes=0 max-buffers=3 leaky-type=downstream ! "
            "videoscale ! capsfilter name=scale ! videoconvert ! video/x-raw,format=I420 ! %3 name=enc ! "
            "rtpvp8pay name=pay picture-id-mode=15-bit mtu=1200 ssrc=%1 ! "
            "capsfilter caps=\"%2\"");
    } else {
        // Same dropping behaviour as for video, with room for 25 buffers.
        desc = QStringLiteral(
            "appsrc name=audio-send is-live=true format=time do-timestamp=true max-bytes=0 max-buffers=25 leaky-type=downstream ! "
            "audioconvert ! audioresample ! %3 name=enc ! "
            "rtpopuspay name=pay ssrc=%1 ! capsfilter caps=\"%2\"");
    }
    // Placeholders are filled by number, not by position: the first call replaces %1 with the
    // SSRC, the second fills %2 and %3 together, so text inserted for one is not searched for the
    // other.
    desc = desc.arg(ssrc).arg(rtpCaps, encoderElement(video));
    GError *err = nullptr;
    // TRUE gives the bin a ghost pad for the unlinked end of the chain; that is the "src" pad
    // linked to webrtcbin further down.
    GstElement *bin = gst_parse_bin_from_description(desc.toUtf8().constData(), TRUE, &err);
    if (err) {
        const QString why = QString::fromUtf8(err->message);
        g_error_free(err);
        return fail(QStringLiteral("OperationError"), why);
    }
    auto chain = std::make_shared<SendChain>();
    chain->video = video;
    // The encoder runs on the source's streaming thread, which takes its
    // name ("video-send:src"), so a profile tells the senders apart.
    chain->appsrc = gst::byName(bin, video ? "video-send" : "audio-send");
    chain->scaler = video ? gst::byName(bin, "scale") : nullptr;
    chain->encoder = gst::byName(bin, "enc");
    chain->payloader = gst::byName(bin, "pay");
    GstPad *encPad = gst_element_get_static_pad(chain->encoder, "src");
    gst_pad_add_probe(encPad, GST_PAD_PROBE_TYPE_BUFFER, countEncoded, chain.get(), nullptr);
    gst_object_unref(encPad);

    gst_bin_add(GST_BIN(m_peer->pipeline), bin);
    GstPad *src = gst_element_get_static_pad(bin, "src");
    GstPad *sink = gst_element_request_pad_simple(m_peer->webrtc, "sink_%u");
    const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    gst_object_unref(src);
    if (!linked) {
        if (sink)
            gst_object_unref(sink);
        gst_bin_remove(GST_BIN(m_peer->pipeline), bin);
        return fail(QStringLiteral("OperationError"), QStringLiteral("the sender could not be linked"));
    }
    GstWebRTCRTPTransceiver *trans = nullptr;
    // webrtcbin creates the transceiver along with the requested pad. Direction and codec are set
    // now, before an offer is made, because the offer is generated from them.
    g_object_get(sink, "transceiver", &trans, nullptr);
    if (trans) {
        GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
        g_object_set(trans, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences", caps,
                     nullptr);
        gst_caps_unref(caps);
        gst_object_unref(trans);
    }
    gst_object_unref(sink);
    // A bin added to a running pipeline doesn't start by itself. It is started only after linking,
    // as data pushed into an unlinked pad would stop the source with an error.
    gst_element_sync_state_with_parent(bin);

    RtpParameters params;
    params.encodings.append(encoding ? *encoding : RtpEncoding{});
    chain->apply(params);
    {
        // Both lists grow together under one lock, which keeps the index pairing that close relies
        // on.
        std::lock_guard lock(m_peer->mutex);
        m_peer->chains.push_back(chain);
        m_peer->sentTracks.push_back(track->shared());
    }
    // Media can reach the chain from here on, so this comes after the elements are linked and
    // started and the encoding parameters applied.
    track->shared()->addTap(chain);
    auto *sender = new RtpSender(track, chain, this);
    m_senders.append(sender);
    return sender;
}

namespace {
// The objects of `list` that still exist.
template <typename T>
QList<T *> living(const QList<QPointer<T>> &list)
{
    // The stored pointers turn null when their object is deleted. Such entries stay in the stored
    // list and are only left out of the result.
    QList<T *> out;
    for (const auto &o : list)
        if (o)
            out.append(o);
    return out;
}
} // namespace

QList<RtpSender *> PeerConnection::senders() const
{
    return living(m_senders);
}

QList<MediaTrack *> PeerConnection::remoteTracks() const
{
    return living(m_remoteTracks);
}

namespace {
// `type` is "offer" or "answer": the reply field, the signal suffix and the error wording.
void createDescription(const std::shared_ptr<PeerState> &peer, const QString &type,
                       PeerConnection::DescriptionCallback done)
{
    // Even this early failure is queued, so done never runs inside the call that passed it.
    if (!peer->pipeline)
        return post([done] { done({}, closedError()); });
    std::weak_ptr<PeerState> weak = peer;
    const QByteArray field = type.toLatin1();
    // The type names both the signal and the reply field: "offer" emits "create-offer" and reads
    // "offer". A reply without an error but also without a usable description is reported as "no
    // offer".
    GstPromise *p = promise([weak, done, field](GstPromise *pr) {
        const GstStructure *reply = gst_promise_get_reply(pr);
        QString err = replyError(reply);
        QString sdp;
        if (err.isEmpty()) {
            GstWebRTCSessionDescription *desc = nullptr;
            gst_structure_get(reply, field.constData(), GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
            sdp = sdpText(desc);
            if (desc)
                gst_webrtc_session_description_free(desc);
            if (sdp.isEmpty())
                err = QStringLiteral("no ") + QString::fromLatin1(field);
        }
        post([weak, done, sdp, err] {
            // The peer state may have been destroyed while the promise was pending; the caller
            // still gets its one answer, as an error.
            if (!weak.lock())
                return done({}, closedError());
            done(sdp, err.isEmpty() ? MediaError{} : MediaError{QStringLiteral("OperationError"), err});
        });
    });
    g_signal_emit_by_name(peer->webrtc, ("create-" + field).constData(), nullptr, p);
}
} // namespace

void PeerConnection::createOffer(DescriptionCallback done)
{
    createDescription(m_peer, QStringLiteral("offer"), std::move(done));
}

void PeerConnection::createAnswer(DescriptionCallback done)
{
    createDescription(m_peer, QStringLiteral("answer"), std::move(done));
}

namespace {
// Returns a description the caller must free, or null with error filled. Only "offer" and "answer"
// are accepted; "pranswer" and "rollback" end as a TypeError, since 0 is no valid SDP type.
GstWebRTCSessionDescription *parseDescription(const QString &type, const QString &sdp, MediaError *error)
{
    const GstWebRTCSDPType t = type == QLatin1String("offer")    ? GST_WEBRTC_SDP_TYPE_OFFER
                               : type == QLatin1String("answer") ? GST_WEBRTC_SDP_TYPE_ANSWER
                                                                 : GstWebRTCSDPType(0);
    if (t == 0) {
        *error = {QStringLiteral("TypeError"), QStringLiteral("unknown description type")};
        return nullptr;
    }
    const QByteArray text = sdp.toUtf8();
    GstSDPMessage *msg = nullptr;
    gst_sdp_message_new(&msg);
    // The parser is lenient with text that isn't SDP, so the leading "v=" and at least one media
    // section are required as well.
    if (!text.startsWith("v=") || gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(text.constData()),
                                                             guint(text.size()), msg) != GST_SDP_OK
        || gst_sdp_message_medias_len(msg) == 0) {
        gst_sdp_message_free(msg);
        *error = {QStringLiteral("OperationError"), QStringLiteral("the description is not valid SDP")};
        return nullptr;
    }
    // The new description takes over msg, which is why msg is freed on the error path only.
    return gst_webrtc_session_description_new(t, msg);
}
} // namespace

// Answers through done once the description is applied and gathering has finished or timed out.
// Applying it is what starts gathering; the candidates are then found in localDescription, not
// passed to done.
void PeerConnection::setLocalDescription(const QString &type, const QString &sdp, DoneCallback done)
{
    if (!m_peer->pipeline)
        return post([done] { done(closedError()); });
    MediaError error;
    GstWebRTCSessionDescription *desc = parseDescription(type, sdp, &error);
    if (!desc)
        return post([done, error] { done(error); });
    std::weak_ptr<PeerState> weak = m_peer;
    QPointer<PeerConnection> self(this);
    GstPromise *p = promise([weak, done, self](GstPromise *pr) {
        const QString err = replyError(gst_promise_get_reply(pr));
        post([weak, done, err, self] {
            auto peer = weak.lock();
            if (!peer || !self || !self->m_peer->pipeline)
                return done(closedError());
            if (!err.isEmpty())
                return done({QStringLiteral("OperationError"), err});
            // Without trickled ICE the description is only useful once the
            // candidates are in; wait for gathering, but not forever.
            bool now = false;
            {
                std::lock_guard lock(peer->mutex);
                now = peer->gathered;
                if (!now) {
                    // The gathering callback and the timer share this flag, so done is called
                    // once. If gathering completes after 800 ms, that call answers and the timer's
                    // call at 5000 ms finds the flag set and does nothing.
                    auto once = std::make_shared<bool>(false);
                    auto finish = [done, once] {
                        if (!*once) {
                            *once = true;
                            done({});
                        }
                    };
                    peer->onGathered = finish;
                    QTimer::singleShot(kGatherTimeoutMs, self, [weak, finish] {
                        if (auto p = weak.lock()) {
                            std::lock_guard lock(p->mutex);
                            p->onGathered = nullptr;
                        }
                        finish();
                    });
                }
            }
            // Called outside the locked block, since done may call localDescription, which takes
            // the same mutex.
            if (now)
                done({});
        });
    });
    g_signal_emit_by_name(m_peer->webrtc, "set-local-description", desc, p);
    gst_webrtc_session_description_free(desc);
}

void PeerConnection::setRemoteDescription(const QString &type, const QString &sdp, DoneCallback done)
{
    if (!m_peer->pipeline)
        return post([done] { done(closedError()); });
    MediaError error;
    GstWebRTCSessionDescription *desc = parseDescription(type, sdp, &error);
    if (!desc)
        return post([done, error] { done(error); });
    // Stored before the signal is emitted, because pads that result from this description look up
    // their stream id in this text.
    m_remoteSdp = sdp;
    std::weak_ptr<PeerState> weak = m_peer;
    GstPromise *p = promise([weak, done](GstPromise *pr) {
        const QString err = replyError(gst_promise_get_reply(pr));
        post([weak, done, err] {
            if (!weak.lock())
                return done(closedError());
            done(err.isEmpty() ? MediaError{} : MediaError{QStringLiteral("OperationError"), err});
        });
    });
    g_signal_emit_by_name(m_peer->webrtc, "set-remote-description", desc, p);
    gst_webrtc_session_description_free(desc);
}

// The candidates are copied under the lock and merged into the text on each call, so the result
// grows while gathering runs. It is empty before a local description is set and after close.
QString PeerConnection::localDescription() const
{
    if (!m_peer->webrtc)
        return {};
    GstWebRTCSessionDescription *desc = nullptr;
    g_object_get(m_peer->webrtc, "local-description", &desc, nullptr);
    const QString sdp = sdpText(desc);
    if (desc)
        gst_webrtc_session_description_free(desc);
    QList<QPair<int, QString>> candidates;
    {
        std::lock_guard lock(m_peer->mutex);
        candidates = m_peer->candidates;
    }
    return sdp.isEmpty() ? sdp : withCandidates(sdp, candidates);
}

// Turns a received pad into a track. Tracks whose sections name the same stream id end up in one
// MediaStream, created at the first of them. Without a mid or stream id the track is announced
// with an empty stream list. A pad queued before close and delivered after it is ignored.
void PeerConnection::onRemotePad(const QString &kind, const QString &mid, std::shared_ptr<TrackShared> shared)
{
    if (!m_peer->pipeline)
        return;
    auto *track = new RemoteTrack(std::move(shared), this);
    m_remoteTracks.append(track);
    QList<MediaStream *> streams;
    const QString msid = mid.isEmpty() ? QString() : msidOf(m_remoteSdp, mid);
    if (!msid.isEmpty()) {
        MediaStream *stream = nullptr;
        for (MediaStream *s : m_remoteStreams)
            if (s->id() == msid)
                stream = s;
        if (!stream) {
            stream = new MediaStream(msid, this);
            m_remoteStreams.append(stream);
        }
        stream->addTrack(track);
        streams.append(stream);
    }
    Q_UNUSED(kind);
    emit trackAdded(track, streams);
}

// The null pad in the signal asks for the statistics of the whole connection. Each reply field
// that holds a structure becomes one report and other fields are skipped; without a reply the list
// starts out empty.
void PeerConnection::getStats(StatsCallback done)
{
    if (!m_peer->pipeline)
        return post([done] { done({}, closedError()); });
    std::weak_ptr<PeerState> weak = m_peer;
    QPointer<PeerConnection> self(this);
    GstPromise *p = promise([weak, done, self](GstPromise *pr) {
        const GstStructure *reply = gst_promise_get_reply(pr);
        QList<StatsReport> reports;
        if (reply) {
            const int n = gst_structure_n_fields(reply);
            for (int i = 0; i < n; ++i) {
                const GValue *v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
                if (G_VALUE_TYPE(v) == GST_TYPE_STRUCTURE)
                    reports.append(reportOf(gst_value_get_structure(v)));
            }
        }
        // The reports were converted on webrtcbin's thread, while the reply was valid.
        // completeStats is a member and works on the list in place, hence the check on the
        // connection itself and the mutable lambda.
        post([done, reports, self]() mutable {
            if (!self)
                return done({}, closedError());
            self->completeStats(reports);
            done(reports, {});
        });
    });
    g_signal_emit_by_name(m_peer->webrtc, "get-stats", nullptr, p);
}

} // namespace tamvo::media


// The receiving side of a peer connection: each stream webrtcbin hands out
// is decoded into a track (video frames for display, audio played and
// metered).
#include "PeerInternal.h"

#include "AudioOutput.h"
#include "GstUtil.h"

#include <gst/app/gstappsink.h>

#include <QUuid>

namespace tamvo::media {

using peerdetail::post;

namespace {

// Runs on a streaming thread for each buffer entering the level element, and gives audio the count
// that shown frames give video. The counter is atomic, so no lock is taken; once the track is gone
// the weak reference locks to null and buffers pass uncounted.
GstPadProbeReturn countAudio(GstPad *, GstPadProbeInfo *, gpointer data)
{
    if (auto shared = lockWeakTrack(data))
        shared->frames.fetch_add(1);
    return GST_PAD_PROBE_OK;
}

// Sits on the volume element's sink pad, so the pad's parent is the element to mute. It compares
// with the track's flag on each buffer, so a change of enabled takes effect with the next one. The
// level element comes before the volume, so a disabled track is still metered.
GstPadProbeReturn muteDisabled(GstPad *pad, GstPadProbeInfo *, gpointer data)
{
    auto shared = lockWeakTrack(data);
    if (!shared)
        return GST_PAD_PROBE_OK;
    GstElement *vol = gst_pad_get_parent_element(pad);
    if (vol) {
        gboolean muted = FALSE;
        g_object_get(vol, "mute", &muted, nullptr);
        // Written on a change only, since setting a property on each buffer would also send a
        // notification each time.
        const bool want = !shared->enabled.load();
        if (bool(muted) != want)
            g_object_set(vol, "mute", want, nullptr);
        gst_object_unref(vol);
    }
    return GST_PAD_PROBE_OK;
}

// Belongs to the signal connection made in onWebrtcPad. The peer is held weakly so that a
// decodebin cannot keep the connection's state alive.
struct DecodeCtx {
    std::weak_ptr<PeerState> peer;
    QString kind;
    QString mid;
};

// Builds the branch that follows one decoded pad, puts it beside the decodebin and hands the new
// track's state to the GUI thread.
void onDecodedPad(GstElement *decodebin, GstPad *pad, gpointer data)
{
    auto *ctx = static_cast<DecodeCtx *>(data);
    auto peer = ctx->peer.lock();
    if (!peer)
        return;
    // Current caps are null until the pad has negotiated; the query then tells what it can
    // produce. The media type of the first structure is enough to choose a branch.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    gst_caps_unref(caps);
    const bool video = name.startsWith(QLatin1String("video/"));
    if (!video && !name.startsWith(QLatin1String("audio/")))
        return;

    auto shared = std::make_shared<TrackShared>();
    shared->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    shared->kind = video ? QStringLiteral("video") : QStringLiteral("audio");

    QString desc;
    if (video) {
        // The one-buffer sink drops the older frame when display falls behind, and without sync it
        // shows frames on arrival instead of holding them for the clock.
        desc = QStringLiteral("queue ! videoconvert ! video/x-raw,format=BGRx ! "
                              "appsink name=show sync=false async=false max-buffers=1 drop=true");
    } else {
        // The interval is in nanoseconds: 50000000 is 50 ms, or 20 level messages a second.
        desc = QStringLiteral("queue name=in ! audioconvert ! audioresample ! "
                              "level name=level interval=50000000 post-messages=true ! volume name=vol ! ");
        // The probe follows the volume so that echo cancellation hears what is really played,
        // including the silence of a muted track.
        if (echoProbeWanted())
            desc += QStringLiteral("webrtcechoprobe name=webrtcechoprobe0 ! ");
        desc += QStringLiteral("audioconvert ! audioresample ! identity name=out");
    }
    GError *err = nullptr;
    // The audio branch ends in a sink added below, so only the video branch
    // lets the parser make its ghost pad.
    GstElement *bin = gst_parse_bin_from_description(desc.toUtf8().constData(), video, &err);
    if (err) {
        g_error_free(err);
        return;
    }
    if (!video) {
        if (GstElement *probe = gst::byName(bin, "webrtcechoprobe0"))
            trackEchoProbe(probe);
        // The parser made no ghost pad here, so the queue's input is exposed by hand as "sink",
        // the name the shared linking code below looks up for both kinds.
        GstPad *in = gst_element_get_static_pad(gst::byName(bin, "in"), "sink");
        gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
        gst_object_unref(in);
    }
    GstElement *parent = GST_ELEMENT(gst_element_get_parent(decodebin));
    gst_bin_add(GST_BIN(parent), bin);
    if (video) {
        GstAppSinkCallbacks cb{};
        cb.new_sample = onShowSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(gst::byName(bin, "show")), &cb,
                                   newWeakTrack(shared), deleteWeakTrack);
    } else {
        GstElement *level = gst::byName(bin, "level");
        bindElementToTrack(level, shared);
        GstPad *lp = gst_element_get_static_pad(level, "sink");
        gst_pad_add_probe(lp, GST_PAD_PROBE_TYPE_BUFFER, countAudio, newWeakTrack(shared),
                          deleteWeakTrack);
        gst_object_unref(lp);
        GstPad *vp = gst_element_get_static_pad(gst::byName(bin, "vol"), "sink");
        gst_pad_add_probe(vp, GST_PAD_PROBE_TYPE_BUFFER, muteDisabled, newWeakTrack(shared),
                          deleteWeakTrack);
        gst_object_unref(vp);
        GstElement *sink = playbackSink();
        gst_bin_add(GST_BIN(bin), sink);
        gst_element_link(gst::byName(bin, "out"), sink);
    }
    // The bin joined a pipeline that may already be running. It is started once its callbacks,
    // probes and sink are in place, and before the link lets data in, so the first buffer meets a
    // ready branch.
    gst_element_sync_state_with_parent(bin);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(parent);

    const QString kind = shared->kind;
    const QString mid = ctx->mid;
    std::weak_ptr<PeerState> weak = peer;
    // The callbacks hold weak references, so the captured pointer keeps the track's state alive
    // until the GUI thread takes it. The owner is tested there, because the connection may go
    // while the call is queued.
    post([weak, kind, mid, shared] {
        auto p = weak.lock();
        if (p && p->owner)
            PeerAccess::remotePad(p->owner, kind, mid, shared);
    });
}

void deleteDecodeCtx(gpointer data, GClosure *)
{
    delete static_cast<DecodeCtx *>(data);
}

} // namespace

// webrtcbin made a pad for received RTP: decode it.
void peerdetail::onWebrtcPad(GstElement *webrtc, GstPad *pad, gpointer data)
{
    // Pads made for sending are sink pads and raise the same signal; received media comes out of
    // source pads.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    auto *weak = static_cast<std::weak_ptr<PeerState> *>(data);
    auto peer = weak->lock();
    if (!peer)
        return;
    QString mid;
    GstWebRTCRTPTransceiver *trans = nullptr;
    // Asking GObject for a property the class lacks logs a warning, so it is looked up first.
    // Without a transceiver or a mid, the mid stays empty.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver"))
        g_object_get(pad, "transceiver", &trans, nullptr);
    if (trans) {
        gchar *m = nullptr;
        g_object_get(trans, "mid", &m, nullptr);
        mid = QString::fromUtf8(m);
        g_free(m);
        gst_object_unref(trans);
    }
    GstElement *decodebin = gst_element_factory_make("decodebin", nullptr);
    // Connected before the decodebin is started and linked, since its pads appear once data has
    // shown the stream's type.
    g_signal_connect_data(decodebin, "pad-added", G_CALLBACK(onDecodedPad), new DecodeCtx{*weak, {}, mid},
                          deleteDecodeCtx, GConnectFlags(0));
    GstElement *pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    gst_bin_add(GST_BIN(pipeline), decodebin);
    gst_element_sync_state_with_parent(decodebin);
    GstPad *sink = gst_element_get_static_pad(decodebin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

} // namespace tamvo::media

#pragma once

// The peer connection's state shared with GStreamer's threads, and the
// pieces of it that live in their own files (internal).

#include "PeerConnection.h"
#include "SendChain.h"
#include "TrackShared.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QPointer>
#include <functional>
#include <mutex>

namespace tamvo::media {

struct PeerState {
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    std::mutex mutex;
    QList<QPair<int, QString>> candidates;
    bool gathered = false;
    bool closed = false;
    std::function<void()> onGathered; // GUI thread
    QPointer<PeerConnection> owner;   // dereferenced on the GUI thread only
    std::vector<std::shared_ptr<SendChain>> chains;
    std::vector<std::weak_ptr<TrackShared>> sentTracks;
};

// Lets the streaming-thread callbacks below reach the connection.
struct PeerAccess {
    static void remotePad(PeerConnection *pc, const QString &kind, const QString &mid,
                          std::shared_ptr<TrackShared> shared)
    {
        pc->onRemotePad(kind, mid, std::move(shared));
    }
    static void state(PeerConnection *pc, const QString &name) { pc->setState(name); }
};

namespace peerdetail {
// Runs fn on the GUI thread.
void post(std::function<void()> fn);
// webrtcbin's "pad-added": decodes a received stream (data: a
// std::weak_ptr<PeerState>*).
void onWebrtcPad(GstElement *webrtc, GstPad *pad, gpointer data);
// One of webrtcbin's statistics structures as a report.
StatsReport reportOf(const GstStructure *s);
} // namespace peerdetail

} // namespace tamvo::media

#pragma once

// The encoder branch of one sender inside a peer connection's pipeline:
// appsrc ! (scale) ! encoder ! payloader ! webrtcbin (internal).

#include "MediaTypes.h"
#include "TrackShared.h"

#include <gst/gst.h>

namespace tamvo::media {

struct SendChain : TrackTap {
    bool video = true;
    GstElement *appsrc = nullptr;   // owned by the pipeline
    GstElement *scaler = nullptr;   // capsfilter after videoscale (video)
    GstElement *encoder = nullptr;
    GstElement *payloader = nullptr;
    std::atomic<quint64> encoded{0};

    std::mutex mutex;
    RtpParameters params;
    GstClockTime lastSent = GST_CLOCK_TIME_NONE;
    GstCaps *caps = nullptr;
    int width = 0;
    int height = 0;
    double appliedScale = 0;
    bool closed = false;

    ~SendChain() override;
    void push(GstSample *sample, bool enabled) override;
    // GUI thread: writes the encoder's bitrate; the rest is read per frame.
    void apply(const RtpParameters &p);
    void close();
};

} // namespace tamvo::media

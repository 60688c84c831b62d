#pragma once

// State of a track shared with GStreamer's streaming threads. Internal to the
// media engine.

#include "MediaTypes.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QImage>
#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tamvo::media {

class MediaTrack;

// A consumer of a track's raw media: a sender on a peer connection.
struct TrackTap {
    virtual ~TrackTap() = default;
    // Streaming thread. `enabled` false asks for black frames or silence.
    virtual void push(GstSample *sample, bool enabled) = 0;
};

struct TrackShared {
    QString id;
    QString kind;

    std::atomic<bool> enabled{true};
    std::atomic<int> renderers{0};
    std::atomic<quint64> frames{0};
    std::atomic<double> level{-1.0};
    std::atomic<bool> framePending{false};
    // Local captures count the frames they send, received tracks those they show.
    bool countsShown = true;

    std::mutex mutex;
    MediaTrack *owner = nullptr;               // cleared when the track goes
    QImage frame;
    QSize size;
    std::vector<std::shared_ptr<TrackTap>> taps;
    std::shared_ptr<FrameProcessor> processor; // local cameras only
    // Held while a frame is inside the processor (taken before `mutex`).
    std::mutex processing;
    GstElement *previewValve = nullptr;         // local cameras only (not owned)

    void addTap(const std::shared_ptr<TrackTap> &tap);
    void removeTap(const std::shared_ptr<TrackTap> &tap);
    // Streaming thread: hands a raw sample to every tap.
    void dispatch(GstSample *sample);
    // Streaming thread: a displayable frame (already RGB32 in `sample`).
    void storeFrame(GstSample *sample);
    // Streaming thread: a `level` element's message for this track.
    void storeLevel(const GstStructure *levelMessage);
    // Runs the frame processor over a writable raw buffer (streaming thread).
    GstBuffer *process(GstBuffer *buffer, GstCaps *caps);
    // Installs `next` (or none); the one it replaces finishes the frame it is
    // in and is released by the caller, never by a streaming thread.
    void replaceProcessor(std::shared_ptr<FrameProcessor> next);
    void updateValve();
};

// The track whose `level` or sink element this is, if any (streaming thread).
std::shared_ptr<TrackShared> trackOfElement(GstElement *element);
void bindElementToTrack(GstElement *element, const std::shared_ptr<TrackShared> &track);

// The reference a GStreamer callback holds to its track: made where the
// callback is installed, read on a streaming thread (null once the track is
// gone), freed with deleteWeakTrack.
gpointer newWeakTrack(const std::shared_ptr<TrackShared> &track);
std::shared_ptr<TrackShared> lockWeakTrack(gpointer data);
void deleteWeakTrack(gpointer data);

// Appsink new-sample callbacks; `data` is a newWeakTrack. Send hands the
// sample to the taps, show stores it as the frame.
GstFlowReturn onSendSample(GstAppSink *sink, gpointer data);
GstFlowReturn onShowSample(GstAppSink *sink, gpointer data);

} // namespace tamvo::media

/*
 * Carries frames and sound levels from GStreamer's threads to a QObject. Samples to be sent go
 * from onSendSample() through dispatch() to the taps; samples to be shown go from onShowSample()
 * to storeFrame(), which keeps the last picture and posts deliverFrame() to the owning MediaTrack.
 * Callbacks and elements hold weak pointers to TrackShared, so a late sample finds either living
 * state or nothing. The mutex covers the state both sides touch, while a second one, processing,
 * is held for as long as a frame processor runs.
 */
#include "MediaTrack.h"

#include "../platform/HandOff.h"
#include "TrackShared.h"

#include <gst/video/video.h>

#include <QMetaObject>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tamvo::media {

// ---- shared state ----------------------------------------------------------

void TrackShared::addTap(const std::shared_ptr<TrackTap> &tap)
{
    std::lock_guard lock(mutex);
    taps.push_back(tap);
}

void TrackShared::removeTap(const std::shared_ptr<TrackTap> &tap)
{
    std::lock_guard lock(mutex);
    taps.erase(std::remove(taps.begin(), taps.end(), tap), taps.end());
}

// Copies the tap list so that push() runs without the lock and may take its time. A tap removed
// meanwhile can therefore still receive this one sample.
void TrackShared::dispatch(GstSample *sample)
{
    std::vector<std::shared_ptr<TrackTap>> now;
    {
        std::lock_guard lock(mutex);
        now = taps;
    }
    // A sample is counted either here or in storeFrame(), depending on countsShown, so a track
    // that uses both paths does not count twice.
    if (!countsShown)
        frames.fetch_add(1);
    const bool on = enabled.load();
    for (const auto &tap : now)
        tap->push(sample, on);
}

namespace {
// The last frame stays mapped while a QImage shows it, so frames reach the
// views without a copy; the buffer goes back when the image goes.
void unmapFrame(void *data)
{
    auto *vf = static_cast<GstVideoFrame *>(data);
    gst_video_frame_unmap(vf);
    delete vf;
}
} // namespace

// Reads plane 0 as 32-bit pixels, so the show path must deliver a format laid out like
// QImage::Format_RGB32. A sample without usable caps or buffer leaves the previous frame in place.
void TrackShared::storeFrame(GstSample *sample)
{
    if (countsShown)
        frames.fetch_add(1);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return;
    auto *vf = new GstVideoFrame;
    if (!gst_video_frame_map(vf, &info, buffer, GST_MAP_READ)) {
        delete vf;
        return;
    }
    const int w = GST_VIDEO_FRAME_WIDTH(vf);
    const int h = GST_VIDEO_FRAME_HEIGHT(vf);
    QImage image;
    if (enabled.load()) {
        // The image now owns vf and calls unmapFrame() when its last copy goes. The mapping holds
        // its own buffer reference, so the sample may be released before that.
        image = QImage(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(vf, 0)), w, h,
                       GST_VIDEO_FRAME_PLANE_STRIDE(vf, 0), QImage::Format_RGB32, unmapFrame, vf);
    } else {
        // A disabled track shows black at the same size; the real picture is unmapped at once
        // because nothing will refer to it.
        unmapFrame(vf);
        image = QImage(w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
    }

    bool sizeChanged = false;
    {
        std::lock_guard lock(mutex);
        frame = std::move(image);
        sizeChanged = size != QSize(w, h);
        size = QSize(w, h);
        // Checked and posted to under the lock that the MediaTrack destructor takes, so the owner
        // cannot vanish between the test and the post.
        if (!owner)
            return;
        if (sizeChanged) {
            postTo(owner, [o = owner, s = QSize(w, h)] { emit o->frameSizeChanged(s); });
        }
        // At most one delivery is waiting at a time. When the GUI is slow, newer frames replace
        // the stored one and the queue does not grow.
        if (!framePending.exchange(true))
            postTo(owner, [o = owner] { o->deliverFrame(); });
    }
}

// Turns each channel's decibels into a linear value and keeps the loudest: -20 dB gives
// 10^(-20/20) = 0.1, and 0 dB gives 1. The result is clamped to 0..1, and a disabled track reports
// 0.
void TrackShared::storeLevel(const GstStructure *s)
{
    const GValue *rms = gst_structure_get_value(s, "rms");
    if (!rms)
        return;
    // Below any real result, so a message without channel values leaves the old level standing.
    double best = -1.0;
    // The level element still posts a GValueArray; its type macro is deprecated too.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (G_VALUE_HOLDS(rms, g_value_array_get_type())) {
        auto *arr = static_cast<GValueArray *>(g_value_get_boxed(rms));
        for (guint i = 0; arr && i < arr->n_values; ++i) {
            const double db = g_value_get_double(g_value_array_get_nth(arr, i));
            best = std::max(best, std::pow(10.0, db / 20.0));
        }
    } else if (GST_VALUE_HOLDS_LIST(rms) || GST_VALUE_HOLDS_ARRAY(rms)) {
        const guint n = GST_VALUE_HOLDS_LIST(rms) ? gst_value_list_get_size(rms) : gst_value_array_get_size(rms);
        for (guint i = 0; i < n; ++i) {
            const GValue *v = GST_VALUE_HOLDS_LIST(rms) ? gst_value_list_get_value(rms, i)
                                                        : gst_value_array_get_value(rms, i);
            best = std::max(best, std::pow(10.0, g_value_get_double(v) / 20.0));
        }
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (best >= 0)
        level.store(enabled.load() ? std::clamp(best, 0.0, 1.0) : 0.0);
}

// Runs the processor in place on the mapped frame. The caller must go on with the returned buffer:
// making it writable may replace it by a copy and gives up the reference passed in.
GstBuffer *TrackShared::process(GstBuffer *buffer, GstCaps *caps)
{
    // Declared first, so `proc` is dropped before a replacement may go on.
    std::lock_guard running(processing);
    std::shared_ptr<FrameProcessor> proc;
    {
        std::lock_guard lock(mutex);
        proc = processor;
    }
    if (!proc || !*proc || !caps)
        return buffer;
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps))
        return buffer;
    buffer = gst_buffer_make_writable(buffer);
    GstVideoFrame vf;
    if (!gst_video_frame_map(&vf, &info, buffer, GstMapFlags(GST_MAP_READ | GST_MAP_WRITE)))
        return buffer;
    VideoFrameView view;
    view.format = QString::fromLatin1(gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)));
    view.width = GST_VIDEO_FRAME_WIDTH(&vf);
    view.height = GST_VIDEO_FRAME_HEIGHT(&vf);
    view.planeCount = int(std::min<guint>(GST_VIDEO_FRAME_N_PLANES(&vf), 4));
    for (int i = 0; i < view.planeCount; ++i) {
        view.planes[i] = static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, i));
        view.strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, i);
    }
    // -1 marks a frame without a timestamp, as zero is a valid time.
    view.timestampNs = GST_BUFFER_PTS_IS_VALID(buffer) ? int64_t(GST_BUFFER_PTS(buffer)) : -1;
    view.fullRange = GST_VIDEO_INFO_COLORIMETRY(&info).range == GST_VIDEO_COLOR_RANGE_0_255;
    (*proc)(view);
    gst_video_frame_unmap(&vf);
    return buffer;
}

// Swaps under mutex, then waits on processing, and never holds both. process() takes them in the
// order processing, mutex, so holding mutex while waiting here could deadlock.
void TrackShared::replaceProcessor(std::shared_ptr<FrameProcessor> next)
{
    std::shared_ptr<FrameProcessor> old;
    {
        std::lock_guard lock(mutex);
        old = std::exchange(processor, std::move(next));
    }
    // A frame already inside the old processor finishes first; the last
    // reference then goes here (a renderer's GL teardown needs its thread).
    std::lock_guard wait(processing);
}

// The valve drops frames while nobody renders, which spares the conversion behind it. Tracks
// without a valve are left as they are.
void TrackShared::updateValve()
{
    std::lock_guard lock(mutex);
    if (previewValve)
        g_object_set(previewValve, "drop", renderers.load() <= 0, nullptr);
}

namespace {
// Returns OK even when there is no sample or the track state is gone, so a vanished track does not
// stop the pipeline with an error.
GstFlowReturn pullSample(GstAppSink *sink, gpointer data, void (TrackShared::*use)(GstSample *))
{
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (auto shared = lockWeakTrack(data))
        ((*shared).*use)(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

GstFlowReturn onSendSample(GstAppSink *sink, gpointer data)
{
    return pullSample(sink, data, &TrackShared::dispatch);
}

GstFlowReturn onShowSample(GstAppSink *sink, gpointer data)
{
    return pullSample(sink, data, &TrackShared::storeFrame);
}

// Makes a heap-allocated weak pointer to serve as callback data. It must be freed with
// deleteWeakTrack(), normally as the GLib destroy function.
gpointer newWeakTrack(const std::shared_ptr<TrackShared> &track)
{
    auto *weak = new std::weak_ptr<TrackShared>(track);
    tamvo::handOff(weak);
    return weak;
}

std::shared_ptr<TrackShared> lockWeakTrack(gpointer data)
{
    tamvo::takeOver(data);
    return static_cast<std::weak_ptr<TrackShared> *>(data)->lock();
}

void deleteWeakTrack(gpointer data)
{
    tamvo::takeOver(data);
    delete static_cast<std::weak_ptr<TrackShared> *>(data);
}

// The element owns the weak pointer and frees it when it is destroyed or bound again. Being weak,
// it does not let the element keep the track alive.
void bindElementToTrack(GstElement *element, const std::shared_ptr<TrackShared> &track)
{
    g_object_set_data_full(G_OBJECT(element), "tamvo-track", newWeakTrack(track), deleteWeakTrack);
}

std::shared_ptr<TrackShared> trackOfElement(GstElement *element)
{
    gpointer weak = g_object_get_data(G_OBJECT(element), "tamvo-track");
    return weak ? lockWeakTrack(weak) : nullptr;
}

// ---- track -----------------------------------------------------------------

MediaTrack::MediaTrack(const QString &kind, bool local, const QString &label, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<TrackShared>())
{
    m_shared->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_shared->kind = kind;
    m_shared->owner = this;
    setProperty("tamvoLocal", local);
    setObjectName(label);
}

MediaTrack::MediaTrack(std::shared_ptr<TrackShared> shared, bool local, const QString &label, QObject *parent)
    : QObject(parent), m_shared(std::move(shared))
{
    {
        // Locked here, unlike in the other constructor, because streaming threads may already be
        // using the state that is handed in.
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = this;
    }
    setProperty("tamvoLocal", local);
    setObjectName(label);
}

MediaTrack::~MediaTrack()
{
    // Detaches under the lock that storeFrame() posts under; the shared state may outlive this
    // object, but sends it nothing more.
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

QString MediaTrack::id() const { return m_shared->id; }
QString MediaTrack::kind() const { return m_shared->kind; }
bool MediaTrack::isLocal() const { return property("tamvoLocal").toBool(); }
QString MediaTrack::label() const { return objectName(); }
bool MediaTrack::enabled() const { return m_shared->enabled.load(); }
// Takes effect with the next sample: taps receive the flag, pictures turn black and the level
// becomes 0.
void MediaTrack::setEnabled(bool on) { m_shared->enabled.store(on); }
bool MediaTrack::isEnded() const { return property("tamvoEnded").toBool(); }

void MediaTrack::stop()
{
    markEnded();
}

void MediaTrack::markEnded()
{
    if (isEnded())
        return;
    // Set before the signal, so a handler that calls stop() again returns at once and ended() is
    // emitted a single time.
    setProperty("tamvoEnded", true);
    emit ended();
}

// The copy shares its pixels with the stored frame and keeps the GStreamer buffer mapped, so do
// not hold on to it for long.
QImage MediaTrack::currentFrame() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->frame;
}

QSize MediaTrack::frameSize() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->size;
}

// Each call needs one matching removeRenderer(); the valve closes when the count is back at zero.
void MediaTrack::addRenderer()
{
    m_shared->renderers.fetch_add(1);
    m_shared->updateValve();
}

void MediaTrack::removeRenderer()
{
    m_shared->renderers.fetch_sub(1);
    m_shared->updateValve();
}

quint64 MediaTrack::frameCount() const { return m_shared->frames.load(); }
double MediaTrack::audioLevel() const { return m_shared->level.load(); }

void MediaTrack::deliverFrame()
{
    // Cleared before the signal, so a frame that arrives while handlers run posts a new delivery
    // and is not lost.
    m_shared->framePending.store(false);
    emit frameAvailable();
}

} // namespace tamvo::media

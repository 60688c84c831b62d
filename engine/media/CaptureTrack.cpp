/*
 * Builds and runs the GStreamer pipeline behind a local camera or microphone track: a device or
 * test source linked to a parsed tail that ends in appsinks. Sample callbacks, the frame probe and
 * the level element work on the track's TrackShared from streaming threads. start() tears down the
 * previous pipeline before it builds the next, and falls back to the raw microphone when a chain
 * with voice processing fails. The valve pointer in TrackShared is borrowed from the pipeline, so
 * it is cleared under the mutex before that pipeline is released.
 */
#include "CaptureTrack.h"

#include "GstUtil.h"
#include "TrackShared.h"
#include "../platform/HandOff.h"

#include <gst/app/gstappsink.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tamvo::media {

namespace {

void connectSink(GstElement *sink, const std::shared_ptr<TrackShared> &shared, bool show)
{
    GstAppSinkCallbacks cb{};
    cb.new_sample = show ? onShowSample : onSendSample;
    // The sink copies the callback table, so the local one may go out of scope; the track handle
    // belongs to the sink from here and is freed through deleteWeakTrack.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cb, newWeakTrack(shared), deleteWeakTrack);
}

// The frame processor runs on the raw frame before the tee, so what the
// preview shows is what the encoder gets.
GstPadProbeReturn onRawFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto shared = lockWeakTrack(data);
    if (!shared)
        return GST_PAD_PROBE_OK;
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    {
        // Without a processor the frame passes on untouched. The lock covers this check only and
        // is dropped before the frame is processed.
        std::lock_guard lock(shared->mutex);
        if (!shared->processor)
            return GST_PAD_PROBE_OK;
    }
    GstCaps *caps = gst_pad_get_current_caps(pad);
    GstBuffer *out = shared->process(buffer, caps);
    if (caps)
        gst_caps_unref(caps);
    GST_PAD_PROBE_INFO_DATA(info) = out;
    return GST_PAD_PROBE_OK;
}

QString videoTail()
{
    // Each branch has its own leaky queue that discards the oldest frames, so a slow encoder or
    // preview does not stall the other. The valve starts closed but still forwards caps and
    // segment events, so the preview can begin once it opens. async=false matters here: a preview
    // sink that gets no frames would otherwise hold up the pipeline's state change.
    return QStringLiteral(
        "videoconvert ! video/x-raw,format=I420 ! identity name=hook ! tee name=t "
        "t. ! queue leaky=downstream max-size-buffers=2 ! appsink name=send sync=false async=false max-buffers=2 drop=true "
        "t. ! queue leaky=downstream max-size-buffers=1 ! valve name=valve drop=true drop-mode=forward-sticky-events ! videoconvert ! "
        "video/x-raw,format=BGRx ! appsink name=show sync=false async=false max-buffers=1 drop=true");
}

QString audioTail(const CaptureSource &s)
{
    // The voice processor is added only when its plugin is installed, and works on the S16LE
    // format fixed ahead of it. The level interval is in nanoseconds: 50000000 is 50 ms, so about
    // 20 level messages a second.
    QString dsp;
    if (s.voiceProcessing && gst::hasFactory("webrtcdsp")) {
        dsp = QStringLiteral("webrtcdsp name=dsp echo-cancel=%1 noise-suppression=true gain-control=true ! ")
                  .arg(s.echoCancel ? "true" : "false");
    }
    return QStringLiteral("audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! ") + dsp
           + QStringLiteral("level name=level interval=50000000 post-messages=true ! "
                            "appsink name=send sync=false async=false max-buffers=8 drop=true");
}

} // namespace

CaptureTrack::CaptureTrack(const QString &kind, const QString &label, QObject *parent)
    : MediaTrack(kind, true, label, parent)
{
    m_shared->countsShown = false;
}

CaptureTrack::~CaptureTrack()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->previewValve = nullptr;
    }
    gst::release(m_pipeline);
}

bool CaptureTrack::start(const CaptureSource &source, MediaError *error)
{
    auto fail = [error](const QString &name, const QString &message) {
        if (error)
            *error = {name, message};
        return false;
    };
    if (isEnded())
        return fail(QStringLiteral("InvalidStateError"), QStringLiteral("the track has ended"));
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->previewValve = nullptr;
    }
    // The old pipeline must let go of the device before the new one opens it.
    gst::release(m_pipeline);
    m_source = source;
    // Marks this attempt for the bus handler below: if start 1 reports an error after start 2 has
    // run, 1 no longer equals m_started and the error is ignored.
    const quint64 started = ++m_started;
    const bool video = kind() == QLatin1String("video");

    // The source's streaming thread takes its name ("camera:src").
    const char *name = video ? "camera" : "microphone";
    GstElement *src = nullptr;
    if (source.device) {
        src = gst_device_create_element(source.device, name);
    } else if (video) {
        src = gst_element_factory_make("videotestsrc", name);
        // The sinks do not sync to the clock, so is-live is what holds a test source to real time;
        // without it frames would come as fast as they can be made.
        if (src)
            g_object_set(src, "is-live", TRUE, "pattern", source.pattern, nullptr);
    } else {
        src = gst_element_factory_make("audiotestsrc", name);
        if (src)
            g_object_set(src, "is-live", TRUE, "wave", 0, "freq", 440.0, "volume", 0.3, nullptr);
    }
    if (!src)
        return fail(QStringLiteral("NotReadableError"), QStringLiteral("the capture source cannot be created"));

    QString head;
    // With the default CaptureSource this gives width=720,height=1280,framerate=30/1.
    if (video && !source.device) {
        head = QStringLiteral("capsfilter caps=\"video/x-raw,width=%1,height=%2,framerate=%3/1\" ! ")
                   .arg(source.width).arg(source.height).arg(source.fps);
    } else if (video) {
        // Cameras may send compressed frames; the rate is capped at 30.
        head = QStringLiteral("decodebin ! videoconvert ! videorate max-rate=30 ! ");
    }
    const QString desc = head + (video ? videoTail() : audioTail(source));
    GError *err = nullptr;
    // TRUE exposes the tail's unlinked input as a pad of the bin, which is what the source links
    // to.
    GstElement *tail = gst_parse_bin_from_description(desc.toUtf8().constData(), TRUE, &err);
    if (err || !tail) {
        const QString why = err ? QString::fromUtf8(err->message) : QString();
        if (err)
            g_error_free(err);
        // No bin owns the source yet, so it is dropped by hand; once added below, releasing the
        // pipeline frees both parts.
        gst_object_unref(src);
        return fail(QStringLiteral("NotReadableError"), QStringLiteral("capture pipeline: ") + why);
    }
    m_pipeline = gst_pipeline_new(nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), src, tail, nullptr);
    if (!gst_element_link(src, tail)) {
        gst::release(m_pipeline);
        return fail(QStringLiteral("NotReadableError"), QStringLiteral("the capture source does not fit"));
    }

    connectSink(gst::byName(tail, "send"), m_shared, false);
    if (video) {
        connectSink(gst::byName(tail, "show"), m_shared, true);
        GstPad *pad = gst_element_get_static_pad(gst::byName(tail, "hook"), "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onRawFrame, newWeakTrack(m_shared),
                          deleteWeakTrack);
        gst_object_unref(pad);
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->previewValve = gst::byName(tail, "valve");
        }
        m_shared->updateValve();
    } else {
        bindElementToTrack(gst::byName(tail, "level"), m_shared);
    }

    QPointer<CaptureTrack> self(this);
    const bool processed = !video && source.voiceProcessing;
    gst::watchBus(m_pipeline, [self, processed, started](const QString &) {
        // The handler runs on the thread that posted the error, often a streaming thread.
        // Releasing the pipeline there would make that thread wait for itself, so the work is
        // handed on.
        postTo(QCoreApplication::instance(), [self, processed, started] {
            // A pipeline started again meanwhile is not the one that failed.
            if (!self || self->isEnded() || self->m_started != started)
                return;
            // Voice processing is optional: without it the raw microphone
            // still works. A device that goes away ends its track.
            CaptureSource raw = self->m_source;
            // The retry has voice processing off, so its own handler is made with processed false
            // and a further error ends the track.
            if (processed && raw.voiceProcessing) {
                raw.voiceProcessing = false;
                if (self->start(raw, nullptr))
                    return;
            }
            self->stop();
        });
    });
    // Only an outright failure counts: live sources normally answer with "no preroll" or "async"
    // instead.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->previewValve = nullptr;
        }
        gst::release(m_pipeline);
        // The voice processor may refuse to start (a playing voice's echo
        // probe already serves another microphone): the raw microphone works.
        if (processed) {
            // This recurses at most once, since processed is false in the second call. It also
            // leaves the raw settings in m_source, so source() reports what really runs.
            CaptureSource raw = source;
            raw.voiceProcessing = false;
            raw.echoCancel = false;
            return start(raw, error);
        }
        return fail(QStringLiteral("NotReadableError"), QStringLiteral("the device could not be opened"));
    }
    return true;
}

void CaptureTrack::stop()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->previewValve = nullptr;
    }
    // Works without a running pipeline too, as release() ignores null. Once the track is marked
    // ended, start() refuses it and late bus errors are dropped.
    gst::release(m_pipeline);
    markEnded();
}

} // namespace tamvo::media

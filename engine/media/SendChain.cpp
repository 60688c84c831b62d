/*
 * Feeds a track's raw samples into one sender's encoder branch. push runs per frame on a streaming
 * thread: it follows caps changes, thins and scales video to the current encoding, swaps in black
 * or silence for a disabled track, and hands the buffer to the appsrc. apply stores new parameters
 * for push to read and writes the bitrate straight to the encoder. One mutex guards all of this,
 * and once close has set its flag neither touches the elements again.
 */
#include "SendChain.h"
#include "EncoderSettings.h"

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>

namespace tamvo::media {

QString encoderElement(bool video)
{
    if (!video)
        return QStringLiteral("opusenc bitrate=32000 frame-size=20");
    // One thread: with two, libvpx spends most of its time spinning while
    // each waits for the other's rows, and costs about twice the CPU of one
    // (worse on a busy machine) for a 720 x 1280 picture at 30 frames.
    return QStringLiteral("vp8enc deadline=1 cpu-used=8 lag-in-frames=0 end-usage=cbr keyframe-max-dist=60 "
                          "error-resilient=partitions threads=1 target-bitrate=1500000");
}

SendChain::~SendChain()
{
    if (caps)
        gst_caps_unref(caps);
}

// Waits for a push or apply in progress, so when it returns the elements are no longer in use by
// them.
void SendChain::close()
{
    std::lock_guard lock(mutex);
    closed = true;
}

void SendChain::apply(const RtpParameters &p)
{
    std::lock_guard lock(mutex);
    // Stored before the checks, so parameters set while there is no encoder yet still govern later
    // frames.
    params = p;
    if (closed || !encoder || p.encodings.isEmpty())
        return;
    const RtpEncoding &e = p.encodings.first();
    if (!e.maxBitrate)
        return;
    if (video) {
        g_object_set(encoder, "target-bitrate", std::max(10000, *e.maxBitrate), nullptr);
    } else {
        // Both limits keep the value within what opusenc accepts: 1000000 becomes 650000.
        g_object_set(encoder, "bitrate", std::clamp(*e.maxBitrate, 4000, 650000), nullptr);
    }
}

namespace {

// A black I420 frame (or silence) the size of the real one.
GstBuffer *blank(GstBuffer *like, GstCaps *caps, bool video)
{
    const gsize size = gst_buffer_get_size(like);
    GstBuffer *out = gst_buffer_new_allocate(nullptr, size, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(out, &map, GST_MAP_WRITE))
        return out;
    GstVideoInfo info;
    if (video && caps && gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_I420) {
        // The luma plane ends where the second plane starts: 307200 of 460800 bytes at 640 x 480.
        // Luma 16 with chroma 128 is black; zeros throughout would show green.
        const gsize y = GST_VIDEO_INFO_PLANE_OFFSET(&info, 1);
        std::fill(map.data, map.data + std::min(y, size), 16);
        std::fill(map.data + std::min(y, size), map.data + size, 128);
    } else {
        std::fill(map.data, map.data + size, 0);
    }
    gst_buffer_unmap(out, &map);
    return out;
}

} // namespace

void SendChain::push(GstSample *sample, bool enabled)
{
    std::lock_guard lock(mutex);
    if (closed || !appsrc)
        return;
    const RtpEncoding enc = params.encodings.isEmpty() ? RtpEncoding{} : params.encodings.first();
    if (!enc.active)
        return;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *sampleCaps = gst_sample_get_caps(sample);
    if (!buffer || !sampleCaps)
        return;

    if (!caps || !gst_caps_is_equal(caps, sampleCaps)) {
        gst_caps_replace(&caps, sampleCaps);
        gst_app_src_set_caps(GST_APP_SRC(appsrc), caps);
        if (video) {
            GstVideoInfo info;
            if (gst_video_info_from_caps(&info, caps)) {
                width = GST_VIDEO_INFO_WIDTH(&info);
                height = GST_VIDEO_INFO_HEIGHT(&info);
            }
            // Scales are at least 1, so 0 matches none and the scaler's caps are worked out again
            // for the new size.
            appliedScale = 0;
        }
    }

    if (video) {
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (enc.maxFramerate && *enc.maxFramerate > 0 && GST_CLOCK_TIME_IS_VALID(pts)
            && GST_CLOCK_TIME_IS_VALID(lastSent) && pts > lastSent) {
            // A little slack so 30 of 30 fps are not halved by jitter.
            const double gap = 0.9e9 / *enc.maxFramerate;
            // At a limit of 15 the gap is 60 ms: from a 30 fps source the frame 33 ms after the
            // last one sent is dropped, the one at 67 ms goes out.
            if (double(pts - lastSent) < gap)
                return;
        }
        if (GST_CLOCK_TIME_IS_VALID(pts) && (!GST_CLOCK_TIME_IS_VALID(lastSent) || pts > lastSent))
            lastSent = pts;
        const double scale = std::max(1.0, enc.scaleResolutionDownBy.value_or(1.0));
        if (scaler && width > 0 && scale != appliedScale) {
            appliedScale = scale;
            // I420 halves its chroma planes, so sizes are rounded down to even and never below 2:
            // 1280 x 720 at scale 3 gives 427, then 426, by 240.
            const int w = std::max(2, int(std::lround(width / scale)) & ~1);
            const int h = std::max(2, int(std::lround(height / scale)) & ~1);
            GstCaps *scaled = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, w, "height", G_TYPE_INT, h,
                                                  "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
            g_object_set(scaler, "caps", scaled, nullptr);
            gst_caps_unref(scaled);
        }
    }

    // The copy has its own timestamps, so clearing them below leaves the sample shared with other
    // taps unchanged.
    GstBuffer *out = enabled ? gst_buffer_copy(buffer) : blank(buffer, caps, video);
    // The sending pipeline stamps buffers with its own clock.
    GST_BUFFER_PTS(out) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(out) = GST_CLOCK_TIME_NONE;
    // Takes over the reference to the buffer, so it is not released here.
    gst_app_src_push_buffer(GST_APP_SRC(appsrc), out);
}

} // namespace tamvo::media

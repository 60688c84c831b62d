#pragma once

// Where received audio plays (internal; any thread).

#include <gst/gst.h>

namespace tamvo::media {

// A new sink for one received audio track: the chosen output device, else
// the system's default, else (no sound server) a clock-paced fake sink.
GstElement *playbackSink();
// Whether playback paths carry the echo probe that voice processing reads
// (when the processing element exists at all).
bool echoProbeWanted();
// Counts a probe element while it exists; echo cancelling needs one.
void trackEchoProbe(GstElement *probe);
bool echoProbeLive();

} // namespace tamvo::media

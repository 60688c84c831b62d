#pragma once

// Small GStreamer helpers of the media engine (internal).

#include <gst/gst.h>

#include <QString>
#include <functional>

namespace tamvo::media::gst {

// Initialises GStreamer once; false when it cannot run here.
bool ensureInit();
bool hasFactory(const char *name);
// A new pipeline from a fixed description; null with the reason on failure.
GstElement *parse(const QString &description, QString *error);
GstElement *byName(GstElement *bin, const char *name); // borrowed reference

// Installs the pipeline's bus handler: `level` messages go to the track
// bound to their element; errors and warnings to onError, called on the
// streaming thread with the text of the error.
void watchBus(GstElement *pipeline, std::function<void(const QString &error)> onError);

// The text of an error message.
QString errorText(GstMessage *error);

// Stops and releases a pipeline; the pointer becomes null.
void release(GstElement *&pipeline);

} // namespace tamvo::media::gst

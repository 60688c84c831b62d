#pragma once

#include "engine/channel/MethodChannel.h"

namespace tamvo::host {

// The process-wide slot of the `tamvo/face` channel.
MethodChannel *faceChannel();
void setFaceChannel(MethodChannel *channel);

// The host's handler of `tamvo/face`: "detect" finds the faces of a still
// image off the main thread and replies on it; anything else is answered
// "not implemented".
void handleFaceCall(const MethodCall &call, const MethodChannel::ResultCallback &result);

} // namespace tamvo::host

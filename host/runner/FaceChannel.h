#pragma once

#include "engine/channel/MethodChannel.h"

namespace tamvo::host {

// The process-wide slot of the `tamvo/face` channel.
MethodChannel *faceChannel();
void setFaceChannel(MethodChannel *channel);

// The host's handler of `tamvo/face`. Still-image detection is not part of
// this build yet: every call is answered "not implemented".
void handleFaceCall(const MethodCall &call, const MethodChannel::ResultCallback &result);

} // namespace tamvo::host

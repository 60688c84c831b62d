/*
 * Keeps the face channel in a guarded pointer, which turns null when the channel is deleted, and
 * forwards face calls to fxHandleFaceCall().
 */
#include "FaceChannel.h"

#include "plugin/FxFaceDetect.h"

#include <QPointer>

namespace tamvo::host {

namespace {
QPointer<MethodChannel> s_faceChannel;
}

MethodChannel *faceChannel()
{
    return s_faceChannel;
}

void setFaceChannel(MethodChannel *channel)
{
    s_faceChannel = channel;
}

void handleFaceCall(const MethodCall &call, const MethodChannel::ResultCallback &result)
{
    fxHandleFaceCall(call, result);
}

} // namespace tamvo::host

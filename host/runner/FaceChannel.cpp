#include "FaceChannel.h"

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

void handleFaceCall(const MethodCall &, const MethodChannel::ResultCallback &result)
{
    result(MethodResult::notImplemented());
}

} // namespace tamvo::host

#pragma once

#include "engine/channel/MethodChannel.h"

#include <QByteArray>
#include <QVariantList>

// Still-image face detection for `tamvo/face`.

// Faces in one encoded image (any format Qt decodes; the first frame): at
// most three maps {"x", "y", "w", "h", "roll"} in detector order, fractions
// of the image with the origin at the top left, roll in degrees (0: the
// detector gives none). Undecodable bytes or a failed detection give an
// empty list. Any thread.
QVariantList fxDetectFaces(const QByteArray &bytes);

// The channel's handler: "detect" with a byte block runs the detection on
// the shared thread pool and replies later on the main thread; any other
// method or argument is answered "not implemented" at once.
void fxHandleFaceCall(const tamvo::MethodCall &call, const tamvo::MethodChannel::ResultCallback &result);

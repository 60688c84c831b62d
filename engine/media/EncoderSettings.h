#pragma once

#include "../EngineExport.h"

#include <QString>

namespace tamvo::media {

// The encoder element of a sender with its settings, in gst-launch syntax
// ("vp8enc ..." or "opusenc ...", unnamed): what a peer connection sends
// with, and what a bare capture and encode chain must use to compare.
TAMVO_ENGINE_EXPORT QString encoderElement(bool video);

} // namespace tamvo::media

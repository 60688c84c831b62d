#pragma once

#include "FxFrame.h"
#include "engine/media/MediaTypes.h"

#include <memory>

class FxProcessor;

namespace fx {

// The engine's raw frame as the processor reads it. The engine's frames are
// upright and, for YUV layouts, video range.
FxFrame frameFromView(const tamvo::media::VideoFrameView &view);

// The processor as the frame processor of a local camera track: it rewrites
// each frame in place and answers whether it did. The processor is kept
// alive by the returned function.
tamvo::media::FrameProcessor mediaProcessor(std::shared_ptr<FxProcessor> processor);

} // namespace fx

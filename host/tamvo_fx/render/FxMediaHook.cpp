/*
 * Adapts the engine's camera frames to the processor by wrapping each view in an FxFrame and
 * passing it to handleFrame.
 */
#include "FxMediaHook.h"

#include "FxProcessor.h"

namespace fx {

FxFrame frameFromView(const tamvo::media::VideoFrameView &view)
{
    FxFrame f;
    // A view without a format name is read as I420.
    f.format = fxFormatFromName(view.format.isEmpty() ? QStringLiteral("I420") : view.format);
    f.width = view.width;
    f.height = view.height;
    // Bounded by both the view's plane count and the three planes copied here; the others keep
    // their defaults, as do crop and rotation.
    for (int i = 0; i < 3 && i < view.planeCount; ++i) {
        f.planes[i] = view.planes[i];
        f.strides[i] = view.strides[i];
    }
    // The range comes from the caps: full-range camera input stays full.
    f.videoRange = isYuv(f.format) && !view.fullRange;
    f.timestampNs = view.timestampNs;
    return f;
}

tamvo::media::FrameProcessor mediaProcessor(std::shared_ptr<FxProcessor> processor)
{
    return [processor](tamvo::media::VideoFrameView &view) {
        FxFrame frame = frameFromView(view);
        return processor->handleFrame(frame);
    };
}

} // namespace fx

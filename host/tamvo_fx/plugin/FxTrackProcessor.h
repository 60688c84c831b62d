#pragma once

#include "engine/media/MediaTypes.h"

#include <QString>

#include <functional>
#include <memory>

// What the effects plugin installs on an attached camera track: the track's
// renderer. Header-only so the renderer can implement it without linking the
// plugin.
class FxTrackProcessor {
public:
    virtual ~FxTrackProcessor() = default;
    // Capture thread, once per frame, before the encoder. Draws the current
    // look (FxState) into the frame in place; answers whether it changed it.
    virtual bool process(tamvo::media::VideoFrameView &frame) = 0;
    // Main thread, when the track is detached: from now on frames pass
    // through unchanged and no new face analysis starts. Never reopened.
    virtual void close() = 0;
};

// Builds the processor of one track; null when this machine cannot render
// (no graphics device for the renderer).
using FxProcessorFactory = std::function<std::shared_ptr<FxTrackProcessor>(const QString &trackId)>;

// Passes every frame through; what a track gets until a renderer is built in.
class FxPassThrough : public FxTrackProcessor {
public:
    bool process(tamvo::media::VideoFrameView &) override { return false; }
    void close() override { m_closed = true; }
    bool closed() const { return m_closed; }

private:
    bool m_closed = false;
};

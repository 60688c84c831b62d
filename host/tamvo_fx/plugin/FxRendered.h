#pragma once

#include "FxTrackProcessor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class FxProcessor;

// The renderer as a track's processor. The renderer (its contexts, threads,
// textures, buffers and face worker) exists only while a look is on or the
// renderer is on stand-by (FxState): once neither has been for a while it is
// let go, and the next look makes a new one. Making and letting go take tens of milliseconds to seconds
// (contexts, a shader compile being joined), so both happen on a thread of
// their own while frames pass through.
class FxRendered : public FxTrackProcessor {
public:
    using Make = std::function<std::unique_ptr<FxProcessor>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // `first`: the renderer made at attach, which proved this machine can
    // render; kept until the first idle spell. `clock`: what the idle spell
    // is measured on; the steady clock when unset.
    FxRendered(Make make, std::unique_ptr<FxProcessor> first, Clock clock = {});
    ~FxRendered() override;

    bool process(tamvo::media::VideoFrameView &frame) override;
    void close() override;

    // Whether a renderer is held now (tests).
    bool holdsRenderer() const;

    // How long a look must have been off before the renderer goes.
    static constexpr std::chrono::milliseconds kIdle{3000};

private:
    // Runs `job` on the helper thread unless it is still busy; false then.
    bool runAside(std::function<void()> job);

    Make m_make;
    Clock m_clock;
    mutable std::mutex m_lock; // guards m_processor, m_idleSince, m_failedMakes
    std::shared_ptr<FxProcessor> m_processor;
    int m_failedMakes = 0;
    std::chrono::steady_clock::time_point m_idleSince{};
    std::thread m_worker; // the media thread's, and the destructor's once none comes
    std::atomic<bool> m_working{false};
    std::atomic<bool> m_closed{false};
};

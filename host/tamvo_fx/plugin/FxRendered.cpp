#include "FxRendered.h"

#include "FxMediaHook.h"
#include "FxProcessor.h"
#include "FxState.h"

#include "engine/platform/HeapTuning.h"

FxRendered::FxRendered(Make make, std::unique_ptr<FxProcessor> first, Clock clock)
    : m_make(std::move(make)), m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)),
      m_processor(std::move(first)), m_idleSince(m_clock())
{
}

FxRendered::~FxRendered()
{
    close();
    // No frame comes any more; a renderer being made takes the lock at its end.
    if (m_worker.joinable())
        m_worker.join();
    const bool held = m_processor != nullptr;
    m_processor.reset();
    if (held)
        tamvo::releaseFreedMemory();
}

bool FxRendered::runAside(std::function<void()> job)
{
    if (m_working.exchange(true))
        return false;
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([this, job = std::move(job)] {
        job();
        m_working = false;
    });
    return true;
}

bool FxRendered::process(tamvo::media::VideoFrameView &view)
{
    if (m_closed)
        return false;
    const FxState::Snapshot state = FxState::shared().snapshot();
    // On stand-by the renderer is kept (or made) with nothing to draw.
    const bool on = state.standby || FxProcessor::isActive(state.settings);
    const auto now = m_clock();
    std::shared_ptr<FxProcessor> processor;
    {
        std::lock_guard lock(m_lock);
        if (on) {
            m_idleSince = {};
            if (!m_processor) {
                // Frames pass through until the new renderer is there. A
                // machine that could render at attach and no longer can
                // is not asked again and again.
                if (m_failedMakes < 3) {
                    runAside([this] {
                        std::shared_ptr<FxProcessor> made(m_make ? m_make() : nullptr);
                        std::lock_guard lock(m_lock);
                        m_failedMakes = made ? 0 : m_failedMakes + 1;
                        if (!m_closed && !m_processor)
                            m_processor = std::move(made);
                        else if (made)
                            made->close();
                    });
                }
                return false;
            }
        } else if (m_processor) {
            if (m_idleSince == std::chrono::steady_clock::time_point{})
                m_idleSince = now;
            if (now - m_idleSince >= kIdle) {
                // Let go where no frame waits for it; the allocator then
                // gives the freed pages back.
                std::shared_ptr<FxProcessor> idle = m_processor;
                if (runAside([idle]() mutable {
                        idle.reset();
                        tamvo::releaseFreedMemory();
                    }))
                    m_processor.reset();
                return false;
            }
        }
        processor = m_processor;
    }
    if (!processor)
        return false;
    // An idle renderer still lets a switched-off look's images go.
    FxFrame frame = fx::frameFromView(view);
    return processor->handleFrame(frame);
}

void FxRendered::close()
{
    m_closed = true;
    std::lock_guard lock(m_lock);
    if (m_processor)
        m_processor->close();
}

bool FxRendered::holdsRenderer() const
{
    std::lock_guard lock(m_lock);
    return m_processor != nullptr;
}

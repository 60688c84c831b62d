#pragma once

#include "FxGl.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// Builds main-pass variants ahead of need, on a thread of its own with a
// context that shares the processor's programs and textures, and draws each
// once there (a software rasteriser compiles a program at its first draw),
// so no frame waits for a compile. The processor adopts what is ready at the
// start of a frame.
class FxWarmer {
public:
    // Null when no sharing context can be made.
    static std::unique_ptr<FxWarmer> create(const FxGlContext &share);
    ~FxWarmer();

    // The variants to have ready, most wanted first, in place of any not
    // started yet. `textures`: what the main pass binds to units 0..6 (0 for
    // none), so the first draw sees what a frame's draw will.
    void want(const std::vector<unsigned> &variants, const std::array<GLuint, 7> &textures);
    // The variants built since the last call; the caller owns them.
    std::vector<std::pair<unsigned, std::unique_ptr<FxProgram>>> take();
    // Nothing queued or being built.
    bool idle() const;

private:
    explicit FxWarmer(std::unique_ptr<FxGlContext> context);
    void run();

    std::unique_ptr<FxGlContext> m_ctx;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<unsigned> m_queue;
    std::set<unsigned> m_asked; // queued, being built or built
    std::array<GLuint, 7> m_textures{};
    std::vector<std::pair<unsigned, std::unique_ptr<FxProgram>>> m_done;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

#pragma once

#include <memory>
#include <mutex>
#include <utility>

// A process-wide model that lives only while someone holds it: every face
// worker asking at once shares one copy, and the last one to let go frees
// it (the models are tens of megabytes). A failed load is not remembered;
// callers ask once per worker.
template <class T>
class FxModelSlot {
public:
    template <class Load>
    std::shared_ptr<T> get(Load &&load)
    {
        // Loading under the lock: a second worker waits for the first's copy
        // rather than reading the file again.
        std::lock_guard guard(m_lock);
        if (std::shared_ptr<T> held = m_held.lock())
            return held;
        std::shared_ptr<T> made(std::forward<Load>(load)());
        m_held = made;
        return made;
    }

    // Whether a copy is alive now.
    bool loaded() const
    {
        std::lock_guard guard(m_lock);
        return !m_held.expired();
    }

private:
    mutable std::mutex m_lock;
    std::weak_ptr<T> m_held;
};

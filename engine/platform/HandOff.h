#pragma once

// Hand-offs between threads through libraries whose own locks ThreadSanitizer
// cannot see (GLib's, GStreamer's, Qt's futexes): GStreamer hands a callback's
// data to a streaming thread of its pool, and Qt's event queue hands a posted
// call to the GUI thread. `handOff(p)` says that what this thread wrote
// before it is seen by the thread that later calls `takeOver(p)`. Both are
// empty in a normal build.

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace tamvo {

inline void handOff([[maybe_unused]] const void *what)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void *>(what));
#endif
}

inline void takeOver([[maybe_unused]] const void *what)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void *>(what));
#endif
}

namespace handoff {
// A call whose every copy marks itself handed off once built: the last copy
// is the one inside Qt's queued call, built on the posting thread.
template <typename F> class Handed
{
public:
    explicit Handed(F fn) : m_fn(std::move(fn)) { handOff(this); }
    Handed(Handed &&other) noexcept : m_fn(std::move(other.m_fn)) { handOff(this); }
    Handed(const Handed &other) : m_fn(other.m_fn) { handOff(this); }
    Handed &operator=(const Handed &) = delete;
    Handed &operator=(Handed &&) = delete;
    ~Handed() = default;

    void operator()()
    {
        takeOver(this);
        m_fn();
    }

private:
    F m_fn;
};
} // namespace handoff

// Runs `fn` on `context`'s thread from any thread, later; dropped when
// `context` is gone first. A queued QMetaObject::invokeMethod whose captures
// ThreadSanitizer knows are handed over.
template <typename F> void postTo(QObject *context, F fn)
{
    QMetaObject::invokeMethod(context, handoff::Handed<F>(std::move(fn)), Qt::QueuedConnection);
}

} // namespace tamvo

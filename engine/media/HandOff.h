#pragma once

// Tells ThreadSanitizer that what one thread wrote before `handOff(p)` is
// seen by the thread that later calls `takeOver(p)`. For hand-offs made
// through libraries whose own locks it cannot see (GLib's, Qt's): GStreamer
// hands a callback's data to a streaming thread it starts or reuses from its
// pool. Both are empty in a normal build.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace tamvo::media {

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

} // namespace tamvo::media

#pragma once

#include "FxGl.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// A main-pass variant as a context compiles it: its stages, and the shape of
// what each texture unit holds. The software rasteriser compiles a program
// again, per context, at its first draw with another texture format or with
// a side that is or is not a power of two; that compile takes up to seconds.
using FxVariantKey = uint64_t;
inline FxVariantKey fxVariantKey(unsigned stages, uint32_t shapes)
{
    return (uint64_t(stages) << 32) | shapes;
}
inline unsigned fxStages(FxVariantKey key)
{
    return unsigned(key >> 32);
}
inline uint32_t fxShapes(FxVariantKey key)
{
    return uint32_t(key);
}
// A texture's shape in four bits: its format, and whether each side is a
// power of two.
uint32_t fxTexShape(GLenum internal, int w, int h);
// A texture of that shape, made (current context) as a stand-in for a unit
// that holds nothing this frame, so the unit keeps its shape.
std::unique_ptr<FxTex> fxShapeTexture(uint32_t shape);

// A context frames may be drawn on, with what is its own: the vertex array.
struct FxLane {
    std::unique_ptr<FxGlContext> ctx;
    GLuint vao = 0;
    bool meshAttribs = false; // the mesh's vertex layout is set in vao
};

// Frames are drawn on one of two sharing contexts (lanes), whichever is
// free. A thread of its own draws every variant the look can reach once on
// each lane, ahead of need, on a lane no frame holds; a frame never waits
// for it: it takes the other lane and draws with a variant already compiled
// there. Programs are shared by the lanes and owned here.
class FxWarmer {
public:
    // `first`: the processor's context, current on no thread. Without a
    // second context there is one lane and no thread: a frame compiles what
    // it needs itself.
    explicit FxWarmer(std::unique_ptr<FxGlContext> first);
    ~FxWarmer();
    // Ends the thread; the lanes and programs stay until destruction.
    void stop();

    int lanes() const { return m_lanes[1].ctx ? 2 : 1; }
    FxLane &lane(int index) { return m_lanes[size_t(index)]; }

    // A free lane, the one with the most needed (then wanted) variants
    // compiled; the caller makes it current, and gives it back with release.
    int acquire();
    void release(int lane);

    // Built program of these stages (in any lane), or null.
    FxProgram *program(unsigned stages) const;
    FxProgram *adopt(unsigned stages, std::unique_ptr<FxProgram> program);
    // What to draw `key` with on `lane`: the variant when it is compiled
    // there, or else the closest one compiled there with the same shapes: a
    // variant with more stages draws the same (each stage tests its amounts),
    // and a stage it lacks shows once the variant is ready. Null when
    // nothing fits (or `exact` and the variant itself is not compiled): the
    // caller draws it, compiling it, and reports it with compiled().
    FxProgram *compiledOn(int lane, FxVariantKey key, bool exact) const;
    void compiled(int lane, FxVariantKey key);

    // Variants to have compiled on every lane, most wanted first, in place
    // of those asked for before; the first `needed` are what the frames draw
    // now.
    void want(const std::vector<FxVariantKey> &keys, size_t needed);
    // Some lane lacks a needed variant: a frame drawn there uses a stand-in.
    bool warming() const;

    // Programs let go of (a lane current on the calling thread).
    void dropPrograms();

private:
    void run();
    int countReady(int lane, size_t upTo) const;

    std::array<FxLane, 2> m_lanes;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::array<bool, 2> m_busy{};
    std::array<std::set<FxVariantKey>, 2> m_ready;
    std::vector<FxVariantKey> m_wanted;
    size_t m_needed = 0;
    std::set<FxVariantKey> m_failed;
    std::map<unsigned, std::unique_ptr<FxProgram>> m_programs;
    int m_last = 0;
    bool m_stop = false;
    std::thread m_thread;
};

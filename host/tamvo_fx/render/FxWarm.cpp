/*
 * Draws each wanted main-pass variant once on each lane from a background thread, so that frames
 * find it already compiled. Frames and the thread share the lanes through m_busy: whoever sets a
 * lane's flag has its context alone, and m_lock guards the bookkeeping but is not held while the
 * thread draws. A frame calls acquire, asks compiledOn for a program, reports with compiled what
 * it had to compile itself, and ends with release. The want list steers both sides: run takes its
 * next variant from it, and acquire ranks the lanes by it. Calls to want, compiled and release
 * notify m_wake, on which both acquire and run wait.
 */
#include "FxWarm.h"

#include "FxProcessorPrivate.h"
#include "FxShaders.h"

#include <algorithm>
#include <bit>

uint32_t fxTexShape(GLenum internal, int w, int h)
{
    // Other formats get 0. The sizes themselves are not kept: a 640 x 512 GL_RGBA8 texture gives 1
    // | 8 = 9.
    const uint32_t format = internal == GL_RGBA8 ? 1 : internal == GL_RGBA16F ? 2 : internal == GL_R8 ? 3 : 0;
    // The test for n > 0 keeps a negative size from being cast to a large unsigned value.
    const auto pot = [](int n) { return n > 0 && std::has_single_bit(unsigned(n)); };
    return format | (pot(w) ? 4u : 0u) | (pot(h) ? 8u : 0u);
}

std::unique_ptr<FxTex> fxShapeTexture(uint32_t shape)
{
    // Indexed by the two format bits; 0, a format without a number of its own, is stood in for by
    // GL_RGBA8.
    static constexpr GLenum formats[] = {GL_RGBA8, GL_RGBA8, GL_RGBA16F, GL_R8};
    const GLenum internal = formats[shape & 3];
    // Side 2 is a power of two and side 3 is not, so tiny textures cover both cases: shape 9 gives
    // 3 x 2.
    auto tex = FxTex::make(shape & 4 ? 2 : 3, shape & 8 ? 2 : 3, internal);
    if (!tex)
        return nullptr;
    // Red 0.5: read only where lashes are drawn without their pre-pass, where
    // it puts the roots on the eye contour.
    if (internal == GL_RGBA16F) {
        const std::vector<float> px(size_t(4 * tex->w * tex->h), 0.f);
        std::vector<float> red = px;
        for (size_t i = 0; i < red.size(); i += 4)
            red[i] = 0.5f;
        tex->upload(red.data(), GL_RGBA, GL_FLOAT);
    } else if (internal == GL_R8) {
        // 128 / 255 is about 0.502, as near to one half as a byte gets.
        const std::vector<uint8_t> px(size_t(tex->w * tex->h), 128);
        tex->upload(px.data(), GL_RED, GL_UNSIGNED_BYTE);
    } else {
        std::vector<uint8_t> px(size_t(4 * tex->w * tex->h), 0);
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = 128;
        tex->upload(px.data(), GL_RGBA, GL_UNSIGNED_BYTE);
    }
    return tex;
}

FxWarmer::FxWarmer(std::unique_ptr<FxGlContext> first)
{
    m_lanes[0].ctx = std::move(first);
    m_lanes[1].ctx = FxGlContext::create(nullptr, m_lanes[0].ctx.get());
    // Started last, as run uses both lanes' contexts without taking the lock to read them.
    if (m_lanes[1].ctx)
        m_thread = std::thread([this] { run(); });
}

FxWarmer::~FxWarmer()
{
    // The thread has to end first: its last step still makes lane 1 current.
    stop();
    // A lane's vertex array goes with its context.
    m_lanes[1].ctx.reset();
    m_lanes[0].ctx.reset();
}

void FxWarmer::stop()
{
    {
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // Not joinable with one lane or after an earlier stop, so calling stop again from the
    // destructor does no harm.
    if (m_thread.joinable())
        m_thread.join();
}

int FxWarmer::countReady(int lane, size_t upTo) const
{
    // The caller holds m_lock. Entries of the list are counted, so a key listed twice counts twice
    // and the result can be compared with m_needed.
    int n = 0;
    for (size_t i = 0; i < std::min(upTo, m_wanted.size()); ++i)
        n += m_ready[size_t(lane)].count(m_wanted[i]) ? 1 : 0;
    return n;
}

int FxWarmer::acquire()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Only the warming thread takes a lane besides the frames, one at a
    // time: a frame always finds one free.
    m_wake.wait(lock, [this] { return !m_busy[0] || (lanes() > 1 && !m_busy[1]); });
    int pick = -1;
    auto score = [this](int lane) {
        // Pairs compare by their first member first: a lane with 3 needed variants and 3 wanted
        // ones beats a lane with 2 and 9.
        return std::make_pair(countReady(lane, m_needed), countReady(lane, m_wanted.size()));
    };
    for (int i = 0; i < lanes(); ++i) {
        if (m_busy[size_t(i)])
            continue;
        // On a tie the frames stay on the lane they used last. With both free, equal scores and
        // m_last = 1, lane 0 is picked first and lane 1 then replaces it.
        if (pick < 0 || score(i) > score(pick) || (score(i) == score(pick) && i == m_last))
            pick = i;
    }
    m_busy[size_t(pick)] = true;
    m_last = pick;
    return pick;
}

void FxWarmer::release(int lane)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_busy[size_t(lane)] = false;
    }
    m_wake.notify_all();
}

FxProgram *FxWarmer::program(unsigned stages) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_programs.find(stages);
    return it == m_programs.end() ? nullptr : it->second.get();
}

FxProgram *FxWarmer::adopt(unsigned stages, std::unique_ptr<FxProgram> program)
{
    // A frame and the thread may both build the same stages. The first program adopted stays, so
    // pointers already handed out remain good; the later one is dropped and its caller gets the
    // first.
    std::lock_guard<std::mutex> lock(m_lock);
    auto &slot = m_programs[stages];
    if (!slot)
        slot = std::move(program);
    return slot.get();
}

FxProgram *FxWarmer::compiledOn(int lane, FxVariantKey key, bool exact) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const std::set<FxVariantKey> &ready = m_ready[size_t(lane)];
    // Looks the program up under the lock already held; calling program() here would lock m_lock a
    // second time, which std::mutex does not allow.
    auto programOf = [this](unsigned stages) -> FxProgram * {
        const auto it = m_programs.find(stages);
        return it == m_programs.end() ? nullptr : it->second.get();
    };
    if (ready.count(key))
        return programOf(fxStages(key));
    // With one lane nothing is built ahead: a stand-in would stay.
    if (exact || lanes() < 2)
        return nullptr;
    const unsigned want = fxStages(key);
    FxVariantKey best = 0;
    int bestScore = -1;
    for (FxVariantKey k : ready) {
        if (fxShapes(k) != fxShapes(key))
            continue;
        const unsigned stages = fxStages(k);
        const int extra = std::popcount(stages & ~want), shared = std::popcount(stages & want);
        // A superset first (the same picture), the fewest extra stages; then
        // the most stages in common.
        const int score = (stages & want) == want ? 10000 - extra : 100 * shared - extra;
        if (score > bestScore) {
            bestScore = score;
            best = k;
        }
    }
    return bestScore >= 0 ? programOf(fxStages(best)) : nullptr;
}

void FxWarmer::compiled(int lane, FxVariantKey key)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ready[size_t(lane)].insert(key);
    }
    m_wake.notify_all();
}

void FxWarmer::want(const std::vector<FxVariantKey> &keys, size_t needed)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wanted = keys;
        // Clamped to the list, as countReady could never reach a larger number and warming would
        // stay true.
        m_needed = std::min(needed, keys.size());
    }
    m_wake.notify_all();
}

bool FxWarmer::warming() const
{
    if (lanes() < 2)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // A frame takes whichever lane is free, so one whole lane is not enough.
    for (int i = 0; i < lanes(); ++i) {
        if (countReady(i, m_needed) != int(m_needed))
            return true;
    }
    return false;
}

void FxWarmer::dropPrograms()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_programs.clear();
    // Emptied together with the programs: a key left here would count as compiled while compiledOn
    // found no program for it.
    m_ready = {};
}

void FxWarmer::run()
{
    namespace S = fx::shaders;
    std::map<uint32_t, std::unique_ptr<FxTex>> standIns;
    std::unique_ptr<FxTex> target;
    for (;;) {
        int lane = -1;
        FxVariantKey key = 0;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The first wanted variant a free lane lacks, the lane the frames
            // last took after the other. A lane that alone has what the
            // frames draw now is left to them.
            auto next = [&] {
                const auto whole = [this](int i) { return countReady(i, m_needed) == int(m_needed); };
                for (const int i : {1 - m_last, m_last}) {
                    // With m_last = 0 and only lane 0 whole, the thread works on lane 1 or sleeps
                    // while that is busy. Once both are whole, either may take the rest of the
                    // list.
                    if (m_busy[size_t(i)] || (whole(i) && !whole(1 - i)))
                        continue;
                    for (FxVariantKey k : m_wanted) {
                        // m_failed covers both lanes: a variant that failed on one is not tried on
                        // the other.
                        if (!m_failed.count(k) && !m_ready[size_t(i)].count(k)) {
                            lane = i;
                            key = k;
                            return true;
                        }
                    }
                }
                return false;
            };
            // The condition runs under the lock, and next leaves its choice in lane and key.
            // Testing m_stop first lets a stop win over work still waiting.
            m_wake.wait(lock, [&] { return m_stop || next(); });
            if (m_stop)
                break;
            m_busy[size_t(lane)] = true;
        }
        FxLane &l = m_lanes[size_t(lane)];
        bool ok = false;
        if (l.ctx->makeCurrent()) {
            // Vertex arrays are not shared between contexts, so each lane needs one of its own.
            if (!l.vao)
                glGenVertexArrays(1, &l.vao);
            glBindVertexArray(l.vao);
            // Programs are shared, so the second lane usually finds this one built and only has to
            // draw with it.
            FxProgram *program = this->program(fxStages(key));
            if (!program) {
                if (auto built = FxProgram::build(S::vQuad, S::fMain(fxStages(key)).c_str())) {
                    fx::bindSamplers(*built);
                    program = adopt(fxStages(key), std::move(built));
                }
            }
            if (!target)
                target = FxTex::make(4, 4, GL_RGBA8);
            if (program && target && target->bindTarget()) {
                // Uniform values are no part of what is compiled: the draw
                // leaves them as the frames set them.
                glUseProgram(program->id);
                for (int unit = 0; unit < 7; ++unit) {
                    // Unit 0 sits in the lowest four bits: shapes 0x79 gives unit 0 shape 9, unit
                    // 1 shape 7 and the others 0.
                    const uint32_t shape = (fxShapes(key) >> (4 * unit)) & 15u;
                    auto &tex = standIns[shape];
                    if (!tex)
                        tex = fxShapeTexture(shape);
                    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
                    glBindTexture(GL_TEXTURE_2D, tex ? tex->id : 0);
                }
                glDisable(GL_BLEND);
                // A frame may have left a scissor on this lane that would cut off the single pixel
                // drawn.
                glDisable(GL_SCISSOR_TEST);
                glViewport(0, 0, 1, 1);
                fx::drawQuad();
                // Waits for the draw to end, so the variant is marked ready only after its compile
                // is over.
                glFinish();
                ok = glGetError() == GL_NO_ERROR;
                // Drains further errors, so they are not blamed on the next variant drawn here.
                while (glGetError() != GL_NO_ERROR) {
                }
            }
            // Must come before the busy flag is cleared, as a frame may then make this context
            // current on its own thread.
            l.ctx->release();
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (ok)
                m_ready[size_t(lane)].insert(key);
            else
                m_failed.insert(key);
            m_busy[size_t(lane)] = false;
        }
        m_wake.notify_all();
    }
    // Its textures go with a lane current; frames have stopped by now.
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return !m_busy[1]; });
    m_busy[1] = true;
    lock.unlock();
    if (m_lanes[1].ctx->makeCurrent()) {
        standIns.clear();
        target.reset();
        m_lanes[1].ctx->release();
    }
    lock.lock();
    m_busy[1] = false;
}

#include "FxProcessor.h"

#include "FxLog.h"
#include "FxMeshCanon.h"
#include "FxProcessorPrivate.h"
#include "FxShaders.h"
#include "FxUniforms.h"
#include "FxWarm.h"
#include "engine/platform/HandOff.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

const char *fxErrorName(FxError error)
{
    return error == FxError::setup ? "setup" : "texture";
}

std::optional<QImage> fxDecodeSprite(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return std::nullopt;
    // This format stores its bytes as R, G, B, A on every platform, the order GL_RGBA with
    // GL_UNSIGNED_BYTE expects, so decodeTexture can upload the rows as they are.
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

FxProcessor::FxProcessor(FxProcessorEnv env) : m_env(std::move(env))
{
    // A worker is made when none is handed in, which is why close() uses m_face without a null
    // check.
    m_face = m_env.face ? m_env.face : FxFace::create();
    m_taps = fx::smoothingTaps();
    m_start = std::chrono::steady_clock::now();
}

std::unique_ptr<FxProcessor> FxProcessor::create(FxProcessorEnv env, QString *error)
{
    std::unique_ptr<FxProcessor> p(new FxProcessor(std::move(env)));
    auto context = FxGlContext::create(error);
    if (!context)
        return nullptr;
    p->m_warm = std::make_unique<FxWarmer>(std::move(context));
    // What the look can reach is asked for at the first frame, which knows
    // the textures' shapes.
    p->m_lane = p->m_warm->acquire();
    FxGlContext &ctx = *p->m_warm->lane(p->m_lane).ctx;
    const bool ok = ctx.makeCurrent() && p->build(error);
    ctx.release();
    // The lane goes back whether or not the build worked: on failure the return below destroys p,
    // and its destructor acquires a lane again.
    p->m_warm->release(p->m_lane);
    if (!ok)
        return nullptr;
    return p;
}

FxProcessor::~FxProcessor()
{
    m_closed = true;
    if (m_face)
        m_face->close();
    // Without a warmer, create() failed before it had a context, so there are no GL objects to
    // delete.
    if (!m_warm)
        return;
    // The warmer is stopped before a lane is taken for the cleanup, and it is destroyed last
    // because it owns the contexts that the deletions need.
    m_warm->stop();
    // GL objects go with a context current on this thread.
    FxLane &lane = m_warm->lane(m_warm->acquire());
    if (lane.ctx->makeCurrent()) {
        m_lumaIn.reset();
        m_chromaIn.reset();
        m_rgbIn.reset();
        m_texA.reset();
        m_texB.reset();
        m_blur1.reset();
        m_blur2.reset();
        m_quarter.reset();
        m_uvTex.reset();
        m_yuvOut.reset();
        m_empty.reset();
        m_atlas.reset();
        for (auto &t : m_lashTex)
            t.reset();
        for (auto &t : m_maskSmooth)
            t.reset();
        m_maskTex.reset();
        m_sprites.clear();
        m_standIns.clear();
        m_prog.reset();
        m_warm->dropPrograms();
        if (m_meshVbo)
            glDeleteBuffers(1, &m_meshVbo);
        if (m_meshIndex)
            glDeleteBuffers(1, &m_meshIndex);
        lane.ctx->release();
    }
    m_warm.reset();
}

bool FxProcessor::build(QString *error)
{
    namespace S = fx::shaders;
    // The table below holds pointers to members of this object, so it must exist first.
    m_prog = std::make_unique<Programs>();
    struct Item {
        std::unique_ptr<FxProgram> *slot;
        const char *vertex;
        const char *fragment;
    };
    const Item items[] = {
        {&m_prog->uprightNV12, S::vQuad, S::fUprightNV12}, {&m_prog->uprightBGRA, S::vQuad, S::fUprightBGRA},
        {&m_prog->down, S::vQuad, S::fDown},
        {&m_prog->blur, S::vQuad, S::fBlur},                {&m_prog->sprite, S::vSprite, S::fSprite},
        {&m_prog->y, S::vQuad, S::fY},                      {&m_prog->uv, S::vQuad, S::fUV},
        {&m_prog->lash, S::vQuad, S::fLashPrep()},          {&m_prog->downBg, S::vQuad, S::fDownBg},
        {&m_prog->maskMix, S::vQuad, S::fMaskMix},          {&m_prog->mesh, S::vMesh, S::fMesh},
    };
    // Building stops at the first program that fails, and `error` is then the one handed to that
    // build. Sampler units are set once here because a program keeps its uniform values.
    for (const Item &item : items) {
        *item.slot = FxProgram::build(item.vertex, item.fragment, error);
        if (!*item.slot)
            return false;
        fx::bindSamplers(**item.slot);
    }
    // The main pass with every stage: a source that does not build fails here.
    auto every = FxProgram::build(S::vQuad, S::fMain(~0u).c_str(), error);
    if (!every)
        return false;
    fx::bindSamplers(*every);
    m_warm->adopt(~0u, std::move(every));
    return glGetError() == GL_NO_ERROR;
}

// Asks for every variant the look can reach, with the textures' shapes:
// those this frame drew first, then the rest of the look drawn, then of the
// look as set (held to compare, it comes back).
void FxProcessor::warmFor(const FxSettings &draw, const FxSettings &set, const std::vector<uint64_t> &drawn)
{
    // The order of the list is the priority, and duplicates are dropped. With shapes equal, if the
    // frame drew A, the drawn look reaches A and B, and the set look reaches B and C, the list is
    // A, B, C with a count of 1 for the part drawn now.
    std::vector<uint64_t> reach = drawn;
    const uint32_t shapes = drawn.empty() ? 0 : fxShapes(drawn.front());
    for (const FxSettings *look : {&draw, &set}) {
        for (unsigned parts : fx::reachableMainParts(*look, m_taps)) {
            const uint64_t key = fxVariantKey(parts, shapes);
            if (std::find(reach.begin(), reach.end(), key) == reach.end())
                reach.push_back(key);
        }
    }
    // The same variants with more of them drawn now (a face found) is news too.
    if (reach == m_reach && drawn.size() == m_reachDrawn)
        return;
    // Remembering the request keeps an unchanged look from asking the warmer again on every frame.
    m_reach = reach;
    m_reachDrawn = drawn.size();
    m_warm->want(reach, drawn.size());
}

bool FxProcessor::warming() const
{
    return m_warm->warming();
}

FxTex *FxProcessor::standIn(uint32_t shape)
{
    // operator[] leaves a null entry for a new shape. If making the texture fails the entry stays
    // null, the caller gets null, and the next call tries again.
    auto &tex = m_standIns[shape];
    if (!tex)
        tex = fxShapeTexture(shape);
    return tex.get();
}

void FxProcessor::close()
{
    // The flag is atomic because this may run beside handleFrame on the streaming thread; a frame
    // already past its check is still finished.
    m_closed = true;
    m_face->close();
}

bool FxProcessor::isActive(const FxSettings &s)
{
    // A background name counts only when it is known, so an unknown one does not by itself make
    // frames go through the renderer.
    return s.smooth > 0 || s.whiten > 0 || s.sharpen > 0 || s.needsFace() || s.filter.has_value()
        || fxKnownBackground(s.bg) || !s.stickers.empty();
}

double FxProcessor::wallClock() const
{
    if (m_env.clock)
        return m_env.clock();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool FxProcessor::handleFrame(const FxFrame &in, FxFrame &out)
{
    const FxProcessorEnv::Look look = m_env.look ? m_env.look() : FxProcessorEnv::Look{};
    // Only a successful frame resets the count, so once a fourth failure in a row brings it to 4,
    // every later frame returns here and passes through unchanged.
    if (m_closed.load() || m_failures > 3)
        return false;
    // An inactive look takes a lane only while there are sprites or an atlas to free; after that,
    // idle frames touch no GL at all.
    if (!isActive(look.settings)) {
        // A look switched off lets its images go too.
        if (!m_sprites.empty() || m_atlas) {
            m_lane = m_warm->acquire();
            FxGlContext &ctx = *m_warm->lane(m_lane).ctx;
            if (ctx.makeCurrent()) {
                releaseUnused(look.settings);
                ctx.release();
            }
            m_warm->release(m_lane);
        }
        return false;
    }
    if (!fx::hasPlanes(in))
        return false;
    m_guard.follow(look.settings);
    const auto t0 = std::chrono::steady_clock::now();
    static const FxSettings neutral = FxSettings::neutral();
    // While comparing, the neutral look is drawn, but the guard and releaseUnused still get the
    // set look, so its sprites are not thrown away and decoded again when comparing ends.
    const FxSettings &draw = look.compare ? neutral : look.settings;

    std::optional<FxError> error;
    m_lane = m_warm->acquire();
    FxGlContext &ctx = *m_warm->lane(m_lane).ctx;
    if (!ctx.makeCurrent()) {
        error = FxError::setup;
    } else {
        releaseUnused(look.settings);
        error = renderFrame(in, out, draw, look.settings);
        // The other lane may draw the next frame from what this one wrote.
        glFinish();
        ctx.release();
    }
    m_warm->release(m_lane);
    if (!error) {
        // The clock started before the lane was acquired and stops after glFinish, so the figure
        // covers any wait for a lane and the GPU's work, not just the issuing of commands.
        const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const QString step = m_guard.check(look.settings, ms);
        if (!step.isEmpty())
            reportSlow(step);
        m_failures = 0;
        return true;
    }
    ++m_failures;
    fxLog() << "efeito falhou " << fxErrorName(*error);
    return false;
}

void FxProcessor::reportSlow(const QString &step)
{
    if (!m_env.slow)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The callback and the step are captured by value, so the posted call does not depend on this
    // processor still existing when the main thread runs it.
    tamvo::postTo(app, [slow = m_env.slow, step] { slow(step); });
}

bool FxProcessor::ensureSizes(int W, int H)
{
    // The textures are tested as well as the size because the size is stored before they are made:
    // after a failed allocation, the next frame of the same size tries again.
    if (W == m_poolW && H == m_poolH && m_texB && m_texA && m_yuvOut)
        return true;
    m_poolW = W;
    m_poolH = H;
    m_texA = FxTex::make(W, H, GL_RGBA8);
    m_texB = FxTex::make(W, H, GL_RGBA8);
    // Luma rows (four bytes a texel), then the chroma rows (two Cb, Cr
    // pairs a texel): both are (W + 3) / 4 texels wide.
    m_yuvOut = FxTex::make((W + 3) / 4, H + (H + 1) / 2, GL_RGBA8);
    m_blur1.reset();
    m_blur2.reset();
    m_quarter.reset();
    m_uvTex.reset();
    // readUpright reuses a buffer without checking its size, so buffers of the old size must be
    // dropped here.
    for (QImage &img : m_upright)
        img = QImage();
    // The shapes the main pass's units will hold; a mask, an atlas or a photo
    // keeps the shape of the last one seen (a power of two until then).
    const uint32_t square = fxTexShape(GL_RGBA8, 2, 2);
    m_unitShape[0] = fxTexShape(GL_RGBA8, W, H);
    // An eighth of the frame on each side, never under 2: a width of 1280 gives 160, and a width
    // of 12 gives 2 rather than 1.
    m_unitShape[1] = fxTexShape(GL_RGBA8, W / 8 > 2 ? W / 8 : 2, H / 8 > 2 ? H / 8 : 2);
    m_unitShape[3] = fxTexShape(GL_RGBA8, 8, 2);
    m_unitShape[4] = fxTexShape(GL_RGBA16F, W, H);
    for (const size_t unit : {size_t(2), size_t(5), size_t(6)}) {
        if (!m_unitShape[unit])
            m_unitShape[unit] = square;
    }
    if (!m_empty) {
        // Read only where lashes are drawn without their pre-pass: red 0.5
        // puts the roots on the eye contour.
        m_empty = FxTex::make(2, 2, GL_RGBA8);
        if (m_empty) {
            const uint8_t px[16] = {128, 0, 0, 0, 128, 0, 0, 0, 128, 0, 0, 0, 128, 0, 0, 0};
            m_empty->upload(px, GL_RGBA, GL_UNSIGNED_BYTE);
        }
    }
    return m_texA && m_texB && m_yuvOut && m_empty;
}

// Gives the upright image as CPU pixels, read from m_texA at most once while m_uprightNow is set.
// Null means that no buffer could be made or the read failed; m_uprightNow then stays unset, so a
// later call reads again.
const QImage *FxProcessor::readUpright()
{
    if (m_uprightNow)
        return m_uprightNow;
    QImage *slot = nullptr;
    for (QImage &img : m_upright) {
        // A detached image has no other holder. Someone who copied the QImage shares its pixels,
        // and writing into them would change the picture under that reader.
        if (!img.isNull() && img.isDetached()) {
            slot = &img;
            break;
        }
    }
    if (!slot) {
        for (QImage &img : m_upright) {
            if (img.isNull() || !img.isDetached()) {
                // Let go of a buffer the worker still holds; it keeps its copy.
                img = QImage(m_poolW, m_poolH, QImage::Format_RGB32);
                if (img.isNull())
                    return nullptr;
                slot = &img;
                break;
            }
        }
    }
    if (!slot)
        return nullptr;
    if (!m_texA->bindTarget())
        return nullptr;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length is counted in pixels, so the byte stride is divided by the four bytes of an
    // RGB32 pixel.
    glPixelStorei(GL_PACK_ROW_LENGTH, int(slot->bytesPerLine() / 4));
    // RGBA read back and swapped here: faster than the driver's BGRA path.
    uchar *bits = slot->bits();
    // GL gives R, G, B, A while RGB32 in little-endian memory is B, G, R, X, so exchanging bytes 0
    // and 2 of each pixel is enough.
    glReadPixels(0, 0, m_poolW, m_poolH, GL_RGBA, GL_UNSIGNED_BYTE, bits);
    for (int r = 0; r < m_poolH; ++r) {
        uchar *p = bits + r * slot->bytesPerLine();
        for (int x = 0; x < m_poolW; ++x)
            std::swap(p[4 * x], p[4 * x + 2]);
    }
    // Back to tightly packed rows: writeOut sets only the alignment and would otherwise read back
    // with this image's row length.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    m_uprightNow = slot;
    return slot;
}

std::unique_ptr<FxTex> FxProcessor::decodeTexture(const QString &id)
{
    if (!m_env.spriteBytes)
        return nullptr;
    const std::optional<QImage> image = fxDecodeSprite(m_env.spriteBytes(id));
    if (!image)
        return nullptr;
    auto tex = FxTex::make(image->width(), image->height(), GL_RGBA8);
    if (!tex)
        return nullptr;
    tex->upload(image->constBits(), GL_RGBA, GL_UNSIGNED_BYTE, int(image->bytesPerLine() / 4));
    if (glGetError() != GL_NO_ERROR)
        return nullptr;
    return tex;
}

// Call with a context current, since erasing an entry deletes its texture. Pointers got earlier
// from spriteTexture for an erased id are dead afterwards.
void FxProcessor::releaseUnused(const FxSettings &look)
{
    if (m_sprites.empty() && !m_atlas)
        return;
    const QStringList used = look.spriteIds();
    // erase() returns the next valid iterator, which keeps the walk sound while entries are
    // removed.
    for (auto it = m_sprites.begin(); it != m_sprites.end();)
        it = used.contains(it->first) ? std::next(it) : m_sprites.erase(it);
    if (!look.hasMakeup())
        m_atlas.reset();
}

FxTex *FxProcessor::spriteTexture(const QString &id)
{
    const auto it = m_sprites.find(id);
    if (it != m_sprites.end())
        return it->second.get();
    // Not cached when it fails: the next frame tries again.
    auto tex = decodeTexture(id);
    if (!tex)
        return nullptr;
    // The map takes ownership, and the raw pointer stays good until releaseUnused erases the id or
    // the processor is destroyed.
    FxTex *raw = tex.get();
    m_sprites.emplace(id, std::move(tex));
    return raw;
}

std::optional<FxError> FxProcessor::writeOut(FxFrame &out, int W, int H)
{
    // The caller's frame must already have the upright size W x H; nothing is scaled or
    // reallocated here.
    if (out.width != W || out.height != H || !fx::hasPlanes(out))
        return FxError::setup;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (fx::isYuv(out.format)) {
        const bool video = out.videoRange;
        const int cw = (W + 1) / 2, ch = (H + 1) / 2;
        if (!m_yuvOut->bindTarget())
            return FxError::setup;
        const int tw = m_yuvOut->w;
        // The passes sample the finished image on unit 0 and draw into m_yuvOut, so no texture is
        // read and written at once.
        fx::bindTexture(0, m_texB.get(), nullptr);
        // Luma, four bytes a texel.
        glViewport(0, 0, tw, H);
        glUseProgram(m_prog->y->id);
        glUniform1i(m_prog->y->loc("outVideo"), video ? 1 : 0);
        fx::drawQuad();
        // Chroma below it, two Cb/Cr pairs a texel.
        glViewport(0, H, tw, ch);
        glUseProgram(m_prog->uv->id);
        glUniform1i(m_prog->uv->loc("outVideo"), video ? 1 : 0);
        glUniform1i(m_prog->uv->loc("rowOffset"), H);
        glUniform2f(m_prog->uv->loc("chromaSize"), float(cw), float(ch));
        fx::drawQuad();
        // One read-back for both planes.
        const int stride = 4 * tw;
        m_yuvBytes.resize(size_t(stride) * size_t(H + ch));
        glReadPixels(0, 0, tw, H + ch, GL_RGBA, GL_UNSIGNED_BYTE, m_yuvBytes.data());
        if (glGetError() != GL_NO_ERROR)
            return FxError::setup;
        // `out` is touched only after the read-back has passed its error check, so a failed read
        // leaves its pixels alone, which matters when it is also the input frame. Chroma starts H
        // strides into the buffer.
        fx::writeYuv(out, m_yuvBytes.data(), stride, m_yuvBytes.data() + size_t(stride) * size_t(H), stride);
        return std::nullopt;
    }
    if (fx::isPacked32(out.format)) {
        if (!m_texB->bindTarget())
            return FxError::setup;
        m_rgbaBytes.resize(size_t(4 * W) * size_t(H));
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, m_rgbaBytes.data());
        if (glGetError() != GL_NO_ERROR)
            return FxError::setup;
        fx::writeRgba(out, m_rgbaBytes.data(), 4 * W);
        return std::nullopt;
    }
    return FxError::setup;
}

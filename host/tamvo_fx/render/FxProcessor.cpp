#include "FxProcessor.h"

#include "FxLog.h"
#include "FxMeshCanon.h"
#include "FxProcessorPrivate.h"
#include "FxShaders.h"
#include "FxUniforms.h"
#include "FxWarm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <bit>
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
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

FxProcessor::FxProcessor(FxProcessorEnv env) : m_env(std::move(env))
{
    m_face = m_env.face ? m_env.face : FxFace::create();
    m_taps = fx::smoothingTaps();
    m_start = std::chrono::steady_clock::now();
}

std::unique_ptr<FxProcessor> FxProcessor::create(FxProcessorEnv env, QString *error)
{
    std::unique_ptr<FxProcessor> p(new FxProcessor(std::move(env)));
    p->m_ctx = FxGlContext::create(error);
    if (!p->m_ctx || !p->m_ctx->makeCurrent())
        return nullptr;
    const bool ok = p->build(error);
    p->m_ctx->release();
    if (!ok)
        return nullptr;
    // Without a second context every variant is built on first use.
    p->m_warm = FxWarmer::create(*p->m_ctx);
    if (p->m_warm && p->m_env.look)
        p->warmFor(p->m_env.look().settings, true);
    return p;
}

FxProcessor::~FxProcessor()
{
    m_closed = true;
    if (m_face)
        m_face->close();
    m_warm.reset();
    if (!m_ctx)
        return;
    // GL objects go with the context current on this thread.
    if (m_ctx->makeCurrent()) {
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
        m_prog.reset();
        if (m_vao)
            glDeleteVertexArrays(1, &m_vao);
        if (m_meshVbo)
            glDeleteBuffers(1, &m_meshVbo);
        if (m_meshIndex)
            glDeleteBuffers(1, &m_meshIndex);
        m_ctx->release();
    }
}

bool FxProcessor::build(QString *error)
{
    namespace S = fx::shaders;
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
    for (const Item &item : items) {
        *item.slot = FxProgram::build(item.vertex, item.fragment, error);
        if (!*item.slot)
            return false;
        fx::bindSamplers(**item.slot);
    }
    // The main pass with every stage: a source that does not build fails here.
    if (!mainProgram(~0u, error))
        return false;
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    return glGetError() == GL_NO_ERROR;
}

FxProgram *FxProcessor::mainProgram(unsigned parts, QString *error)
{
    if (const auto it = m_prog->main.find(parts); it != m_prog->main.end())
        return it->second.get();
    if (m_warm) {
        // Not built yet: a program with more stages draws the same, each stage
        // also testing its amounts. The one with every stage is built with
        // the processor.
        FxProgram *best = nullptr;
        int bestStages = 64;
        for (const auto &[key, program] : m_prog->main) {
            if ((key & parts) == parts && std::popcount(key) < bestStages) {
                best = program.get();
                bestStages = std::popcount(key);
            }
        }
        if (best)
            return best;
    }
    auto &slot = m_prog->main[parts];
    if (!slot) {
        slot = FxProgram::build(fx::shaders::vQuad, fx::shaders::fMain(parts).c_str(), error);
        if (!slot) {
            m_prog->main.erase(parts);
            return nullptr;
        }
        fx::bindSamplers(*slot);
    }
    return slot.get();
}

// Adopts the variants built since the last frame, and when the look can now
// reach others, asks for them.
void FxProcessor::warmFor(const FxSettings &draw, bool attaching)
{
    if (!m_warm)
        return;
    for (auto &[key, program] : m_warm->take())
        m_prog->main.try_emplace(key, std::move(program));
    std::vector<unsigned> reach = fx::reachableMainParts(draw, m_taps);
    if (reach == m_reach && !attaching)
        return;
    m_reach = reach;
    std::vector<unsigned> missing;
    for (unsigned parts : reach) {
        if (!m_prog->main.count(parts))
            missing.push_back(parts);
    }
    std::array<GLuint, 7> textures{};
    std::copy(m_bound.begin(), m_bound.end(), textures.begin());
    m_warm->want(missing, textures);
}

bool FxProcessor::warming() const
{
    if (!m_warm)
        return false;
    if (!m_warm->idle())
        return true;
    for (unsigned parts : m_reach) {
        if (!m_prog->main.count(parts))
            return true;
    }
    return false;
}

void FxProcessor::close()
{
    m_closed = true;
    m_face->close();
}

bool FxProcessor::isActive(const FxSettings &s)
{
    return s.smooth > 0 || s.whiten > 0 || s.sharpen > 0 || s.needsFace() || s.filter.has_value()
        || fxKnownBackground(s.bg) || !s.stickers.empty();
}

double FxProcessor::wallClock() const
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool FxProcessor::handleFrame(const FxFrame &in, FxFrame &out)
{
    const FxProcessorEnv::Look look = m_env.look ? m_env.look() : FxProcessorEnv::Look{};
    if (m_closed.load() || m_failures > 3)
        return false;
    if (!isActive(look.settings)) {
        // A look switched off lets its images go too.
        if ((!m_sprites.empty() || m_atlas) && m_ctx->makeCurrent()) {
            releaseUnused(look.settings);
            m_ctx->release();
        }
        return false;
    }
    if (!fx::hasPlanes(in))
        return false;
    m_guard.follow(look.settings);
    const auto t0 = std::chrono::steady_clock::now();
    static const FxSettings neutral = FxSettings::neutral();
    const FxSettings &draw = look.compare ? neutral : look.settings;

    std::optional<FxError> error;
    if (!m_ctx->makeCurrent()) {
        error = FxError::setup;
    } else {
        releaseUnused(look.settings);
        error = renderFrame(in, out, draw, look.settings);
        m_ctx->release();
    }
    if (!error) {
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
    QMetaObject::invokeMethod(app, [slow = m_env.slow, step] { slow(step); }, Qt::QueuedConnection);
}

bool FxProcessor::ensureSizes(int W, int H)
{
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
    for (QImage &img : m_upright)
        img = QImage();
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

const QImage *FxProcessor::readUpright()
{
    if (m_uprightNow)
        return m_uprightNow;
    QImage *slot = nullptr;
    for (QImage &img : m_upright) {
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
    glPixelStorei(GL_PACK_ROW_LENGTH, int(slot->bytesPerLine() / 4));
    // RGBA read back and swapped here: faster than the driver's BGRA path.
    uchar *bits = slot->bits();
    glReadPixels(0, 0, m_poolW, m_poolH, GL_RGBA, GL_UNSIGNED_BYTE, bits);
    for (int r = 0; r < m_poolH; ++r) {
        uchar *p = bits + r * slot->bytesPerLine();
        for (int x = 0; x < m_poolW; ++x)
            std::swap(p[4 * x], p[4 * x + 2]);
    }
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

void FxProcessor::releaseUnused(const FxSettings &look)
{
    if (m_sprites.empty() && !m_atlas)
        return;
    const QStringList used = look.spriteIds();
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
    FxTex *raw = tex.get();
    m_sprites.emplace(id, std::move(tex));
    return raw;
}

std::optional<FxError> FxProcessor::writeOut(FxFrame &out, int W, int H)
{
    if (out.width != W || out.height != H || !fx::hasPlanes(out))
        return FxError::setup;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (fx::isYuv(out.format)) {
        const bool video = out.videoRange;
        const int cw = (W + 1) / 2, ch = (H + 1) / 2;
        if (!m_yuvOut->bindTarget())
            return FxError::setup;
        const int tw = m_yuvOut->w;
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

// Time per 1280 x 720 camera frame through the effects renderer on the
// software rasteriser: pass-through, a colour filter alone, and the full look
// (filter, smoothing, makeup through the face mesh, a sticker, the blurred
// background). The plain round trip uploads the same I420 frame and reads the
// same bytes back with no drawing: the floor any GPU look pays. The copy
// round trip adds one drawing pass; every look reports its time as a multiple
// of it (x_copy), measured in the same run, so a busy machine shifts both.
#include "FxFaceSynth.h"
#include "FxGl.h"
#include "FxProcessor.h"
#include "FxRenderFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int W = 1280, H = 720;

// The copy round trip of this run, in milliseconds.
double g_copyMs = 0;

void reportRatio(benchmark::State &state, double ms)
{
    state.counters["ms"] = ms;
    if (g_copyMs > 0)
        state.counters["x_copy"] = ms / g_copyMs;
}

struct I420 {
    std::vector<uint8_t> y, u, v;
    FxFrame frame;
    explicit I420(const QImage &img)
    {
        y.resize(size_t(W) * H);
        u.resize(size_t(W / 2) * (H / 2));
        v.resize(u.size());
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x) {
                const QRgb p = img.pixel(x, r);
                y[size_t(r) * W + x] = uint8_t(16 + (0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) * 219 / 255);
                if (r % 2 == 0 && x % 2 == 0) {
                    u[size_t(r / 2) * (W / 2) + x / 2] = uint8_t(128 + (-0.1687 * qRed(p) - 0.3313 * qGreen(p) + 0.5 * qBlue(p)) * 224 / 255);
                    v[size_t(r / 2) * (W / 2) + x / 2] = uint8_t(128 + (0.5 * qRed(p) - 0.4187 * qGreen(p) - 0.0813 * qBlue(p)) * 224 / 255);
                }
            }
        frame.format = FxFormat::I420;
        frame.width = W;
        frame.height = H;
        frame.planes[0] = y.data();
        frame.planes[1] = u.data();
        frame.planes[2] = v.data();
        frame.strides[0] = W;
        frame.strides[1] = frame.strides[2] = W / 2;
    }
};

struct LookRig {
    QByteArray atlasPng, stickerPng;
    FxSettings look;
    std::unique_ptr<FxProcessor> proc;
    explicit LookRig(const FxSettings &first)
        : look(first)
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("EGL_PLATFORM", "surfaceless");
        // A steady face from a stand-in mesh source, so the renderer's cost is
        // measured without the analysis models competing for the cores; it
        // takes the mesh model's time, so most frames find the worker busy.
        TamvoFxMesh::setProvider([](const QImage &, qint64) {
            QThread::msleep(50);
            return std::optional<FxValues>(synthMesh());
        });
        QImage atlas(256, 256, QImage::Format_RGB32);
        atlas.fill(QColor(120, 60, 30));
        QImage sticker(64, 64, QImage::Format_ARGB32_Premultiplied);
        sticker.fill(QColor(255, 200, 0, 200));
        atlasPng = pngBytes(atlas);
        stickerPng = pngBytes(sticker);
        FxProcessorEnv env;
        env.look = [this] { return FxProcessorEnv::Look{look, false}; };
        env.spriteBytes = [this](const QString &id) {
            return id == u"makeup" ? atlasPng : id == u"star" ? stickerPng : QByteArray();
        };
        env.face = FxFace::create(std::make_shared<PortraitVision>(), [] { return nullptr; });
        proc = FxProcessor::create(env);
    }
    ~LookRig() { TamvoFxMesh::setProvider({}); }
};

void runLook(benchmark::State &state, FxSettings look)
{
    // The guard would switch stages off under the budget: the whole look is measured.
    look.budget = 1e6f;
    LookRig rig(look);
    if (!rig.proc) {
        state.SkipWithError("no ES 3 context");
        return;
    }
    const I420 source(portraitFrame());
    I420 frame = source;
    frame.frame.planes[0] = frame.y.data();
    frame.frame.planes[1] = frame.u.data();
    frame.frame.planes[2] = frame.v.data();
    // Warm up: shader compiles, the face snapshot and mask, sprite decoding;
    // the steady state is measured, the change of look on its own below.
    for (int i = 0; i < 10 || (((look.needsFace() && !rig.proc->face().faces()) || rig.proc->warming()) && i < 2000);
         ++i) {
        rig.proc->handleFrame(frame.frame);
        QThread::msleep(5);
    }
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(source.y.begin(), source.y.end(), frame.y.begin());
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        rig.proc->handleFrame(frame.frame);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    reportRatio(state, n ? total / double(n) : 0);
}

void BM_PlainRoundTrip(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("EGL_PLATFORM", "surfaceless");
    auto ctx = FxGlContext::create();
    if (!ctx || !ctx->makeCurrent()) {
        state.SkipWithError("no ES 3 context");
        return;
    }
    const I420 frame(portraitFrame());
    // The I420 bytes as two RGBA textures: luma, then both chroma planes.
    auto luma = FxTex::make(W / 4, H, GL_RGBA8);
    auto chroma = FxTex::make(W / 4, H / 2, GL_RGBA8);
    std::vector<uint8_t> chromaBytes(frame.u);
    chromaBytes.insert(chromaBytes.end(), frame.v.begin(), frame.v.end());
    std::vector<uint8_t> back(frame.y.size());
    for (auto _ : state) {
        luma->upload(frame.y.data(), GL_RGBA, GL_UNSIGNED_BYTE);
        chroma->upload(chromaBytes.data(), GL_RGBA, GL_UNSIGNED_BYTE);
        luma->bindTarget();
        glReadPixels(0, 0, W / 4, H, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        chroma->bindTarget();
        glReadPixels(0, 0, W / 4, H / 2, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    }
    luma.reset();
    chroma.reset();
    ctx->release();
}

// The same with one drawing pass between upload and read-back (a copy into
// a target of the same bytes): the least a look drawn on the device costs.
void BM_CopyRoundTrip(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("EGL_PLATFORM", "surfaceless");
    auto ctx = FxGlContext::create();
    if (!ctx || !ctx->makeCurrent()) {
        state.SkipWithError("no ES 3 context");
        return;
    }
    const char *vs = "#version 300 es\nvoid main() { vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;"
                     " gl_Position = vec4(c, 0.0, 1.0); }\n";
    const char *fs = "#version 300 es\nprecision highp float; uniform sampler2D t0; out vec4 o;"
                     " void main() { o = texelFetch(t0, ivec2(gl_FragCoord.xy), 0); }\n";
    auto copy = FxProgram::build(vs, fs);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    const I420 frame(portraitFrame());
    auto luma = FxTex::make(W / 4, H, GL_RGBA8), lumaOut = FxTex::make(W / 4, H, GL_RGBA8);
    auto chroma = FxTex::make(W / 4, H / 2, GL_RGBA8), chromaOut = FxTex::make(W / 4, H / 2, GL_RGBA8);
    std::vector<uint8_t> chromaBytes(frame.u);
    chromaBytes.insert(chromaBytes.end(), frame.v.begin(), frame.v.end());
    std::vector<uint8_t> back(frame.y.size());
    glUseProgram(copy->id);
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        luma->upload(frame.y.data(), GL_RGBA, GL_UNSIGNED_BYTE);
        chroma->upload(chromaBytes.data(), GL_RGBA, GL_UNSIGNED_BYTE);
        lumaOut->bindTarget();
        glBindTexture(GL_TEXTURE_2D, luma->id);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glReadPixels(0, 0, W / 4, H, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        chromaOut->bindTarget();
        glBindTexture(GL_TEXTURE_2D, chroma->id);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glReadPixels(0, 0, W / 4, H / 2, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    g_copyMs = n ? total / double(n) : 0;
    state.counters["ms"] = g_copyMs;
    glDeleteVertexArrays(1, &vao);
    copy.reset();
    luma.reset();
    lumaOut.reset();
    chroma.reset();
    chromaOut.reset();
    ctx->release();
}

void BM_PassThrough(benchmark::State &state)
{
    runLook(state, FxSettings::neutral());
}

void BM_FilterOnly(benchmark::State &state)
{
    FxSettings s;
    s.filter = std::array<float, 20>{0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0,
                                     0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0};
    runLook(state, s);
}

// The full look's two heavy parts on their own.
void BM_SmoothingOnly(benchmark::State &state)
{
    FxSettings s;
    s.smooth = 0.6f;
    runLook(state, s);
}

void BM_MakeupOnly(benchmark::State &state)
{
    FxSettings s;
    s.lip = {0.8f, 0.1f, 0.2f, 0.7f};
    s.blush = {0.9f, 0.4f, 0.4f, 0.4f};
    runLook(state, s);
}

FxSettings fullLook()
{
    FxSettings s;
    s.filter = std::array<float, 20>{1.05f, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0.95f, 0, 0, 0, 0, 0, 1, 0};
    s.smooth = 0.6f;
    s.lip = {0.8f, 0.1f, 0.2f, 0.7f};
    s.blush = {0.9f, 0.4f, 0.4f, 0.4f};
    FxSticker star;
    star.img = QStringLiteral("star");
    star.screen = true;
    star.anim = QStringLiteral("twinkle");
    star.count = 8;
    s.stickers = {star};
    s.bg = 1;
    return s;
}

void BM_FullLook(benchmark::State &state)
{
    runLook(state, fullLook());
}

// The slowest of the first frames after the look changes, over looks that
// each need program variants of their own; the processor is fresh for each.
// A frame draws with the variants compiled so far, so the look may show in
// steps: `ready_ms` is the longest time from a change until every variant
// the look can reach is compiled.
void BM_WorstFrameAfterLookChange(benchmark::State &state)
{
    std::vector<FxSettings> looks;
    for (int i = 0; i < 4; ++i) {
        FxSettings s = fullLook();
        if (i >= 1)
            s.whiten = 0.4f;
        if (i >= 2)
            s.shadow = {0.3f, 0.2f, 0.5f, 0.6f};
        if (i >= 3)
            s.eyes = 0.3f;
        looks.push_back(s);
    }
    const I420 source(portraitFrame());
    double worst = 0, ready = 0;
    for (auto _ : state) {
        for (const FxSettings &next : looks) {
            state.PauseTiming();
            FxSettings first;
            first.filter = fullLook().filter;
            first.lip = {0.8f, 0.1f, 0.2f, 0.4f};
            LookRig rig(first);
            if (!rig.proc) {
                state.SkipWithError("no ES 3 context");
                return;
            }
            I420 frame = source;
            frame.frame.planes[0] = frame.y.data();
            frame.frame.planes[1] = frame.u.data();
            frame.frame.planes[2] = frame.v.data();
            for (int i = 0; i < 10 || (!rig.proc->face().faces() && i < 200); ++i) {
                rig.proc->handleFrame(frame.frame);
                QThread::msleep(5);
            }
            state.ResumeTiming();
            rig.look = next;
            const auto changed = std::chrono::steady_clock::now();
            // Frames come at 30 a second: the first 15 after the change, then
            // on until the look is whole.
            for (int i = 0; i < 15 || (rig.proc->warming() && i < 3000); ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                rig.proc->handleFrame(frame.frame);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (i < 15)
                    worst = std::max(worst, ms);
                QThread::msleep(static_cast<unsigned long>(std::max(0.0, 33 - ms)));
            }
            state.PauseTiming();
            ready = std::max(ready, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - changed).count());
            state.ResumeTiming();
        }
    }
    state.counters["ready_ms"] = ready;
    reportRatio(state, worst);
}

} // namespace

BENCHMARK(BM_PlainRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopyRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PassThrough)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SmoothingOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MakeupOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullLook)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_WorstFrameAfterLookChange)->Unit(benchmark::kMillisecond)->Iterations(1);

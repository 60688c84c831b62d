#pragma once

#include "FxFace.h"
#include "FxFaceTypes.h"
#include "FxFrame.h"
#include "FxGuard.h"
#include "FxSettings.h"
#include "FxSteady.h"
#include "FxTrack.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FxGlContext;
class FxWarmer;
struct FxTex;
struct FxProgram;

// The two ways a frame cannot be drawn.
enum class FxError { setup, texture };
const char *fxErrorName(FxError error);

// What a processor needs from the plugin. The processor reaches for no
// shared object itself: the plugin hands these in.
struct FxProcessorEnv {
    struct Look {
        FxSettings settings;
        bool compare = false;
    };
    // The current look, copied under the plugin state's lock.
    std::function<Look()> look;
    // The encoded bytes stored under a sprite id (empty when none), copied
    // under the sprite store's lock.
    std::function<QByteArray(const QString &id)> spriteBytes;
    // The guard's report ("bg", "smooth"); called on the main thread.
    std::function<void(const QString &step)> slow;
    // The face worker; a new one (dlib and the mesh model) when unset.
    std::shared_ptr<FxFace> face;
    // Seconds on the sticker animations' clock; since creation when unset.
    std::function<float()> animationTime;
    // Seconds since 1970 that the face's age and the trackers read; the
    // system clock when unset.
    std::function<double()> clock;
};

// A sprite's bytes decoded into premultiplied RGBA, or nothing.
std::optional<QImage> fxDecodeSprite(const QByteArray &bytes);

// The renderer of one attached camera track. handleFrame runs on the media
// engine's streaming thread, one frame at a time; it never touches widgets.
// Only `close` may be called from another thread.
class FxProcessor {
public:
    // Null when no ES 3 context can be made or a program does not build.
    static std::unique_ptr<FxProcessor> create(FxProcessorEnv env, QString *error = nullptr);
    ~FxProcessor();

    // Draws the look into the frame in place. False when the frame goes on
    // unchanged: closed, after four failures in a row, nothing on, or a frame
    // that cannot be drawn (which is counted).
    bool handleFrame(FxFrame &frame) { return handleFrame(frame, frame); }
    // The same into another frame of the upright size (a turned camera).
    bool handleFrame(const FxFrame &in, FxFrame &out);

    // Detaching: every later frame passes through; the face worker stops.
    void close();
    bool closed() const { return m_closed.load(); }

    int failures() const { return m_failures; }
    const FxGuard &guard() const { return m_guard; }
    FxFace &face() { return *m_face; }

    // Whether anything of the look changes a frame.
    static bool isActive(const FxSettings &settings);
    // Whether program variants the look can reach are still being built.
    bool warming() const;
    // Draws every stage over the whole frame: the reference the faster
    // passes are held to (tests).
    void setExact(bool exact) { m_exact = exact; }

private:
    FxProcessor(FxProcessorEnv env);
    bool build(QString *error);

    std::optional<FxError> renderFrame(const FxFrame &in, FxFrame &out, const FxSettings &draw,
                                       const FxSettings &set);
    bool ensureSizes(int W, int H);
    void warmFor(const FxSettings &draw, const FxSettings &set, const std::vector<uint64_t> &drawn);
    // A stand-in of that shape for a texture unit that holds nothing.
    FxTex *standIn(uint32_t shape);
    std::optional<FxError> uprightPass(const FxFrame &in);
    const QImage *readUpright();
    void smoothMask(const QImage &mask);
    // True when the blurred background is ready in m_blur1.
    bool blurBackground(FxTex *mask, int W, int H, int divisor);
    FxTex *spriteTexture(const QString &id);
    std::unique_ptr<FxTex> decodeTexture(const QString &id);
    FxTex *meshUV(const FxValues &points, int W, int H);
    void drawStickers(const std::optional<FxFaces> &faces, const std::optional<FxLandmarks> &landmarks,
                      const std::vector<FxSticker> &stickers, float faceAlpha, int W, int H);
    // `drawn`: the variants the frame wanted, stand-ins or not.
    bool drawMain(const std::vector<float> &u, uint32_t shapes, const FxValues *mesh, int W, int H,
                  std::vector<uint64_t> &drawn);
    std::optional<FxError> writeOut(FxFrame &out, int W, int H);
    void reportSlow(const QString &step);
    double wallClock() const;

    FxProcessorEnv m_env;
    // The contexts frames are drawn on, and the main pass's variants.
    std::unique_ptr<FxWarmer> m_warm;
    int m_lane = 0; // the one this frame holds

    struct Programs;
    std::unique_ptr<Programs> m_prog;
    std::vector<uint64_t> m_reach;
    size_t m_reachDrawn = 0;
    // The shape each main-pass texture unit had when it last held a texture:
    // its stand-in keeps it, so a mask or mesh that comes and goes does not
    // make the program compile again.
    std::array<uint32_t, 7> m_unitShape{};
    std::map<uint32_t, std::unique_ptr<FxTex>> m_standIns;
    unsigned m_meshVbo = 0, m_meshIndex = 0;

    // Camera planes as uploaded.
    std::unique_ptr<FxTex> m_lumaIn, m_chromaIn, m_rgbIn;
    fx::FxUploadPlanes m_planes;

    // Per-size resources.
    int m_poolW = 0, m_poolH = 0;
    std::unique_ptr<FxTex> m_texA, m_texB, m_blur1, m_blur2, m_quarter, m_uvTex, m_yuvOut;
    std::vector<uint8_t> m_yuvBytes, m_rgbaBytes;
    // Where the mesh texture may still hold the last mesh drawn; the rest of
    // it is clear.
    QRect m_uvDirty;
    // The upright image on the CPU for the trackers and the face worker; a
    // buffer still held by the worker is not written again.
    std::array<QImage, 3> m_upright;
    const QImage *m_uprightNow = nullptr;

    // Across frames.
    std::unique_ptr<FxTex> m_empty, m_atlas;
    std::array<std::unique_ptr<FxTex>, 2> m_lashTex;
    int m_lashFlip = 0;
    bool m_lashHas = false;
    std::array<std::unique_ptr<FxTex>, 2> m_maskSmooth;
    int m_maskFlip = 0;
    bool m_maskHas = false;
    std::unique_ptr<FxTex> m_maskTex;
    int m_maskVersion = -1;
    std::map<QString, std::unique_ptr<FxTex>> m_sprites;
    // Textures of images the look no longer draws are let go (context current).
    void releaseUnused(const FxSettings &look);

    std::shared_ptr<FxFace> m_face;
    FxTrack m_track, m_mouthTrack;
    FxSteady m_steady;

    int m_failures = 0;
    bool m_exact = false;
    std::atomic<bool> m_closed{false};
    std::array<float, 32> m_taps{};
    FxGuard m_guard;
    std::chrono::steady_clock::time_point m_start;
};

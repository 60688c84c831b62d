#pragma once

#include "FxFaceTypes.h"

#include <deque>
#include <functional>
#include <optional>
#include <tuple>

// Follows a small luminance patch (around the eyes, or the mouth) from frame
// to frame, and keeps the motion history that carries landmarks from the
// time of their analysed frame to the present. Renderer thread only.
class FxTrack {
public:
    static constexpr int kCols = 80;
    static constexpr int kRows = 40;
    static constexpr int kHistory = 64;

    struct Entry {
        double time;
        float dx, dy;
    };

    void reset();
    // patchAtPrev: the current frame sampled over prevRect (absent without one);
    // patchNew: the current frame sampled over rect.
    void update(const std::optional<FxValues> &patchAtPrev, const FxValues &patchNew, const FxValues &rect, double now);
    // Motion between frame time t0 and now, in frame fractions.
    std::optional<FxPoint> shift(double since, double now) const;

    std::optional<FxValues> prevRect;
    std::optional<FxValues> prev;
    float dx = 0, dy = 0;
    float vx = 0, vy = 0;
    double lastT = 0;
    std::deque<Entry> hist;
};

namespace fx {

FxValues eyeRect(const FxLandmarks &landmarks, float aspect);
std::optional<FxValues> mouthRect(const FxLandmarks &landmarks, float aspect);
// Samples a 32-bit BGRA frame into an 80 x 40 luminance patch over rect.
FxValues samplePatch(const unsigned char *base, int bytesPerRow, int width, int height, const FxValues &rect);
// The same over any picture of width x height: lum(x, y) is the luminance
// 0..1 of pixel (x, y).
FxValues samplePatch(const std::function<float(int, int)> &lum, int width, int height, const FxValues &rect);
// Displacement in cells that carries previous onto current.
std::optional<FxPoint> matchPatch(const FxValues &previous, const FxValues &current, int cols = FxTrack::kCols,
                                  int rows = FxTrack::kRows);

FxLandmarks transformLandmarks(const FxLandmarks &landmarks, float tx, float ty, float angle, float scale,
                               float aspect);
std::optional<FxLandmarks> moveMain(const FxFaces &faces, const FxTrack *tracker, double now);
// The given landmarks with both lip outlines carried by the mouth tracker.
std::optional<FxLandmarks> moveMouth(const std::optional<FxLandmarks> &landmarks, const FxTrack &eyeTracker,
                      const FxTrack &mouthTracker, double now, const FxFaces &faces);

} // namespace fx

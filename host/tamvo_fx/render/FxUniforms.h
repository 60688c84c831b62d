#pragma once

#include "FxFaceTypes.h"
#include "FxSettings.h"

#include <array>
#include <optional>
#include <vector>

namespace fx {

// The 16 smoothing offsets: a ring of 8 at radius 1 from 0 degrees, then a
// ring of 8 at radius 2 turned by half a step.
std::array<float, 32> smoothingTaps();

// Pairs scaled, then the first pair again (a closed outline). Needs one pair.
FxValues pixelLoop(const FxValues &values, float sx, float sy);
// Every value scaled: even positions by sx, odd by sy.
FxValues pixelLine(const FxValues &values, float sx, float sy);

struct FxGuardFlags {
    bool smoothLight = false;
    bool smoothOff = false;
};

// The main pass's uniform block: 83 vectors of four floats in field order.
// faceAlpha is the face strength; without landmarks (or at 0) every face
// field takes its default.
std::vector<float> mainUniforms(const FxSettings &settings, const std::optional<FxLandmarks> &landmarks, int bgMode,
                                float faceAlpha, float W, float H, const std::array<float, 32> &taps,
                                FxGuardFlags guard);

// Centre and mean edge distance of the iris starting at point `start`, in pixels.
std::array<float, 4> irisCircle(int start, const FxValues &points, float W, float H);

// The 468 mesh vertices (x, y in frame fractions, then the atlas u, v).
std::vector<float> meshVertices(const FxValues &points);

} // namespace fx

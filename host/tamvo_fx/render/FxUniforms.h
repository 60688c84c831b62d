#pragma once

#include "FxFaceTypes.h"
#include "FxSettings.h"

#include <QRect>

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

// The pixels of a W x H frame that the face mesh's points (frame fractions)
// span; the whole frame when a point is not a number.
QRect meshBounds(const FxValues &points, int W, int H);

// Where the main pass's face stages can change a pixel of a W x H frame, in
// pixels from the top-left: the face (shaping, the face's skin, makeup) and,
// inside it, the eyes (their masks and the concealer). Both are empty when
// the block has no face. `mesh` is the face mesh's points (frame fractions)
// when its makeup is drawn this frame.
struct FxMainRegions {
    QRect face, eyes;
};
FxMainRegions mainRegions(const float *u, int W, int H, const FxValues *mesh = nullptr);

// Every main-pass variant a look can reach, frame by frame: with and without
// a face (and its mesh), with the background and smoothing switched off by
// the guard or not, and each region's variant. Most wanted first.
std::vector<unsigned> reachableMainParts(const FxSettings &settings, const std::array<float, 32> &taps);

} // namespace fx

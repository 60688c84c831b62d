#pragma once

#include "FxFaceTypes.h"

#include <optional>
#include <utility>

// Face geometry: the landmark builders and the fits, frames and mesh moves
// around them. Pure functions of their inputs, usable from any thread.

namespace fx {

inline constexpr float kPi = 3.1415925f;

// floor + (1 - floor) * smoothstep((x - lo) / span)
float rampWeight(float x, float lo, float span, float floor);

// Stable sort of points by their angle around centre, in the even space
// (x, y / aspect): starts just after straight left and runs clockwise on screen.
void angleOrder(FxPoints &points, FxPoint centre);

// [cx, cy, width, height] of the ellipse with the outline's extent and area.
FxValues eyeEllipse(const FxPoints &points, float aspect);
// Least-squares y = a x^2 + b x + c as (a, b, c); absent when degenerate.
std::optional<std::array<float, 3>> fitParabola(const std::vector<float> &xs, const std::vector<float> &ys);
// Five samples of the eyebrow's parabola as x, y pairs, then its thickness.
FxValues browLine(const FxPoints &points, float aspect);
// n points at equal steps along the closed outline, as 2n values.
FxValues resampleLoop(const FxPoints &points, int n, float aspect);

FxLandmarks buildLandmarks(const FxPoints &eyeA, const FxPoints &eyeB, const FxPoints &lipsOuter,
                           const FxPoints &lipsInner, const FxPoints &browA, const FxPoints &browB, float aspect,
                           const FxPoints &nose);

FxPoints meshPoints(const std::vector<int> &indices, const FxValues &mesh);
// Requires a mesh of at least 956 values.
FxLandmarks landmarksFromMesh(const FxValues &mesh, float aspect);
// Absent when the observation has no regions or lacks one the builder reads.
std::optional<FxLandmarks> landmarksFromVision(const FxFaceObservation &observation, float width, float height);

FaceFrame faceFrame(const FxLandmarks &landmarks, float aspect);
FxPoint pointsCentre(const FxValues &values);

// The current mesh pulled towards the previous one where it barely moved.
FxValues smoothMesh(const FxValues &previous, const FxValues &current, float aspect);
// Points made with the landmarks `from`, moved to match the landmarks `to`.
FxValues carryMesh(const FxValues &points, const FxLandmarks &from, const FxLandmarks &to, float aspect);

// Detector regions in frame fractions.
FxPoints regionPoints(const FxPoints &region, float width, float height);
// Mean of fraction points, in pixels; (0, 0) for none.
FxPoint eyeCentre(const FxPoints &points, float width, float height);
// True when a goes before b: a face with landmarks first, then the larger box.
bool faceOrder(const FxFaceObservation &a, const FxFaceObservation &b);
// Points (frame fractions) and eye-line angle (pixels, y down) of the largest face with landmarks.
std::optional<std::pair<FxPoints, float>> visionSeed(const std::vector<FxFaceObservation> &observations, float width,
                                                     float height);

} // namespace fx

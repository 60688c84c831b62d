#pragma once

#include "FxFaceTypes.h"

#include <optional>

class FxTrack;

// Smooths the step between successive face snapshots: a new snapshot that
// follows closely is settled against the previous output part by part (small
// changes taken over in part, large ones at once), then cross-faded from the
// previous output for 0.08 s. One per frame processor, renderer thread only.
class FxSteady {
public:
    std::optional<FxFaces> stepFaces(const std::optional<FxFaces> &faces, const FxTrack *track, double now);
    std::optional<FxLandmarks> fadeLandmarks(const std::optional<FxLandmarks> &landmarks, const FxTrack *track,
                                             double now);

    static FxLandmarks settle(const FxLandmarks &previous, const FxLandmarks &current,
                              const std::optional<FxPoint> &shift, float aspect);

    double srcTime = -1;
    double srcSeen = -1;
    std::optional<FxFaces> out;
    std::optional<FxFaces> prevOut;
    double switched = 0;
};

namespace fx {

FxValues toFaceFrame(const FxValues &values, const FaceFrame &frame);
FxValues fromFaceFrame(const FxValues &values, const FaceFrame &frame);
// Over the points after the first pair: mean x, mean y and the mean |y - my| (at least 1e-4).
std::array<float, 3> contourStats(const FxValues &values);
FxValues normaliseContour(const FxValues &values, float mx, float my, float spread);
float meanPointDistance(const FxValues &a, const FxValues &b);
FxValues lerpValues(const FxValues &a, const FxValues &b, float t);

} // namespace fx

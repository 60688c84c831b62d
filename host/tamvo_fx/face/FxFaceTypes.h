#pragma once

#include <array>
#include <optional>
#include <vector>

// Face data shared by the analysis worker, the tracker, the stabiliser and the
// renderer. Positions are fractions of the analysed frame (x of its width, y of
// its height, origin top left); lengths are fractions of the frame width.

using FxPoint = std::array<float, 2>;
using FxPoints = std::vector<FxPoint>;
using FxValues = std::vector<float>;

// The main face in a fixed number of values whatever the source.
struct FxLandmarks {
    FxValues eyeL;  // 4: centre x, centre y, width, height of the eye further left in the image
    FxValues eyeR;  // 4
    FxValues lipsO; // 32: 16 points along the outer lip outline
    FxValues lipsI; // 24: 12 points along the inner lip outline
    FxValues eyePL; // 24: 12 points along the left eye outline
    FxValues eyePR; // 24
    FxValues browL; // 10: 5 points of the left eyebrow line, by x
    FxValues browR; // 10
    FxValues browT; // 2: eyebrow thickness, left then right
    FxValues nose;  // 6: midX, baseY, leftX, leftY, rightX, rightY

    bool operator==(const FxLandmarks &) const = default;
};

// The two eyes as a frame: centre (cy already divided by aspect), roll and eye distance.
struct FaceFrame {
    float cx = 0, cy = 0, angle = 0, dist = 0, aspect = 1;
};

// One snapshot of the face analysis, copied whole when read.
struct FxFaces {
    std::vector<FxValues> boxes; // each [x, y, w, h]; main face first
    std::optional<FxLandmarks> main;
    double time = 0; // the renderer's time of the analysed frame (s since 1970)
    double seen = 0; // wall-clock time the snapshot was stored
    float aspect = 1;
    float vx = 0, vy = 0; // eye midpoint velocity, frame fractions per second
    float va = 0;         // eye line angular velocity, rad/s, within [-6, 6]
    float vs = 0;         // d ln(eye distance) / dt, within [-3, 3]
    std::optional<FxValues> mesh;     // 956 values when the face mesh made this snapshot
    std::optional<FxLandmarks> meshMain;
};

// Landmark regions of one detected face, in pixels of the analysed frame.
// An empty region means the detector did not supply it.
struct FxFaceRegions {
    FxPoints leftEye, rightEye, outerLips, innerLips, leftEyebrow, rightEyebrow, nose, allPoints;
};

// One face found by the detector: its box in frame fractions [x, y, w, h]
// (origin top left) and, when the shape predictor ran, its regions.
struct FxFaceObservation {
    FxValues box;
    std::optional<FxFaceRegions> landmarks;
};

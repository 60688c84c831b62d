#pragma once

#include "FxFaceTypes.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The platform's face analysis as the worker uses it: faces with their
// landmark regions, and the person mask, from one frame in one call.
class FxVision {
public:
    struct Result {
        std::vector<FxFaceObservation> faces; // detector order
        std::optional<QImage> mask;           // 8-bit, one channel; 1 = person
        QString error;                        // empty when every request succeeded
    };

    virtual ~FxVision() = default;
    // `frame` is 32-bit BGRA. Requests not asked for give nothing.
    virtual Result perform(const QImage &frame, bool landmarks, bool segmentation) = 0;
};

// dlib's HOG detector and 68-point shape predictor for faces, the selfie
// segmentation model for the mask. One per worker; the predictor and the
// segmentation model are shared by the workers alive and freed with the last.
class FxDlibVision : public FxVision {
public:
    FxDlibVision();
    ~FxDlibVision() override;
    Result perform(const QImage &frame, bool landmarks, bool segmentation) override;

    // Faces only (no regions when `landmarks` is false).
    std::vector<FxFaceObservation> detect(const QImage &frame, bool landmarks, QString *error);

    // Whether any worker holds the shape predictor now (tests).
    static bool predictorLoaded();

    // Frames are scaled down to this longer side for detection.
    static constexpr int kDetectSide = 640;

private:
    struct Detector;
    std::unique_ptr<Detector> m_detector;
};

// Regions of the 68-point layout (pixels) in the detector's region names.
FxFaceRegions fxRegionsFrom68(const FxPoints &points68);

#pragma once

#include "FxFaceTypes.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class FxNet;

// A rotated square of the frame around the face: centre and side in pixels,
// rotation in radians (the eye line, y down).
struct FxMeshRoi {
    float cx = 0, cy = 0, size = 0, angle = 0;
};

// The tracking state of one worker: the region the last prediction left.
struct FxMeshRegion {
    std::optional<FxMeshRoi> roi;
    double roiTime = 0;
};

// The face-mesh model: 478 face points from a rotated square of the frame.
// With the attention model the lips, eyes and irises come refined from the
// network; with the plain model the ten iris points are derived from the eye
// contours.
// One network is shared by every worker; a prediction (input fill, run,
// read-out) holds the model's lock, while each worker keeps its own region.
class FxCoreMesh {
public:
    // The model from the resource folder, shared while anyone holds it and
    // loaded again after the last holder let it go; null when the model is
    // missing or does not open.
    static std::shared_ptr<FxCoreMesh> shared();
    // Loads a model file; null (with a log line when the file exists but does not open).
    static std::unique_ptr<FxCoreMesh> load(const QString &path);
    ~FxCoreMesh();

    // Side of the square input, as the model declares it.
    int inputSize() const { return m_size; }
    // Whether the iris points come from the network (false: from the eye contours).
    bool irisesFromModel() const { return m_out.lips >= 0; }

    std::optional<FxValues> predictMesh(const QImage &frame, FxMeshRegion &region, float cx, float cy, float size,
                                        float angle, double time);
    std::optional<FxValues> seedMesh(const QImage &frame, FxMeshRegion &region, const FxPoints &seed, double time,
                                     float angle);

    // The last presence score of a prediction, as the model's logit (>= 0: a face).
    float lastScore() const;

    // Samples the rotated square into side x side RGB values of 0..1 (row-major,
    // channels interleaved). False for a frame that is not 32-bit BGRA.
    static bool fillInput(const QImage &frame, float cx, float cy, float size, float angle, float *out, int side);
    static std::optional<FxMeshRoi> roiFromPoints(const FxPoints &points, float angle, float scale);
    // Ten iris points (two eyes: centre, then four edge points) from the face points (pixels, x,y pairs).
    static void deriveIrises(float *points478xy);

private:
    struct Outputs {
        int mesh = -1, score = -1;
        int lips = -1, eyeA = -1, eyeB = -1, irisA = -1, irisB = -1; // attention model only
    };
    FxCoreMesh(std::unique_ptr<FxNet> net, int size, Outputs outputs);
    // The 478 points in model input pixels, as x, y pairs.
    void readPoints(float *points) const;

    std::mutex m_lock; // one prediction at a time
    std::unique_ptr<FxNet> m_net;
    int m_size = 0;
    Outputs m_out;
    float m_lastScore = -1;
};

// Accepts only frames whose bytes are B, G, R, A (or X) per pixel.
bool fxIsBgra(const QImage &frame);

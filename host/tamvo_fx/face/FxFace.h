#pragma once

#include "FxCoreMesh.h"
#include "FxFaceTypes.h"
#include "FxVision.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FxSerialQueue;

// A process-wide optional source of face meshes (frame, time in whole
// milliseconds) -> 956 values. Unset, the built-in model is used.
struct TamvoFxMesh {
    using Provider = std::function<std::optional<FxValues>(const QImage &, qint64)>;
    static void setProvider(Provider provider);
    static Provider provider();
};

// The face analysis worker of one attached track. The renderer hands it at
// most one frame at a time; the worker analyses it on its own serial thread
// and publishes an FxFaces snapshot and a person mask. Never touches widgets.
class FxFace : public std::enable_shared_from_this<FxFace> {
public:
    using MeshSource = std::function<FxCoreMesh *()>;

    // vision: the detector to use (dlib's when null); mesh: where the shared
    // mesh model comes from (FxCoreMesh::shared, held by this worker, when empty).
    static std::shared_ptr<FxFace> create(std::shared_ptr<FxVision> vision = nullptr, MeshSource mesh = {});
    ~FxFace();

    // The renderer's side: when neither busy nor closed and something is
    // wanted, marks the worker busy and queues one job. False when nothing was
    // queued. The frame is kept (shared) until the job ends: the caller must not
    // write into its pixels afterwards.
    bool submit(bool wantFaces, const QImage &frame, bool wantMask, double time);

    std::optional<FxFaces> faces() const;
    struct Mask {
        std::optional<QImage> image;
        int version = 0;
    };
    Mask mask() const;
    bool busy() const;

    // Detaching the track: no new job starts; a queued one still finishes.
    void close() { m_closed = true; }
    bool closed() const { return m_closed; }

    // The job body. The worker is held weakly: a released worker makes it a no-op.
    static void processFrame(const std::weak_ptr<FxFace> &worker, bool wantFaces, const QImage &pixelBuffer,
                             bool wantMask, double time, float width, float height);

    // The next snapshot from the stored one: velocities and box blending.
    static FxFaces nextSnapshot(const std::optional<FxFaces> &prev, std::vector<FxValues> boxes,
                                std::optional<FxLandmarks> main, std::optional<FxValues> mesh, float aspect,
                                double time, double seen);

    // Vision failures over the worker's life (read on its queue).
    int errors() const { return m_errors; }

private:
    FxFace(std::shared_ptr<FxVision> vision, MeshSource mesh);

    void analyse(bool wantFaces, const QImage &pixelBuffer, bool wantMask, double time, float width, float height,
                 std::optional<FxValues> &mesh, std::vector<FxFaceObservation> &observations,
                 std::optional<QImage> &mask);
    void countFailure(const QString &error);
    void facesFromMesh(FxValues mesh, float aspect, double time);
    void facesFromVision(std::vector<FxFaceObservation> observations, float width, float height, double time);
    void storeFaces(std::vector<FxValues> boxes, std::optional<FxLandmarks> main, std::optional<FxValues> mesh,
                    float aspect, double time);

    std::unique_ptr<FxSerialQueue> m_queue;
    mutable std::mutex m_lock; // guards _busy, _faces, _mask, _maskVersion
    std::shared_ptr<FxVision> m_vision;
    MeshSource m_meshSource;
    bool _busy = false;
    std::optional<FxFaces> _faces;
    std::optional<QImage> _mask;
    int _maskVersion = 0;
    std::atomic<bool> m_closed{false};
    int m_errors = 0;          // used on the queue only
    FxMeshRegion m_region;     // this worker's mesh tracking region (queue only)
};

/*
 * Runs the face analysis of one track away from the renderer's thread. submit claims the busy flag
 * and queues a job; processFrame runs analyse without the lock, then publishes the results and
 * frees the worker under m_lock. analyse takes a mesh from the provider or the mesh model, and the
 * detector steps in when the model has none. Both kinds of result end in storeFaces, which builds
 * the new snapshot from the stored one. m_errors and m_region have no lock and rely on jobs
 * running one after another.
 */
#include "FxFace.h"

#include "FxGeometry.h"
#include "FxLog.h"
#include "FxMeshTopology.h"
#include "FxSerialQueue.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

std::mutex providerLock;
// The reference is only good while providerLock is held, since another thread may assign the slot.
TamvoFxMesh::Provider &providerSlot()
{
    static TamvoFxMesh::Provider provider;
    return provider;
}

double wallClock()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

void TamvoFxMesh::setProvider(Provider provider)
{
    std::lock_guard guard(providerLock);
    providerSlot() = std::move(provider);
}

// Returns a copy, so the caller runs the provider outside the lock and a replacement during the
// call does no harm to it.
TamvoFxMesh::Provider TamvoFxMesh::provider()
{
    std::lock_guard guard(providerLock);
    return providerSlot();
}

std::shared_ptr<FxFace> FxFace::create(std::shared_ptr<FxVision> vision, MeshSource mesh)
{
    if (!vision)
        vision = std::make_shared<FxDlibVision>();
    if (!mesh) {
        // The worker holds the shared model for its life, asked for once.
        struct Held {
            bool asked = false;
            std::shared_ptr<FxCoreMesh> mesh;
        };
        mesh = [held = std::make_shared<Held>()] {
            // A separate flag remembers a null answer too, so a model that is absent is not asked
            // for again on each frame.
            if (!held->asked) {
                held->asked = true;
                held->mesh = FxCoreMesh::shared();
            }
            return held->mesh.get();
        };
    }
    // The constructor is private, which rules out make_shared; shared ownership is required
    // because submit calls weak_from_this.
    return std::shared_ptr<FxFace>(new FxFace(std::move(vision), std::move(mesh)));
}

FxFace::FxFace(std::shared_ptr<FxVision> vision, MeshSource mesh)
    : m_queue(std::make_unique<FxSerialQueue>("tamvo.fx.face")), m_vision(std::move(vision)),
      m_meshSource(std::move(mesh))
{
}

// Defined here because the header only forward declares FxSerialQueue, and unique_ptr needs the
// full type to delete it.
FxFace::~FxFace() = default;

bool FxFace::submit(bool wantFaces, const QImage &frame, bool wantMask, double time)
{
    if (!wantFaces && !wantMask)
        return false;
    {
        // Test and set happen under one lock, so two callers cannot both claim the worker. A
        // refused frame is not stored.
        std::lock_guard guard(m_lock);
        if (_busy || m_closed)
            return false;
        _busy = true;
    }
    const float width = float(frame.width()), height = float(frame.height());
    // A weak reference lets the worker be released while its job is still waiting.
    std::weak_ptr<FxFace> weak = weak_from_this();
    // The job keeps the frame alive until it ends.
    m_queue->async([weak, wantFaces, frame, wantMask, time, width, height] {
        processFrame(weak, wantFaces, frame, wantMask, time, width, height);
    });
    return true;
}

std::optional<FxFaces> FxFace::faces() const
{
    std::lock_guard guard(m_lock);
    return _faces;
}

FxFace::Mask FxFace::mask() const
{
    // Image and version are read under the same lock, so they belong together.
    std::lock_guard guard(m_lock);
    return {_mask, _maskVersion};
}

bool FxFace::busy() const
{
    std::lock_guard guard(m_lock);
    return _busy;
}

void FxFace::processFrame(const std::weak_ptr<FxFace> &worker, bool wantFaces, const QImage &pixelBuffer,
                          bool wantMask, double time, float width, float height)
{
    const std::shared_ptr<FxFace> self = worker.lock();
    if (!self)
        return;

    std::optional<FxValues> mesh;
    std::vector<FxFaceObservation> observations;
    std::optional<QImage> mask;
    // Runs without m_lock, so readers and submit never wait for the detector. Outputs filled
    // before an exception are still published below: if seeding throws, the observations already
    // found are used.
    try {
        self->analyse(wantFaces, pixelBuffer, wantMask, time, width, height, mesh, observations, mask);
    } catch (const std::exception &e) {
        // Whatever went wrong, the job still ends and frees the worker.
        self->countFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        self->countFailure(QStringLiteral("unknown error"));
    }

    // Results and the busy flag change under one lock, so whoever sees the worker idle also sees
    // what its last job published.
    std::lock_guard guard(self->m_lock);
    try {
        // A mesh that is too short is passed over in favour of the observations. With neither, the
        // previous snapshot stays, with its old time.
        if (mesh && mesh->size() >= size_t(fx::topology::kMeshValues))
            self->facesFromMesh(std::move(*mesh), width / height, time);
        else if (wantFaces && !observations.empty())
            self->facesFromVision(std::move(observations), width, height, time);
        // Without a new mask the old image and version stay, so a changed version means a new
        // image.
        if (mask) {
            self->_mask = std::move(mask);
            ++self->_maskVersion;
        }
    } catch (const std::exception &) {
        // Out of memory while building the snapshot: keep the previous one.
    }
    self->_busy = false;
}

void FxFace::countFailure(const QString &error)
{
    // All failures are counted but only the first three are logged, so a detector that fails on
    // each frame cannot flood the log.
    ++m_errors;
    if (m_errors <= 3)
        fxLog() << "Vision falhou " << error;
}

void FxFace::analyse(bool wantFaces, const QImage &pixelBuffer, bool wantMask, double time, float width, float height,
                     std::optional<FxValues> &mesh, std::vector<FxFaceObservation> &observations,
                     std::optional<QImage> &mask)
{
    bool runLandmarks = false;
    FxCoreMesh *model = nullptr;
    if (wantFaces) {
        // With a provider set, the model and the landmark detector are left out: if it returns
        // nothing, this frame yields no faces.
        if (const auto provider = TamvoFxMesh::provider()) {
            mesh = provider(pixelBuffer, qint64(time * 1000.0));
        } else {
            model = m_meshSource();
            FxMeshRegion &region = m_region;
            // Tracking goes on only from a region less than 0.6 s away in either direction.
            // Otherwise the region is dropped and the detector has to find the face again.
            if (model && region.roi && std::fabs(time - region.roiTime) < 0.6) {
                const FxMeshRoi r = *region.roi;
                mesh = model->predictMesh(pixelBuffer, region, r.cx, r.cy, r.size, r.angle, time);
            } else {
                region.roi.reset();
            }
            if (!mesh)
                runLandmarks = true;
        }
    }

    FxVision::Result result;
    // One call serves both wishes, and a frame tracked by mesh with no mask wanted skips the
    // detector altogether.
    if (runLandmarks || wantMask) {
        result = m_vision->perform(pixelBuffer, runLandmarks, wantMask);
        if (!result.error.isEmpty())
            countFailure(result.error);
    }
    if (runLandmarks)
        observations = std::move(result.faces);

    // Reached only after the landmark run above, so the seed comes from this same frame. If
    // seeding fails, the observations remain for facesFromVision.
    if (model && !mesh) {
        if (const auto seed = fx::visionSeed(observations, width, height))
            mesh = model->seedMesh(pixelBuffer, m_region, seed->first, time, seed->second);
    }

    if (wantMask)
        mask = std::move(result.mask);
}

// Called with m_lock held, as it reads and replaces _faces.
void FxFace::facesFromMesh(FxValues mesh, float aspect, double time)
{
    // The stored mesh is itself smoothed, so the filter builds on its own output. A gap of 0.5 s
    // or more, or time standing still or running back, starts afresh.
    if (_faces && _faces->mesh && _faces->mesh->size() == mesh.size() && time - _faces->time > 0
        && time - _faces->time < 0.5)
        mesh = fx::smoothMesh(*_faces->mesh, mesh, aspect);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int k = 0; k < fx::topology::kMeshPoints; ++k) {
        minX = std::min(minX, mesh[2 * k]);
        maxX = std::max(maxX, mesh[2 * k]);
        minY = std::min(minY, mesh[2 * k + 1]);
        maxY = std::max(maxY, mesh[2 * k + 1]);
    }
    std::vector<FxValues> boxes{{minX, minY, maxX - minX, maxY - minY}};
    // Must come before the next line, which moves the mesh away.
    FxLandmarks main = fx::landmarksFromMesh(mesh, aspect);
    storeFaces(std::move(boxes), std::move(main), std::move(mesh), aspect, time);
}

void FxFace::facesFromVision(std::vector<FxFaceObservation> observations, float width, float height, double time)
{
    // Puts the main face first for front() below, which needs at least one observation; the caller
    // checks that.
    std::stable_sort(observations.begin(), observations.end(), fx::faceOrder);
    if (observations.size() > 3)
        observations.resize(3);
    std::vector<FxValues> boxes;
    // A malformed box becomes four zeros rather than being skipped, so box positions still match
    // the sorted faces.
    for (const auto &o : observations)
        boxes.push_back(o.box.size() >= 4 ? FxValues(o.box.begin(), o.box.begin() + 4) : FxValues(4, 0.f));
    auto main = fx::landmarksFromVision(observations.front(), width, height);
    storeFaces(std::move(boxes), std::move(main), std::nullopt, width / height, time);
}

void FxFace::storeFaces(std::vector<FxValues> boxes, std::optional<FxLandmarks> main, std::optional<FxValues> mesh,
                        float aspect, double time)
{
    _faces = nextSnapshot(_faces, std::move(boxes), std::move(main), std::move(mesh), aspect, time, wallClock());
}

FxFaces FxFace::nextSnapshot(const std::optional<FxFaces> &prev, std::vector<FxValues> boxes,
                             std::optional<FxLandmarks> main, std::optional<FxValues> mesh, float aspect, double time,
                             double seen)
{
    float vx = 0, vy = 0, va = 0, vs = 0;
    // Outside this window the velocities stay zero and the boxes are taken unblended, since the
    // old snapshot says nothing useful about current motion.
    if (prev && time > prev->time && time - prev->time < 0.5) {
        const float dt = float(time - prev->time);
        if (main && prev->main) {
            const FxLandmarks &n = *main, &p = *prev->main;
            const float mx = (n.eyeL[0] + n.eyeR[0]) / 2, my = (n.eyeL[1] + n.eyeR[1]) / 2;
            const float pmx = (p.eyeL[0] + p.eyeR[0]) / 2, pmy = (p.eyeL[1] + p.eyeR[1]) / 2;
            const float dx = mx - pmx, dy = my - pmy;
            const float dist = std::hypot(dx, dy);
            const float s = n.eyeL[2];
            // Distances are judged by eye width. At a width of 0.05, a jump of 0.3 or more counts
            // as a different face and clears all velocities, while a shift below 0.0025 counts as
            // standing still.
            if (dist < 6 * s) {
                if (dist >= 0.05f * s) {
                    // Blends the new speed with the old: 0.01 in 0.04 s is 0.25 per second, and
                    // with a previous 0.1 gives 0.15 + 0.04 = 0.19.
                    vx = 0.6f * dx / dt + 0.4f * prev->vx;
                    vy = 0.6f * dy / dt + 0.4f * prev->vy;
                }
                auto eyeLine = [aspect](const FxLandmarks &l, float *angle, float *length) {
                    const float ex = l.eyeR[0] - l.eyeL[0], ey = (l.eyeR[1] - l.eyeL[1]) / aspect;
                    *angle = std::atan2(ey, ex);
                    *length = std::hypot(ex, ey);
                };
                float a1, l1, a0, l0;
                eyeLine(n, &a1, &l1);
                eyeLine(p, &a0, &l0);
                float da = a1 - a0;
                // Takes the short way round: from -3.0 to 3.0 the difference of 6.0 becomes about
                // -0.283.
                if (da > 3.1415925f)
                    da -= 6.283185f;
                else if (da < -3.1415925f)
                    da += 6.283185f;
                // The logarithm makes growing and shrinking by the same factor equal and opposite;
                // zero lengths would have no logarithm.
                const float ds = l1 > 0 && l0 > 0 ? std::log(l1 / l0) : 0.f;
                // Changes below 0.015 are treated as jitter, and the old velocity fades to 30
                // percent instead of stopping dead.
                va = std::fabs(da) < 0.015f ? 0.3f * prev->va : std::clamp(0.4f * prev->va + 0.6f * da / dt, -6.f, 6.f);
                vs = std::fabs(ds) < 0.015f ? 0.3f * prev->vs : std::clamp(0.4f * prev->vs + 0.6f * ds / dt, -3.f, 3.f);
            }
        }
        // Boxes are paired by index, so they blend only when the count is unchanged. Each value
        // goes 65 percent of the way: 0.40 towards 0.50 gives 0.465.
        if (prev->boxes.size() == boxes.size()) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                const FxValues &pb = prev->boxes[i];
                for (size_t j = 0; j < boxes[i].size() && j < pb.size(); ++j)
                    boxes[i][j] = pb[j] + 0.65f * (boxes[i][j] - pb[j]);
            }
        }
    }
    FxFaces f;
    f.boxes = std::move(boxes);
    // Copied, not moved, because main may still be needed for meshMain below.
    f.main = main;
    f.time = time;
    f.seen = seen;
    f.aspect = aspect;
    f.vx = vx;
    f.vy = vy;
    f.va = va;
    f.vs = vs;
    if (mesh) {
        f.mesh = std::move(mesh);
        f.meshMain = std::move(main);
    }
    return f;
}

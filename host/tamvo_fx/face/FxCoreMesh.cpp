/*
 * Runs the face-mesh network on a rotated square of a frame and returns the points as fractions of
 * the frame's width and height. predictMesh() samples the square, runs the network, checks the
 * score, maps the points back to the frame and leaves the square for the next prediction in the
 * caller's region. seedMesh() starts from rough points and predicts twice. The network, its
 * buffers and the last score are shared under m_lock, while the region is the caller's own and is
 * not locked.
 */
#include "FxCoreMesh.h"

#include "FxLog.h"
#include "FxMeshTopology.h"
#include "FxModelSlot.h"
#include "FxResources.h"
#include "model/FxNet.h"

#include <QFileInfo>
#include <QSysInfo>

#include <cmath>

bool fxIsBgra(const QImage &frame)
{
    // These formats store a pixel as one 32-bit word, 0xAARRGGBB, which lies in memory as B, G, R,
    // A only on a little-endian machine. fillInput() relies on those byte positions.
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    switch (frame.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<FxCoreMesh> FxCoreMesh::shared()
{
    static auto *slot = new FxModelSlot<FxCoreMesh>; // outlives workers still ending at exit
    return slot->get([]() -> std::unique_ptr<FxCoreMesh> {
        const QString dir = fx::resourceDir();
        if (!QFileInfo(dir).isDir()) {
            // A broken installation: run without the mesh rather than stop.
            fxLog() << "recursos não encontrados: " << dir;
            return nullptr;
        }
        // The model with refined irises is preferred; if it is missing or does not load, the plain
        // one is tried.
        const QString iris = fx::resourcePath(QLatin1String(fx::kMeshIrisModelFile));
        if (QFileInfo(iris).isFile()) {
            if (auto mesh = load(iris))
                return mesh;
        }
        return load(fx::resourcePath(QLatin1String(fx::kMeshModelFile)));
    });
}

std::unique_ptr<FxCoreMesh> FxCoreMesh::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    std::string error;
    auto net = FxNet::load(path.toStdString(), &error);
    Outputs out;
    if (net) {
        using namespace fx::topology;
        // Name and element count must both match, so an output of the same name but another layout
        // is not used.
        auto named = [&](const char *name, int64_t size) {
            for (int i = 0; i < net->outputCount(); ++i)
                if (net->outputName(i) == name && net->outputSize(i) == size)
                    return i;
            return -1;
        };
        out.mesh = named("output_mesh_identity", 3 * kFacePoints);
        out.lips = named("output_lips", 2 * int64_t(kRefineLips.size()));
        out.eyeA = named("output_left_eye", 2 * int64_t(kRefineEyeA.size()));
        out.eyeB = named("output_right_eye", 2 * int64_t(kRefineEyeB.size()));
        out.irisA = named("output_left_iris", 10);
        out.irisB = named("output_right_iris", 10);
        // The six named outputs count together or not at all. The reset leaves lips at -1, the
        // mark by which readPoints() and irisesFromModel() recognise the plain model.
        if (out.mesh < 0 || out.lips < 0 || out.eyeA < 0 || out.eyeB < 0 || out.irisA < 0 || out.irisB < 0)
            out = Outputs{};
        // Without the named outputs, the first one large enough for three values per face point is
        // the mesh. The score is found by its single value with either model.
        for (int i = 0; i < net->outputCount(); ++i) {
            if (out.mesh < 0 && net->outputSize(i) >= 3 * kFacePoints)
                out.mesh = i;
            else if (out.score < 0 && net->outputSize(i) == 1)
                out.score = i;
        }
        const auto &in = net->inputShape(0);
        // The input must be laid out as batch, height, width, channels, with equal sides and three
        // channels, since fillInput() writes interleaved RGB into a square.
        const bool square = net->inputCount() == 1 && in.size() == 4 && in[1] == in[2] && in[3] == 3 && in[1] >= 16;
        if (!square || out.mesh < 0 || out.score < 0) {
            // Dropping the network here sends this case through the same log and null return as a
            // file that did not open.
            error = "unexpected inputs or outputs";
            net.reset();
        }
    }
    if (!net) {
        fxLog() << "modelo da malha não abriu";
        qInfo().noquote().nospace() << "TamvoFx: " << QString::fromStdString(error);
        return nullptr;
    }
    // Read before the move below: arguments are evaluated in no fixed order, so net could already
    // be empty there.
    const int size = net->inputShape(0)[1];
    return std::unique_ptr<FxCoreMesh>(new FxCoreMesh(std::move(net), size, out));
}

FxCoreMesh::FxCoreMesh(std::unique_ptr<FxNet> net, int size, Outputs outputs)
    : m_net(std::move(net)), m_size(size), m_out(outputs)
{
}

void FxCoreMesh::readPoints(float *p) const
{
    using namespace fx::topology;
    // The caller must hold m_lock, as these are the network's own output buffers. The mesh has
    // three values per point, and the third is not used.
    const float *mesh = m_net->output(m_out.mesh);
    for (int k = 0; k < kFacePoints; ++k) {
        p[2 * k] = mesh[3 * k];
        p[2 * k + 1] = mesh[3 * k + 1];
    }
    if (m_out.lips < 0) {
        deriveIrises(p);
        return;
    }
    // Overwrites coarse points with refined ones, so it has to follow the mesh copy. Pair i of the
    // output goes to point indices[i]: for index 33, to p[66] and p[67].
    auto refine = [&](int output, const std::vector<int> &indices) {
        const float *r = m_net->output(output);
        for (size_t i = 0; i < indices.size(); ++i) {
            p[2 * indices[i]] = r[2 * i];
            p[2 * indices[i] + 1] = r[2 * i + 1];
        }
    };
    refine(m_out.lips, kRefineLips);
    refine(m_out.eyeA, kRefineEyeA);
    refine(m_out.eyeB, kRefineEyeB);
    refine(m_out.irisA, {kIrisA, kIrisA + 1, kIrisA + 2, kIrisA + 3, kIrisA + 4});
    refine(m_out.irisB, {kIrisB, kIrisB + 1, kIrisB + 2, kIrisB + 3, kIrisB + 4});
}

FxCoreMesh::~FxCoreMesh() = default;

float FxCoreMesh::lastScore() const
{
    // Waits for a prediction in progress. The score belongs to the latest prediction by any
    // worker, which need not be the caller's. The cast is needed because the mutex is not mutable.
    std::lock_guard guard(const_cast<std::mutex &>(m_lock));
    return m_lastScore;
}

bool FxCoreMesh::fillInput(const QImage &frame, float cx, float cy, float size, float angle, float *out, int side)
{
    if (!fxIsBgra(frame) || side <= 0)
        return false;
    const uchar *base = frame.constBits();
    if (!base)
        return false;
    const qsizetype bpl = frame.bytesPerLine();
    const int width = frame.width(), height = frame.height();
    // k is the number of frame pixels per output pixel. With size 384, side 192, cx 200 and no
    // rotation, k is 2 and the first column has m = -95.5, so x = 200 - 191 - 0.5 = 8.5, midway
    // between columns 8 and 9. The halves place samples at pixel centres.
    const float k = size / float(side), c = std::cos(angle), s = std::sin(angle);
    const float half = float(side) / 2.f;
    for (int i = 0; i < side; ++i) {
        const float n = float(i) + 0.5f - half;
        float *row = out + size_t(i) * side * 3;
        for (int j = 0; j < side; ++j) {
            const float m = float(j) + 0.5f - half;
            const float x = cx + k * (c * m - s * n) - 0.5f;
            const float y = cy + k * (s * m + c * n) - 0.5f;
            const float x0f = std::floor(x), y0f = std::floor(y);
            const int x0 = int(x0f), y0 = int(y0f);
            float *d = row + 3 * j;
            // All four neighbours of the bilinear sample must lie inside the frame. Otherwise the
            // sample is black, which lets the square reach over the frame's edge.
            if (x0f >= 0 && y0f >= 0 && x0 + 1 < width && y0 + 1 < height) {
                const float fx = x - x0f, fy = y - y0f;
                const uchar *p00 = base + y0 * bpl + 4 * x0;
                const uchar *p10 = p00 + 4;
                const uchar *p01 = p00 + bpl;
                const uchar *p11 = p01 + 4;
                const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                // BGRA bytes: red is byte 2, green 1, blue 0.
                for (int ch = 0; ch < 3; ++ch) {
                    const int b = 2 - ch;
                    d[ch] = (w00 * p00[b] + w10 * p10[b] + w01 * p01[b] + w11 * p11[b]) / 255.f;
                }
            } else {
                d[0] = d[1] = d[2] = 0.f;
            }
        }
    }
    return true;
}

std::optional<FxMeshRoi> FxCoreMesh::roiFromPoints(const FxPoints &points, float angle, float scale)
{
    if (points.empty())
        return std::nullopt;
    const float c = std::cos(angle), s = std::sin(angle);
    float minU = INFINITY, maxU = -INFINITY, minV = INFINITY, maxV = -INFINITY;
    for (const auto &p : points) {
        // Turns the points into the face's own axes, so that the box is measured upright to the
        // face and not to the frame.
        const float u = p[0] * c + p[1] * s;
        const float v = p[1] * c - p[0] * s;
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const float side = scale * std::max(maxU - minU, maxV - minV);
    // Written as a negation so that NaN is refused too. A box of 100 by 140 at scale 1.5 gives a
    // side of 210.
    if (!(side >= 8.f))
        return std::nullopt;
    const float cu = (minU + maxU) / 2.f, cv = (minV + maxV) / 2.f;
    // The box centre was found in the turned axes and is rotated back into frame pixels here.
    return FxMeshRoi{cu * c - cv * s, cu * s + cv * c, side, angle};
}

void FxCoreMesh::deriveIrises(float *p)
{
    using namespace fx::topology;
    auto one = [p](const std::vector<int> &contour, int cornerOut, int cornerIn, int start) {
        // The iris centre is the mean of the eye contour, so it does not follow the gaze.
        float mx = 0, my = 0;
        for (int i : contour) {
            mx += p[2 * i];
            my += p[2 * i + 1];
        }
        mx /= float(contour.size());
        my /= float(contour.size());
        const float ax = p[2 * cornerIn] - p[2 * cornerOut], ay = p[2 * cornerIn + 1] - p[2 * cornerOut + 1];
        const float len = std::hypot(ax, ay);
        // A visible iris spans a little under half of the eye's width.
        const float r = 0.21f * len;
        // Coinciding corners would divide by zero; the fallback axis avoids that, and with a
        // radius of 0 all five points fall on the centre.
        const float ux = len > 0 ? ax / len : 1.f, uy = len > 0 ? ay / len : 0.f;
        // Order of the edge points: along the eye axis, a quarter turn from it, then the two
        // opposite ones. For an axis pointing right this is right, up, left, down, as y grows
        // downwards.
        const float dirs[4][2] = {{ux, uy}, {uy, -ux}, {-ux, -uy}, {-uy, ux}};
        p[2 * start] = mx;
        p[2 * start + 1] = my;
        for (int k = 0; k < 4; ++k) {
            p[2 * (start + 1 + k)] = mx + r * dirs[k][0];
            p[2 * (start + 1 + k) + 1] = my + r * dirs[k][1];
        }
    };
    one(kEyeA, 33, 133, kIrisA);
    one(kEyeB, 263, 362, kIrisB);
}

std::optional<FxValues> FxCoreMesh::predictMesh(const QImage &frame, FxMeshRegion &region, float cx, float cy,
                                                float size, float angle, double time)
{
    using namespace fx::topology;
    // Cleared first, so a prediction that fails leaves no old square to track from.
    region.roi.reset();
    float pts[2 * kMeshPoints];
    {
        // Filling, running and reading share the network's buffers and must stay under one lock.
        // The points are copied into pts, so the geometry below runs unlocked.
        std::lock_guard guard(m_lock);
        if (!fillInput(frame, cx, cy, size, angle, m_net->input(0), m_size))
            return std::nullopt;
        m_net->run();
        m_lastScore = m_net->output(m_out.score)[0];
        // A logit of 0 means a probability of one half. The negated test also refuses NaN.
        if (!(m_lastScore >= 0.f))
            return std::nullopt;
        readPoints(pts);
    }
    const float S = float(m_size), c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < kMeshPoints; ++k) {
        // From model pixels to an offset from the square's centre: with S 192 and size 384, 144
        // becomes (0.75 - 0.5) * 384 = 96. The rotation below is the one fillInput() sampled with.
        const float u = (pts[2 * k] / S - 0.5f) * size;
        const float v = (pts[2 * k + 1] / S - 0.5f) * size;
        pts[2 * k] = cx + c * u - s * v;
        pts[2 * k + 1] = cy + s * u + c * v;
    }

    const float W = float(frame.width()), H = float(frame.height());
    FxValues result(kMeshValues);
    for (int k = 0; k < kMeshPoints; ++k) {
        result[2 * k] = pts[2 * k] / W;
        result[2 * k + 1] = pts[2 * k + 1] / H;
    }
    // Measured on pixel positions, because the fractions in result would distort the angle in a
    // frame that is not square.
    const float newAngle = std::atan2(pts[2 * kEyeCornerB + 1] - pts[2 * kEyeCornerA + 1],
                                      pts[2 * kEyeCornerB] - pts[2 * kEyeCornerA]);
    FxPoints face;
    face.reserve(kFacePoints);
    for (int k = 0; k < kFacePoints; ++k)
        face.push_back({pts[2 * k], pts[2 * k + 1]});
    // May be empty when the face is too small, although the points are still returned; callers
    // must check the region separately.
    region.roi = roiFromPoints(face, newAngle, 1.5f);
    region.roiTime = time;
    return result;
}

std::optional<FxValues> FxCoreMesh::seedMesh(const QImage &frame, FxMeshRegion &region, const FxPoints &seed,
                                             double time, float angle)
{
    const float W = float(frame.width()), H = float(frame.height());
    FxPoints pixels;
    pixels.reserve(seed.size());
    // The seed comes as fractions of the frame, while the square is computed in pixels.
    for (const auto &p : seed)
        pixels.push_back({p[0] * W, p[1] * H});
    const auto r = roiFromPoints(pixels, angle, 1.7f);
    if (!r)
        return std::nullopt;
    // Moves the centre towards the top of the face by 6% of the side: at angle 0 and size 200, 12
    // pixels up.
    const float cx = r->cx + std::sin(angle) * 0.06f * r->size;
    const float cy = r->cy - std::cos(angle) * 0.06f * r->size;
    // The first pass only serves to find a better square; its points are dropped. The second pass
    // gives the result and the region that is kept.
    if (!predictMesh(frame, region, cx, cy, r->size, angle, time))
        return std::nullopt;
    if (!region.roi)
        return std::nullopt;
    const FxMeshRoi next = *region.roi;
    return predictMesh(frame, region, next.cx, next.cy, next.size, next.angle, time);
}

/*
 * Turns outlines from a mesh or from the detector into one landmark layout, and moves meshes along
 * with the face. landmarksFromMesh and landmarksFromVision both end in buildLandmarks, which calls
 * the eye, brow and outline fits. These fits measure in an even space (x, y / aspect), where equal
 * lengths are equal pixel counts on both axes, and multiply y by aspect on the way out. smoothMesh
 * and carryMesh compare two faceFrame results to predict where points should go, then blend in
 * what the prediction misses.
 */
#include "FxGeometry.h"

#include "FxMeshTopology.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

FxPoints toEven(const FxPoints &points, float aspect)
{
    FxPoints out;
    out.reserve(points.size());
    for (const auto &p : points)
        out.push_back({p[0], p[1] / aspect});
    return out;
}

FxPoint meanOf(const FxPoints &points)
{
    // No points give the origin instead of a division by zero.
    if (points.empty())
        return {0.f, 0.f};
    float sx = 0, sy = 0;
    for (const auto &p : points) {
        sx += p[0];
        sy += p[1];
    }
    return {sx / float(points.size()), sy / float(points.size())};
}

// Sorts points already in the even space by angle around centre.
void angleOrderEven(FxPoints &points, FxPoint c)
{
    // The order follows the outline only if each ray from c meets it once. Points at equal angles
    // keep their input order.
    std::stable_sort(points.begin(), points.end(), [c](const FxPoint &p, const FxPoint &q) {
        return std::atan2(p[1] - c[1], p[0] - c[0]) < std::atan2(q[1] - c[1], q[0] - c[0]);
    });
}

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

} // namespace

float rampWeight(float x, float lo, float span, float floor)
{
    float t = (x - lo) / span;
    // Written as a negated test so that NaN also ends up as 0 and yields the floor weight.
    if (!(t > 0.f))
        t = 0.f;
    else if (t > 1.f)
        t = 1.f;
    const float s = t * t * (3.f - 2.f * t);
    return floor + (1.f - floor) * s;
}

void angleOrder(FxPoints &points, FxPoint centre)
{
    angleOrderEven(points, centre);
}

// Takes the width as the longest distance between two points, so a tilted head does not change it.
// No points give four zeros.
FxValues eyeEllipse(const FxPoints &points, float aspect)
{
    FxPoints ev = toEven(points, aspect);
    const FxPoint m = meanOf(ev);
    float width = 0.f;
    for (size_t i = 0; i < ev.size(); ++i)
        for (size_t j = i + 1; j < ev.size(); ++j)
            width = std::max(width, std::hypot(ev[i][0] - ev[j][0], ev[i][1] - ev[j][1]));
    // The area sum below needs neighbours on the outline next to each other, whatever order the
    // points came in.
    angleOrderEven(ev, m);
    float twice = 0.f;
    for (size_t i = 0; i < ev.size(); ++i) {
        const auto &a = ev[i];
        const auto &b = ev[(i + 1) % ev.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    const float area = 0.5f * std::fabs(twice);
    // Solves the ellipse area, pi * width * height / 4, for the height. A width of 0.06 and an
    // area of 0.001414 give about 0.03. The height is never more than the width.
    const float height = width > 0.f ? std::min(4.f * area / (kPi * width), width) : 0.f;
    // Only the centre goes back to a fraction of the frame height; width and height stay in frame
    // widths.
    return {m[0], m[1] * aspect, width, height};
}

std::optional<std::array<float, 3>> fitParabola(const std::vector<float> &xs, const std::vector<float> &ys)
{
    const size_t n = std::min(xs.size(), ys.size());
    if (n < 3)
        return std::nullopt;
    // Sums are kept in double because fourth powers of small fractions, and the differences
    // between their products, would lose too much in float.
    double s0 = double(n), s1 = 0, s2 = 0, s3 = 0, s4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i], y = ys[i], x2 = x * x;
        s1 += x;
        s2 += x2;
        s3 += x2 * x;
        s4 += x2 * x2;
        sy += y;
        sxy += x * y;
        sx2y += x2 * y;
    }
    // Normal equations for (c, b, a):
    // | s0 s1 s2 | |c|   | sy   |
    // | s1 s2 s3 | |b| = | sxy  |
    // | s2 s3 s4 | |a|   | sx2y |
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double det = det3(s0, s1, s2, s1, s2, s3, s2, s3, s4);
    // Too little spread in x leaves no unique curve. The limit is absolute: for x at -h, 0 and h
    // det is 4h^6, so h = 0.001 still fits and h = 0.0005 does not.
    if (std::fabs(det) < 1e-18)
        return std::nullopt;
    // Cramer's rule: the right-hand side replaces the column of the unknown being solved.
    const double c = det3(sy, s1, s2, sxy, s2, s3, sx2y, s3, s4) / det;
    const double b = det3(s0, sy, s2, s1, sxy, s3, s2, sx2y, s4) / det;
    const double a = det3(s0, s1, sy, s1, s2, sxy, s2, s3, sx2y) / det;
    return std::array<float, 3>{float(a), float(b), float(c)};
}

FxValues browLine(const FxPoints &points, float aspect)
{
    FxValues out(11, 0.f);
    if (points.empty())
        return out;
    float minX = points[0][0], maxX = points[0][0], mx = 0, my = 0;
    std::vector<float> xs, ys;
    for (const auto &p : points) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        mx += p[0];
        my += p[1] / aspect;
    }
    mx /= float(points.size());
    my /= float(points.size());
    for (const auto &p : points) {
        // Centring x on its mean keeps the normal equations well conditioned; eval has to subtract
        // the same mx.
        xs.push_back(p[0] - mx);
        ys.push_back(p[1] / aspect);
    }
    const auto f = fitParabola(xs, ys);
    auto eval = [&](float x) {
        // Without a fit the brow becomes a level line at its mean height.
        if (!f)
            return my;
        const float u = x - mx;
        return (*f)[0] * u * u + (*f)[1] * u + (*f)[2];
    };
    for (int k = 0; k < 5; ++k) {
        // Samples sit in the middle of five equal strips: a brow from 0.2 to 0.3 is read at 0.21,
        // 0.23, 0.25, 0.27 and 0.29.
        const float x = minX + (float(k) + 0.5f) / 5.f * (maxX - minX);
        out[2 * k] = x;
        out[2 * k + 1] = eval(x) * aspect;
    }
    float sq = 0;
    for (const auto &p : points) {
        const float r = p[1] / aspect - eval(p[0]);
        sq += r * r;
    }
    // Twice the root mean square distance from the curve: points 0.01 above and 0.01 below it give
    // a thickness of 0.02, in frame widths.
    out[10] = 2.f * std::sqrt(sq / float(points.size()));
    return out;
}

FxValues resampleLoop(const FxPoints &points, int n, float aspect)
{
    FxValues out(size_t(2 * std::max(n, 0)), 0.f);
    if (points.empty() || n <= 0)
        return out;
    FxPoints P = toEven(points, aspect);
    // Sorting by angle also fixes where sampling starts, so a given index stays at about the same
    // place on the outline from frame to frame.
    angleOrderEven(P, meanOf(P));
    const size_t m = P.size();
    // L[k] is the distance along the loop to point k, and L[m] includes the step from the last
    // point back to the first.
    std::vector<float> L(m + 1, 0.f);
    for (size_t k = 0; k < m; ++k) {
        const auto &a = P[k];
        const auto &b = P[(k + 1) % m];
        L[k + 1] = L[k] + std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    const float perimeter = L[m];
    size_t k = 0;
    for (int j = 0; j < n; ++j) {
        const float d = perimeter > 0.f ? float(j) * perimeter / float(n) : 0.f;
        // d only grows, so k never has to go back. The bound keeps k on the last segment even if
        // rounding puts d past its end.
        while (k < m - 1 && d > L[k + 1])
            ++k;
        const float seg = L[k + 1] - L[k];
        // Repeated points make segments of no length, where t = 0 avoids dividing by zero. If all
        // points coincide, each sample is that point.
        const float t = seg > 0.f ? (d - L[k]) / seg : 0.f;
        const auto &a = P[k];
        const auto &b = P[(k + 1) % m];
        out[2 * j] = a[0] + t * (b[0] - a[0]);
        out[2 * j + 1] = (a[1] + t * (b[1] - a[1])) * aspect;
    }
    return out;
}

FxLandmarks buildLandmarks(const FxPoints &eyeA, const FxPoints &eyeB, const FxPoints &lipsOuter,
                           const FxPoints &lipsInner, const FxPoints &browA, const FxPoints &browB, float aspect,
                           const FxPoints &nose)
{
    FxLandmarks l;
    const FxValues ea = eyeEllipse(eyeA, aspect), eb = eyeEllipse(eyeB, aspect);
    // Sides are decided by position in the image, not by the order of the arguments, so a swapped
    // pair gives the same result.
    const bool aLeft = ea[0] <= eb[0];
    l.eyeL = aLeft ? ea : eb;
    l.eyeR = aLeft ? eb : ea;
    // The outlines follow the same decision, so eyePL belongs to eyeL and eyePR to eyeR.
    const FxPoints &leftEye = aLeft ? eyeA : eyeB;
    const FxPoints &rightEye = aLeft ? eyeB : eyeA;

    const FxValues ba = browLine(browA, aspect), bb = browLine(browB, aspect);
    // The brows are ordered by their own first sample, independently of the eyes.
    const bool browALeft = ba[0] <= bb[0];
    const FxValues &bl = browALeft ? ba : bb;
    const FxValues &br = browALeft ? bb : ba;

    l.lipsO = resampleLoop(lipsOuter, 16, aspect);
    l.lipsI = resampleLoop(lipsInner, 12, aspect);
    l.eyePL = resampleLoop(leftEye, 12, aspect);
    l.eyePR = resampleLoop(rightEye, 12, aspect);
    l.browL.assign(bl.begin(), bl.begin() + 10);
    l.browR.assign(br.begin(), br.begin() + 10);
    // Ties thickness to eye width, as points along a single line would give almost none. An eye
    // 0.05 wide allows 0.006 to 0.014.
    l.browT = {clampf(bl[10], 0.12f * l.eyeL[2], 0.28f * l.eyeL[2]),
               clampf(br[10], 0.12f * l.eyeR[2], 0.28f * l.eyeR[2])};

    FxPoints byY = nose;
    // y grows downwards, so the largest values come first. Averaging up to three of them makes the
    // base less sensitive to one stray point.
    std::stable_sort(byY.begin(), byY.end(), [](const FxPoint &a, const FxPoint &b) { return a[1] > b[1]; });
    float baseY = 0.f;
    const size_t low = std::min<size_t>(3, byY.size());
    for (size_t i = 0; i < low; ++i)
        baseY += byY[i][1];
    if (low)
        baseY /= float(low);
    FxPoint left{0.f, 0.f}, right{0.f, 0.f};
    if (!nose.empty()) {
        left = right = nose[0];
        for (const auto &p : nose) {
            if (p[0] < left[0])
                left = p;
            if (p[0] > right[0])
                right = p;
        }
    }
    l.nose = {(left[0] + right[0]) / 2.f, baseY, left[0], left[1], right[0], right[1]};
    return l;
}

// Point i occupies values 2i and 2i + 1, so the mesh must reach that far for the largest index;
// nothing is checked here.
FxPoints meshPoints(const std::vector<int> &indices, const FxValues &mesh)
{
    FxPoints out;
    out.reserve(indices.size());
    for (int i : indices)
        out.push_back({mesh[size_t(2 * i)], mesh[size_t(2 * i + 1)]});
    return out;
}

FxLandmarks landmarksFromMesh(const FxValues &mesh, float aspect)
{
    using namespace topology;
    return buildLandmarks(meshPoints(kEyeA, mesh), meshPoints(kEyeB, mesh), meshPoints(kLipsOuter, mesh),
                          meshPoints(kLipsInner, mesh), meshPoints(kBrowA, mesh), meshPoints(kBrowB, mesh), aspect,
                          meshPoints(kNose, mesh));
}

std::optional<FxLandmarks> landmarksFromVision(const FxFaceObservation &observation, float width, float height)
{
    if (!observation.landmarks)
        return std::nullopt;
    const FxFaceRegions &r = *observation.landmarks;
    // buildLandmarks would turn an empty region into zeros that look like real positions, so one
    // missing region rejects the whole face. allPoints is not read here and may be empty.
    for (const FxPoints *region :
         {&r.leftEye, &r.rightEye, &r.outerLips, &r.innerLips, &r.leftEyebrow, &r.rightEyebrow, &r.nose}) {
        if (region->empty())
            return std::nullopt;
    }
    return buildLandmarks(regionPoints(r.leftEye, width, height), regionPoints(r.rightEye, width, height),
                          regionPoints(r.outerLips, width, height), regionPoints(r.innerLips, width, height),
                          regionPoints(r.leftEyebrow, width, height), regionPoints(r.rightEyebrow, width, height),
                          width / height, regionPoints(r.nose, width, height));
}

FaceFrame faceFrame(const FxLandmarks &l, float aspect)
{
    FaceFrame f;
    const float Lx = l.eyeL[0], Ly = l.eyeL[1], Rx = l.eyeR[0], Ry = l.eyeR[1];
    f.cx = (Lx + Rx) / 2.f;
    f.cy = (Ly + Ry) / 2.f / aspect;
    // Zero for level eyes and positive when the right-hand eye is lower, since y points down.
    f.angle = std::atan2((Ry - Ly) / aspect, Rx - Lx);
    f.dist = std::hypot(Rx - Lx, (Ry - Ly) / aspect);
    f.aspect = aspect;
    return f;
}

FxPoint pointsCentre(const FxValues &values)
{
    // An odd last value is ignored. The result keeps the units of the input, so y is not divided
    // by aspect.
    const size_t pairs = values.size() / 2;
    if (!pairs)
        return {0.f, 0.f};
    float sx = 0, sy = 0;
    for (size_t i = 0; i < pairs; ++i) {
        sx += values[2 * i];
        sy += values[2 * i + 1];
    }
    return {sx / float(pairs), sy / float(pairs)};
}

// Moves the previous mesh by the shift, turn and scaling of the eyes, then keeps part of what
// differs in the current one. Head motion therefore passes without lag while jitter is damped.
// previous must hold as many points as current.
FxValues smoothMesh(const FxValues &previous, const FxValues &current, float aspect)
{
    const FaceFrame FP = faceFrame(landmarksFromMesh(previous, aspect), aspect);
    const FaceFrame FC = faceFrame(landmarksFromMesh(current, aspect), aspect);
    // The scale and the error below divide by these distances, so eyes that nearly coincide leave
    // the mesh unsmoothed.
    if (FP.dist < 1e-4f || FC.dist < 1e-4f)
        return current;
    const float s = FC.dist / FP.dist, th = FC.angle - FP.angle;
    const float c = std::cos(th), sn = std::sin(th);
    FxValues out = current;
    for (int k = 0; k < topology::kMeshPoints; ++k) {
        const float px = previous[2 * k] - FP.cx, py = previous[2 * k + 1] / aspect - FP.cy;
        const float predX = FC.cx + s * (px * c - py * sn);
        const float predY = FC.cy + s * (px * sn + py * c);
        const float ex = current[2 * k] - predX, ey = current[2 * k + 1] / aspect - predY;
        // The error is measured in eye distances: up to 0.006 only 30 percent of it is kept, from
        // 0.03 all of it. At 0.018 the ramp is halfway and the weight is 0.65.
        const float w = rampWeight(std::hypot(ex, ey) / FC.dist, 0.006f, 0.024f, 0.3f);
        out[2 * k] = predX + w * ex;
        out[2 * k + 1] = (predY + w * ey) * aspect;
    }
    return out;
}

FxValues carryMesh(const FxValues &points, const FxLandmarks &from, const FxLandmarks &to, float aspect)
{
    const FaceFrame FA = faceFrame(from, aspect), FB = faceFrame(to, aspect);
    if (FA.dist < 1e-4f || FB.dist < 1e-4f || points.size() < 2)
        return points;
    const float s = FB.dist / FA.dist, th = FB.angle - FA.angle;
    const float c = std::cos(th), sn = std::sin(th);
    // Expects and returns even-space coordinates, so callers divide y by aspect first and multiply
    // it back afterwards.
    auto rigid = [&](float x, float y) -> FxPoint {
        const float dx = x - FA.cx, dy = y - FA.cy;
        return {FB.cx + s * (dx * c - dy * sn), FB.cy + s * (dx * sn + dy * c)};
    };
    FxPoint mA = pointsCentre(from.lipsO), mB = pointsCentre(to.lipsO);
    mA[1] /= aspect;
    mB[1] /= aspect;
    const FxPoint mR = rigid(mA[0], mA[1]);
    // What the lips moved beyond the motion of the eyes, for example when the jaw opens.
    const float extraX = mB[0] - mR[0], extraY = mB[1] - mR[1];
    FxValues out = points;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const FxPoint q = rigid(points[i], points[i + 1] / aspect);
        // Points within 0.45 eye distances of the lip centre take the whole extra lip motion and
        // those beyond 1.1 none; at 0.775 they take half.
        float t = (std::hypot(q[0] - mR[0], q[1] - mR[1]) / FB.dist - 0.45f) / 0.65f;
        t = clampf(t, 0.f, 1.f);
        const float f = 1.f - t * t * (3.f - 2.f * t);
        out[i] = q[0] + f * extraX;
        out[i + 1] = (q[1] + f * extraY) * aspect;
    }
    return out;
}

FxPoints regionPoints(const FxPoints &region, float width, float height)
{
    FxPoints out;
    out.reserve(region.size());
    for (const auto &p : region)
        out.push_back({p[0] / width, p[1] / height});
    return out;
}

FxPoint eyeCentre(const FxPoints &points, float width, float height)
{
    const FxPoint m = meanOf(points);
    return {m[0] * width, m[1] * height};
}

// Equal faces compare false both ways, as sorting requires, and a stable sort then keeps the
// detector's order. A box with fewer than four values counts as area 0.
bool faceOrder(const FxFaceObservation &a, const FxFaceObservation &b)
{
    const bool la = a.landmarks.has_value(), lb = b.landmarks.has_value();
    if (la != lb)
        return la;
    auto area = [](const FxFaceObservation &o) { return o.box.size() >= 4 ? o.box[2] * o.box[3] : 0.f; };
    return area(a) > area(b);
}

std::optional<std::pair<FxPoints, float>> visionSeed(const std::vector<FxFaceObservation> &observations, float width,
                                                     float height)
{
    const FxFaceObservation *best = nullptr;
    float bestArea = 0.f;
    for (const auto &o : observations) {
        if (!o.landmarks)
            continue;
        const float area = o.box.size() >= 4 ? o.box[2] * o.box[3] : 0.f;
        // The test for no best yet lets a face of zero area be chosen; on equal areas the earlier
        // one stays.
        if (!best || area > bestArea) {
            best = &o;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    const FxFaceRegions &r = *best->landmarks;
    // Only the largest face with landmarks is tried: if it lacks these regions there is no seed,
    // even when a smaller face has them.
    if (r.allPoints.empty() || r.leftEye.empty() || r.rightEye.empty())
        return std::nullopt;
    const FxPoint cL = eyeCentre(regionPoints(r.leftEye, width, height), width, height);
    const FxPoint cR = eyeCentre(regionPoints(r.rightEye, width, height), width, height);
    // Going from the left eye to the right one keeps the angle within a quarter turn of level,
    // whichever eye the detector names first.
    const FxPoint &a = cL[0] <= cR[0] ? cL : cR;
    const FxPoint &b = cL[0] <= cR[0] ? cR : cL;
    const float angle = std::atan2(b[1] - a[1], b[0] - a[0]);
    return std::make_pair(regionPoints(r.allPoints, width, height), angle);
}

} // namespace fx

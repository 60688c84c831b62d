/*
 * Turns settings and face landmarks into the flat float block of the main pass, and works out from
 * that block which shader stages and which parts of the frame are needed. mainUniforms scales
 * landmarks from fractions to pixels and appends the fields in the order of the mu indices. It
 * leaves the mesh and iris vectors at zero for the caller to fill, which has to happen before
 * mainRegions reads the block. reachableMainParts fills the same block without a face and flips
 * its flags to list the program variants that the settings can lead to.
 */
#include "FxUniforms.h"

#include "FxGuard.h"
#include "FxMeshCanon.h"
#include "FxShaders.h"

#include <algorithm>
#include <cmath>

namespace fx {

namespace {

constexpr float kPiTaps = 3.1415925f;

struct V2 {
    float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }

// Reads a missing value as 0, so short landmark lists never read out of bounds.
float at(const FxValues &v, size_t i) { return i < v.size() ? v[i] : 0.f; }

// A scaled point list of n points, then the first point again, then zeros
// up to `floats`. Short lists are padded with zeros.
void putLoop(std::vector<float> &out, const FxValues &values, int n, float W, float H, int floats)
{
    // The padding keeps each list on whole vectors: 16 points and the repeat take 34 floats,
    // padded to 36; 12 points take 26, padded to 28. A smaller `floats` would cut the list.
    const size_t start = out.size();
    for (int i = 0; i < n; ++i) {
        out.push_back(at(values, 2 * i) * W);
        out.push_back(at(values, 2 * i + 1) * H);
    }
    out.push_back(at(values, 0) * W);
    out.push_back(at(values, 1) * H);
    out.resize(start + size_t(floats), 0.f);
}

// Like putLoop but left open, for points already in pixels: five points fill 10 of 12 floats.
void putLine(std::vector<float> &out, const std::vector<V2> &points, int floats)
{
    const size_t start = out.size();
    for (const V2 &p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    out.resize(start + size_t(floats), 0.f);
}

void put4(std::vector<float> &out, float a, float b, float c, float d)
{
    out.insert(out.end(), {a, b, c, d});
}

// A colour has to supply exactly four floats, or every field after it moves off its mu index.
void putColour(std::vector<float> &out, const FxSettings::Colour &c) { out.insert(out.end(), c.begin(), c.end()); }

} // namespace

// Two rings of eight unit offsets, the inner ring first. The outer one has radius 2 and is turned
// by an eighth of pi, so its taps fall between the inner ones.
std::array<float, 32> smoothingTaps()
{
    std::array<float, 32> taps{};
    for (int k = 0; k < 16; ++k) {
        const bool outer = k >= 8;
        const float a = outer ? float(k - 8) * kPiTaps / 4.f + 0.39269906f : float(k) * kPiTaps / 4.f;
        const float r = outer ? 2.f : 1.f;
        taps[size_t(2 * k)] = r * std::cos(a);
        taps[size_t(2 * k + 1)] = r * std::sin(a);
    }
    return taps;
}

// Scales and closes the outline, for use outside the block: there is no padding, empty input stays
// empty and an odd last value is dropped.
FxValues pixelLoop(const FxValues &values, float sx, float sy)
{
    FxValues out;
    const size_t pairs = values.size() / 2;
    if (pairs == 0)
        return out;
    for (size_t i = 0; i < pairs; ++i) {
        out.push_back(values[2 * i] * sx);
        out.push_back(values[2 * i + 1] * sy);
    }
    out.push_back(values[0] * sx);
    out.push_back(values[1] * sy);
    return out;
}

// Scales x at even and y at odd positions and keeps the length, without closing the line.
FxValues pixelLine(const FxValues &values, float sx, float sy)
{
    FxValues out(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        out[i] = values[i] * (i % 2 == 0 ? sx : sy);
    return out;
}

std::vector<float> mainUniforms(const FxSettings &s, const std::optional<FxLandmarks> &landmarks, int bgMode,
                                float faceAlpha, float W, float H, const std::array<float, 32> &taps,
                                FxGuardFlags guard)
{
    // Landmarks with a fully faded face count as no face, which leaves the defaults in place.
    const bool hasFace = landmarks && faceAlpha > 0.f;
    const float smoothing = guard.smoothOff ? 0.f : s.smooth;

    // Face fields, defaults first.
    std::array<float, 4> eyeL{}, eyeR{}, b{1, 0, 0, 0}, geo{0, 0, 1, 1}, lipsBox{}, mk0{1, 1, 1, 1}, noseG{};
    // Without a face the last value follows the frame height, within 2 to 10: 720 rows give 4.32.
    // With a face it is set from the eye distance instead.
    std::array<float, 4> c{0, 0, 1, std::clamp(0.006f * H, 2.f, 10.f)};
    std::vector<float> lipsO(36, 0.f), lipsI(28, 0.f), eyePL(28, 0.f), eyePR(28, 0.f), browL(12, 0.f),
        browR(12, 0.f), browOL(12, 0.f), browOR(12, 0.f);

    if (hasFace) {
        const FxLandmarks &L = *landmarks;
        // The third and fourth values are lengths, not positions, so both scale with the width.
        eyeL = {at(L.eyeL, 0) * W, at(L.eyeL, 1) * H, at(L.eyeL, 2) * W, at(L.eyeL, 3) * W};
        eyeR = {at(L.eyeR, 0) * W, at(L.eyeR, 1) * H, at(L.eyeR, 2) * W, at(L.eyeR, 3) * W};
        const V2 dvec{eyeR[0] - eyeL[0], eyeR[1] - eyeL[1]};
        // At least one pixel, so that the division below holds when both eyes fall on the same
        // point.
        const float de = std::max(std::hypot(dvec.x, dvec.y), 1.f);
        const V2 right = dvec * (1.f / de);
        b = {right.x, right.y, 0, 0};
        // right turned by 90 degrees towards growing rows: (1, 0) gives (0, 1). Distances measured
        // along it do not change when the head tilts.
        const V2 down{-right.y, right.x};
        const V2 up = down * -1.f;

        // Lips: outline, bounding box and centre.
        lipsO.clear();
        float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        V2 mouth;
        for (int i = 0; i < 16; ++i) {
            const float x = at(L.lipsO, 2 * i) * W, y = at(L.lipsO, 2 * i + 1) * H;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            mouth = mouth + V2{x, y} * (1.f / 16.f);
        }
        putLoop(lipsO, L.lipsO, 16, W, H, 36);
        // These vectors start out filled with zeros for the faceless case and must be emptied
        // before appending, or they would double in length and shift the rest of the block.
        lipsI.clear();
        putLoop(lipsI, L.lipsI, 12, W, H, 28);

        const V2 eyeMid{(eyeL[0] + eyeR[0]) / 2, (eyeL[1] + eyeR[1]) / 2};
        // The eye-to-mouth length is held to at least half the eye distance, so a foreshortened
        // face does not shrink it towards zero: with eyes 100 apart and the mouth 30 below, it is
        // 50.
        geo = {mouth.x, mouth.y, de, std::max(dot(mouth - eyeMid, down), 0.5f * de)};

        eyePL.clear();
        putLoop(eyePL, L.eyePL, 12, W, H, 28);
        eyePR.clear();
        putLoop(eyePR, L.eyePR, 12, W, H, 28);

        // Brows: the detected lines, then the chosen shape.
        auto scaled = [&](const FxValues &v) {
            std::vector<V2> pts;
            for (int i = 0; i < 5; ++i)
                pts.push_back({at(v, 2 * i) * W, at(v, 2 * i + 1) * H});
            return pts;
        };
        const std::vector<V2> origL = scaled(L.browL), origR = scaled(L.browR);
        std::vector<V2> shapedL = origL, shapedR = origR;
        const float thL = at(L.browT, 0) * W, thR = at(L.browT, 1) * W;
        auto straighten = [&](std::vector<V2> &pts, float th) {
            // Copies of the end points, since the loop overwrites the list it measures against.
            // Each point goes 80% of the way to the straight line, so one 10 pixels off ends 2
            // off, and then rises by 0.15 of the brow's thickness.
            const V2 p0 = pts[0], p4 = pts[4];
            for (int i = 0; i < 5; ++i) {
                const V2 onLine = p0 + (p4 - p0) * (float(i) / 4.f);
                pts[size_t(i)] = pts[size_t(i)] + (onLine - pts[size_t(i)]) * 0.8f + up * (0.15f * th);
            }
        };
        static constexpr float kArch[5] = {0.f, 0.35f, 0.8f, 1.0f, 0.45f};
        // Straightening a short list would pull its real points towards the zeros that fill it up.
        const bool fullL = L.browL.size() >= 10, fullR = L.browR.size() >= 10;
        if (s.browShape == 1) {
            if (fullL)
                straighten(shapedL, thL);
            if (fullR)
                straighten(shapedR, thR);
        } else if (s.browShape == 2) {
            for (int i = 0; i < 5; ++i) {
                // The weights run forwards on the right brow and backwards on the left, putting
                // the peaks at points 3 and 1 so that the arches mirror each other.
                shapedR[size_t(i)] = shapedR[size_t(i)] + up * (0.6f * thR * kArch[i]);
                shapedL[size_t(i)] = shapedL[size_t(i)] + up * (0.6f * thL * kArch[4 - i]);
            }
        }
        browL.clear();
        putLine(browL, shapedL, 12);
        browR.clear();
        putLine(browR, shapedR, 12);
        // The detected lines go in beside the shaped ones; the two differ only for shapes 1 and 2.
        browOL.clear();
        putLine(browOL, origL, 12);
        browOR.clear();
        putLine(browOR, origR, 12);

        float hL = dot(V2{eyeL[0], eyeL[1]} - origL[2], down);
        float hR = dot(V2{eyeR[0], eyeR[1]} - origR[2], down);
        // The gap between brow and eye has a floor of 0.4 of the eye's size, for brows that sit
        // very low or are detected below the eye.
        hL = std::max(hL, 0.4f * eyeL[2]);
        hR = std::max(hR, 0.4f * eyeR[2]);
        // Shape 3 leaves the line where it is and thickens the brow by 45%.
        const float k = s.browShape == 3 ? 1.45f : 1.f;
        mk0 = {thL * k, thR * k, hL, hR};

        float halfWidth = 0;
        if (L.nose.size() >= 6) {
            const V2 w1{L.nose[2] * W, L.nose[3] * H}, w2{L.nose[4] * W, L.nose[5] * H};
            // Half the distance between the second and third nose points, measured across the
            // face; the absolute value makes their order irrelevant. A shorter list leaves it at
            // 0.
            halfWidth = 0.5f * std::fabs(dot(w2 - w1, right));
        }
        noseG = {at(L.nose, 0) * W, at(L.nose, 1) * H, s.gloss, halfWidth};

        // The soft edge is 5% of the lip width, at least 1.5 pixels, and the box grows by twice
        // that: lips 100 wide get an edge of 5 and 10 more on each side.
        const float lipsF = std::max(0.05f * (maxX - minX), 1.5f);
        lipsBox = {minX - 2 * lipsF, minY - 2 * lipsF, maxX + 2 * lipsF, maxY + 2 * lipsF};
        c = {0, 0, lipsF, std::clamp(0.035f * de, 2.f, 12.f)};
    }

    std::vector<float> u;
    u.reserve(shaders::mu::kFloats);
    // From here on the order of appending is the layout: a field added or moved needs the same
    // change in the mu indices. A face alpha of 0 is how the block says there is no face.
    put4(u, W, H, hasFace ? faceAlpha : 0.f, smoothing);
    u.insert(u.end(), eyeL.begin(), eyeL.end());
    u.insert(u.end(), eyeR.begin(), eyeR.end());
    u.insert(u.end(), b.begin(), b.end());
    put4(u, 0, 0, 0, 0); // the eyes' spans, filled last
    u.insert(u.end(), geo.begin(), geo.end());
    u.insert(u.end(), c.begin(), c.end());
    u.insert(u.end(), lipsBox.begin(), lipsBox.end());
    put4(u, s.whiten, s.sharpen, s.slim, s.eyes);
    putColour(u, s.lip);
    putColour(u, s.blush);
    putColour(u, s.shadow);
    // Rows of five: three colour factors, a fourth value that is left out, and an offset on a 0 to
    // 255 scale, so an offset of 51 becomes 0.2. Without a filter, zeros hold the place.
    if (s.filter) {
        const auto &F = *s.filter;
        put4(u, F[0], F[1], F[2], F[4] / 255.f);
        put4(u, F[5], F[6], F[7], F[9] / 255.f);
        put4(u, F[10], F[11], F[12], F[14] / 255.f);
    } else {
        u.resize(u.size() + 12, 0.f);
    }
    put4(u, s.filter ? 1.f : 0.f, float(bgMode), guard.smoothLight ? 8.f : 16.f, 0);
    if (bgMode == 5) {
        // In this mode bgA carries the share of the picture to show so that it covers the frame
        // undistorted. A 16:9 frame with a 4:3 picture gives 1 and 0.75: full width, three
        // quarters of the height.
        const float fa = W / std::max(H, 1.f), pa = s.bgImgA;
        put4(u, std::min(fa / pa, 1.f), std::min(pa / fa, 1.f), 0, 0);
    } else {
        put4(u, s.bgA[0], s.bgA[1], s.bgA[2], 0);
    }
    put4(u, s.bgB[0], s.bgB[1], s.bgB[2], 0);
    u.insert(u.end(), lipsO.begin(), lipsO.end());
    u.insert(u.end(), lipsI.begin(), lipsI.end());
    u.insert(u.end(), taps.begin(), taps.end());
    u.insert(u.end(), eyePL.begin(), eyePL.end());
    u.insert(u.end(), eyePR.begin(), eyePR.end());
    u.insert(u.end(), browL.begin(), browL.end());
    u.insert(u.end(), browR.begin(), browR.end());
    u.insert(u.end(), mk0.begin(), mk0.end());
    u.insert(u.end(), noseG.begin(), noseG.end());
    putColour(u, s.liner);
    putColour(u, s.brow);
    putColour(u, s.contour);
    putColour(u, s.highlight);
    putColour(u, s.lash);
    put4(u, s.nose, 0, 0, 0);
    putColour(u, s.flush);
    putColour(u, s.freckles);
    putColour(u, s.iris);
    put4(u, float(s.browShape), 0, 0, 0);
    u.insert(u.end(), browOL.begin(), browOL.end());
    u.insert(u.end(), browOR.begin(), browOR.end());
    u.resize(shaders::mu::kFloats, 0.f); // mesh, irisL, irisR
    // Each eye's inner and outer corner along its own axis (outward), which
    // every eye mask needs and no pixel should work out again.
    const float rx = b[0], ry = b[1];
    for (int k = 0; k < 2; ++k) {
        // These pointers stay valid because u has its final size by now; appending after this
        // point could move its storage.
        const float *e = &u[4 * (k == 0 ? shaders::mu::eyeL : shaders::mu::eyeR)];
        const float *pts = &u[4 * (k == 0 ? shaders::mu::eyePL : shaders::mu::eyePR)];
        // Outward is against right for the left eye and along it for the right eye, so in both the
        // smallest value is the inner corner. Without a face the points are zeros and the spans
        // come out as 0.
        const float ax = k == 0 ? -rx : rx, ay = k == 0 ? -ry : ry;
        float xin = 1e9f, xout = -1e9f;
        for (int i = 0; i < 12; ++i) {
            const float x = (pts[2 * i] - e[0]) * ax + (pts[2 * i + 1] - e[1]) * ay;
            xin = std::min(xin, x);
            xout = std::max(xout, x);
        }
        u[4 * shaders::mu::eyeSpan + 2 * k] = xin;
        u[4 * shaders::mu::eyeSpan + 2 * k + 1] = xout;
    }
    return u;
}

// The point at start is the centre and the next four lie on the rim; the radius is their mean
// distance in pixels, so 9, 10, 10 and 11 give 10. Scaling comes first, as fractions of width and
// height are not comparable.
std::array<float, 4> irisCircle(int start, const FxValues &points, float W, float H)
{
    const float cx = at(points, size_t(2 * start)) * W, cy = at(points, size_t(2 * start + 1)) * H;
    float sum = 0;
    for (int k = 1; k <= 4; ++k) {
        const float x = at(points, size_t(2 * (start + k))) * W, y = at(points, size_t(2 * (start + k) + 1)) * H;
        sum += std::hypot(x - cx, y - cy);
    }
    return {cx, cy, sum / 4.f, 0};
}

// Interleaves position and canonical texture coordinate, four floats per vertex as vMesh reads
// them. Positions stay fractions of the frame, and missing points land at 0.
std::vector<float> meshVertices(const FxValues &points)
{
    std::vector<float> v(size_t(4 * canon::kVertexCount));
    for (int j = 0; j < canon::kVertexCount; ++j) {
        v[size_t(4 * j)] = at(points, size_t(2 * j));
        v[size_t(4 * j + 1)] = at(points, size_t(2 * j + 1));
        v[size_t(4 * j + 2)] = canon::kUv[size_t(2 * j)];
        v[size_t(4 * j + 3)] = canon::kUv[size_t(2 * j + 1)];
    }
    return v;
}

// Expects at least one point, which mainRegions checks before calling. The result may reach beyond
// the frame and is clipped there.
QRect meshBounds(const FxValues &points, int W, int H)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        x0 = std::min(x0, points[i]);
        x1 = std::max(x1, points[i]);
        y0 = std::min(y0, points[i + 1]);
        y1 = std::max(y1, points[i + 1]);
    }
    const QRect frame(0, 0, W, H);
    // An infinite coordinate says nothing about the extent, so the whole frame is used rather than
    // too little.
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
        return frame;
    // Limits stray points to one frame size beyond each edge, which keeps the later conversion to
    // integers in range.
    auto px = [](float v, int size) { return double(std::clamp(v, -1.f, 2.f)) * size; };
    return QRectF(QPointF(px(x0, W), px(y0, H)), QPointF(px(x1, W), px(y1, H))).toAlignedRect();
}

// Bounds the pixels that the face and eye stages can change, so the rest of the frame can use
// smaller variants. The rectangles must err on the large side: one that is too small shows as a
// cut through an effect.
FxMainRegions mainRegions(const float *u, int W, int H, const FxValues *mesh)
{
    namespace mu = shaders::mu;
    namespace part = shaders::part;
    FxMainRegions r;
    auto v = [u](int vec, int comp) { return u[4 * vec + comp]; };
    // Written as a negated test so that NaN also counts as no face.
    if (!(v(mu::a, 2) > 0))
        return r;
    const unsigned parts = shaders::mainParts(u);
    // The points and the block's flag must both be there; otherwise makeup is bounded from the
    // landmarks.
    const bool meshUsed = mesh && mesh->size() >= 2 && v(mu::mesh, 0) > 0.5f;
    const QRect frame(0, 0, W, H);
    const float de = std::max(v(mu::geo, 2), 1.f), l = std::max(v(mu::geo, 3), 0.5f * de);
    const float mx = 0.5f * (v(mu::eyeL, 0) + v(mu::eyeR, 0)), my = 0.5f * (v(mu::eyeL, 1) + v(mu::eyeR, 1));
    const float rx = v(mu::b, 0), ry = v(mu::b, 1); // right; up is (ry, -rx)
    // The bounding box of a rectangle on the face's axes: X along right, Y up.
    auto box = [rx, ry](float cx, float cy, float x0, float x1, float y0, float y1, float margin) {
        float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
        for (float X : {x0, x1})
            for (float Y : {y0, y1}) {
                // Y counts upwards, against the rows: on a level face, Y = 10 gives a y ten less
                // than cy.
                const float x = cx + X * rx + Y * ry, y = cy + X * ry - Y * rx;
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
        return QRectF(QPointF(bx0, by0), QPointF(bx1, by1)).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    };
    // The warps move the sampling point by at most a tenth of an eye width
    // and 0.16 eye distances.
    const float warp = (parts & part::shape) ? 0.16f * de + 3 : 3;
    // Every eye mask lies within 1.2 eye widths of its eye along the eye's
    // axis, 0.9 above and 1.1 below.
    for (int e : {mu::eyeL, mu::eyeR}) {
        const float w = std::max(v(e, 2), 1.f);
        r.eyes |= box(v(e, 0), v(e, 1), -1.2f * w, 1.2f * w, -1.1f * w, 0.9f * w,
                      (parts & part::shape) ? 0.1f * w + warp : warp);
    }
    // The slimming reaches 2.5 eye-to-mouth lengths below the eyes and 2.1
    // eye distances aside; the makeup layers drawn from the landmarks stay
    // well inside.
    if ((parts & part::shape) || ((parts & shaders::mainMakeupParts) && !meshUsed)) {
        // A square around the eyes' midpoint holds at every head tilt. With de 100 and l 110 the
        // radius is 275 + 70 + 4 = 349.
        const float radius = std::max(2.5f * l, 2.1f * de) + 0.7f * de + 4;
        r.face |= QRectF(mx - radius, my - radius, 2 * radius, 2 * radius).toAlignedRect();
    }
    // The face's own skin: an ellipse half an eye distance below the eyes.
    if (parts & part::eyes)
        r.face |= box(mx - 0.5f * de * ry, my + 0.5f * de * rx, -1.05f * de, 1.05f * de, -1.45f * de, 1.45f * de,
                      warp) | r.eyes;
    // The lens draws inside the eyes whether the mesh is there or not.
    if (parts & part::iris)
        r.face |= r.eyes;
    // Makeup through the mesh changes only what the mesh covers.
    if (meshUsed)
        r.face |= meshBounds(*mesh, W, H).adjusted(-4, -4, 4, 4);
    r.face &= frame;
    // Clipped after face, which keeps the eye region inside the face region and the frame.
    r.eyes &= r.face;
    return r;
}

// Lists the variants for these settings ahead of any face, by trying background, smoothing, face
// and mesh on and off and asking mainParts about each block.
std::vector<unsigned> reachableMainParts(const FxSettings &s, const std::array<float, 32> &taps)
{
    namespace S = shaders;
    namespace mu = S::mu;
    std::vector<unsigned> out;
    // Many combinations lead to the same bits; each is kept once, at its first place, so the order
    // of the loops is the order of the result.
    auto add = [&out](unsigned p) {
        if (std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    };
    for (const bool bgOn : {true, false}) {
        if (bgOn && !fxKnownBackground(s.bg))
            continue;
        for (const bool smoothOn : {true, false}) {
            // With smoothing at zero the second round would only repeat the first.
            if (!smoothOn && !(s.smooth > 0))
                continue;
            // The 2 by 2 size is a placeholder; the flags set below are what this block is built
            // for.
            std::vector<float> u = mainUniforms(s, std::nullopt, bgOn ? s.bg : 0, 0.f, 2.f, 2.f, taps,
                                                {false, !smoothOn});
            for (const bool face : {true, false}) {
                for (const bool mesh : {true, false}) {
                    // The mesh is tried only together with a face and some makeup.
                    if (mesh && (!face || !s.hasMakeup()))
                        continue;
                    // Without landmarks mainUniforms leaves these at zero, so they are set by
                    // hand. The block is reused between rounds, hence each value is written both
                    // ways.
                    u[4 * mu::a + 2] = face ? 1.f : 0.f;
                    u[4 * mu::noseG + 2] = face ? s.gloss : 0.f;
                    u[4 * mu::mesh] = mesh ? 1.f : 0.f;
                    const unsigned p = S::mainParts(u.data());
                    // The variant drawn over most of the frame first.
                    add(p & ~S::mainFaceParts);
                    // The face away from the eyes, then the full set for the eyes themselves.
                    add(p & ~S::mainEyeParts);
                    add(p);
                }
            }
        }
    }
    return out;
}

} // namespace fx

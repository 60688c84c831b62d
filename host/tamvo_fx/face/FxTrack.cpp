/*
 * Measures how far an image patch moves between frames and uses that to carry face landmarks
 * forward to the present. samplePatch() turns a rectangle of the image into a small luminance
 * grid, matchPatch() finds the offset between two grids, and update() adds it to a running
 * position stored with its time. shift() subtracts two positions of that history, and moveMain()
 * and moveMouth() apply the result. Positions are fractions of the frame; dividing y by the aspect
 * puts it in units of the width.
 */
#include "FxTrack.h"

#include "FxGeometry.h"

#include <algorithm>
#include <cmath>

void FxTrack::reset()
{
    // lastT stays: an empty history already makes update() start afresh and shift() return
    // nothing.
    prevRect.reset();
    prev.reset();
    hist.clear();
    vx = vy = 0;
}

// patchAtPrev must be the new frame sampled at the previous rectangle: it is matched against the
// patch taken there, and the offset is scaled by that rectangle's size.
void FxTrack::update(const std::optional<FxValues> &patchAtPrev, const FxValues &patchNew, const FxValues &rect,
                     double now)
{
    if (!hist.empty() && now - lastT > 0.25)
        reset();
    if (hist.empty()) {
        dx = dy = 0;
    } else if (now > lastT) {
        const float dt = float(now - lastT);
        std::optional<FxPoint> m;
        if (prev && prevRect && patchAtPrev)
            m = fx::matchPatch(*prev, *patchAtPrev, kCols, kRows);
        if (m) {
            // Grid cells become a fraction of the frame: 4 cells of 80 across a 0.2 wide rectangle
            // are 0.01.
            const float sx = (*m)[0] * (*prevRect)[2] / float(kCols);
            const float sy = (*m)[1] * (*prevRect)[3] / float(kRows);
            dx += sx;
            dy += sy;
            vx = 0.5f * vx + 0.5f * sx / dt;
            vy = 0.5f * vy + 0.5f * sy / dt;
        } else {
            // With no match the last velocity carries on and fades; three misses in a row leave
            // 0.343 of it.
            dx += dt * vx;
            dy += dt * vy;
            vx *= 0.7f;
            vy *= 0.7f;
        }
    }
    // Entries go in only when time advances, which keeps the history sorted for the lookup in
    // shift().
    if (hist.empty() || now > lastT) {
        hist.push_back({now, dx, dy});
        while (hist.size() > size_t(kHistory))
            hist.pop_front();
        lastT = now;
    }
    prev = patchNew;
    prevRect = rect;
}

std::optional<FxPoint> FxTrack::shift(double since, double now) const
{
    // No answer when the last update is over 0.25 s old, or when the start lies before the history
    // or more than 1.5 s back.
    if (hist.empty() || now - lastT > 0.25 || since < hist.front().time || since < now - 1.5)
        return std::nullopt;
    // Position at `since`, interpolated between its neighbours: with entries at 1.00 and 1.04,
    // 1.01 lies a quarter of the way.
    size_t i = 0;
    for (size_t k = 0; k < hist.size(); ++k)
        if (hist[k].time <= since)
            i = k;
    float ox = hist[i].dx, oy = hist[i].dy;
    if (i + 1 < hist.size() && hist[i + 1].time > hist[i].time) {
        const float t = float((since - hist[i].time) / (hist[i + 1].time - hist[i].time));
        ox += t * (hist[i + 1].dx - hist[i].dx);
        oy += t * (hist[i + 1].dy - hist[i].dy);
    }
    // Speed, in half rectangle widths and rectangle heights per second, is mapped to 0..1 between
    // 0.15 and 0.45, so a nearly still face is not pushed ahead.
    float g = -0.15f;
    if (prevRect && (*prevRect)[2] > 0 && (*prevRect)[3] > 0)
        g = std::hypot(vx / (0.5f * (*prevRect)[2]), vy / (*prevRect)[3]) - 0.15f;
    g = std::clamp(g / 0.3f, 0.f, 1.f);
    float lead = float(std::min(0.1, now - lastT));
    if (!(lead > 0))
        lead = 0;
    // Smoothstep: at speed 0.3 g is 0.5, so a lead of 0.04 s counts as 0.02 s.
    const float k = lead * g * g * (3 - 2 * g);
    return FxPoint{dx + k * vx - ox, dy + k * vy - oy};
}

namespace fx {

namespace {

float eyeDistance(const FxLandmarks &l, float aspect)
{
    // The floor keeps the rectangles from collapsing when the eyes nearly coincide.
    return std::max(0.02f, std::hypot(l.eyeR[0] - l.eyeL[0], (l.eyeR[1] - l.eyeL[1]) / aspect));
}

// Bilinear sample with coordinates clamped inside the patch.
float sampleAt(const FxValues &p, int cols, int rows, float x, float y)
{
    // Stops short of the last column so that x0 + 1 exists: with 80 columns x ends at 78.999 and
    // x0 at 78.
    x = std::clamp(x, 0.f, float(cols) - 1.001f);
    y = std::clamp(y, 0.f, float(rows) - 1.001f);
    const int x0 = int(x), y0 = int(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const float *r0 = p.data() + size_t(y0) * cols;
    const float *r1 = r0 + cols;
    return (r0[x0] * (1 - fx) + r0[x0 + 1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x0 + 1] * fx) * fy;
}

// Subtracts the mean and divides by the standard deviation, so a change in brightness or contrast
// does not look like motion. A nearly flat patch is refused, because dividing by its tiny
// deviation would magnify noise.
bool normalise(const FxValues &in, FxValues &out)
{
    double mean = 0;
    for (float v : in)
        mean += v;
    mean /= double(in.size());
    double var = 0;
    for (float v : in)
        var += (v - mean) * (v - mean);
    const double sd = std::sqrt(var / double(in.size()));
    if (sd < 0.012)
        return false;
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = float((in[i] - mean) / sd);
    return true;
}

} // namespace

// The box is two eye distances wide and one high, with 0.4 of that height above the eye line; the
// aspect turns the height into a fraction of the frame height.
FxValues eyeRect(const FxLandmarks &l, float aspect)
{
    const float d = eyeDistance(l, aspect);
    const float mx = (l.eyeL[0] + l.eyeR[0]) / 2, my = (l.eyeL[1] + l.eyeR[1]) / 2;
    return {mx - d, my - 0.4f * aspect * d, 2 * d, aspect * d};
}

std::optional<FxValues> mouthRect(const FxLandmarks &l, float aspect)
{
    if (l.lipsO.size() < 4)
        return std::nullopt;
    float cx = 0, cy = 0;
    const size_t n = l.lipsO.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        cx += l.lipsO[2 * i];
        cy += l.lipsO[2 * i + 1];
    }
    cx /= float(n);
    cy /= float(n);
    const float d = eyeDistance(l, aspect);
    const float w = 1.4f * d, h = 0.7f * d * aspect;
    return FxValues{cx - w / 2, cy - h / 2, w, h};
}

FxValues samplePatch(const unsigned char *base, int bytesPerRow, int width, int height, const FxValues &rect)
{
    return samplePatch(
        [&](int x, int y) {
            const unsigned char *p = base + size_t(y) * bytesPerRow + 4 * size_t(x);
            return (0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0]) / 255.f;
        },
        width, height, rect);
}

FxValues samplePatch(const std::function<float(int, int)> &lum, int width, int height, const FxValues &rect)
{
    constexpr int C = FxTrack::kCols, R = FxTrack::kRows;
    FxValues out(size_t(C * R), 0.f);
    auto sample = [&](float x, float y) {
        x = std::clamp(x, 0.f, float(width) - 1.001f);
        y = std::clamp(y, 0.f, float(height) - 1.001f);
        const int x0 = int(x), y0 = int(y);
        const float fx = x - float(x0), fy = y - float(y0);
        return (lum(x0, y0) * (1 - fx) + lum(x0 + 1, y0) * fx) * (1 - fy)
            + (lum(x0, y0 + 1) * (1 - fx) + lum(x0 + 1, y0 + 1) * fx) * fy;
    };
    if (width < 2 || height < 2 || rect.size() < 4)
        return out;
    // A quarter of a cell in pixels; each cell averages four samples at these offsets. A 0.2 wide
    // rectangle on 1280 pixels with 80 columns has 3.2 pixel cells, so qx is 0.8.
    const float qx = rect[2] / C * 0.25f * float(width), qy = rect[3] / R * 0.25f * float(height);
    for (int i = 0; i < R; ++i) {
        const float Y = (rect[1] + (float(i) + 0.5f) / R * rect[3]) * float(height);
        for (int j = 0; j < C; ++j) {
            const float X = (rect[0] + (float(j) + 0.5f) / C * rect[2]) * float(width);
            out[size_t(i) * C + j] = 0.25f
                * (sample(X - qx - 0.5f, Y - qy - 0.5f) + sample(X + qx - 0.5f, Y - qy - 0.5f)
                   + sample(X - qx - 0.5f, Y + qy - 0.5f) + sample(X + qx - 0.5f, Y + qy - 0.5f));
        }
    }
    return out;
}

// Finds where the previous patch reappears in the current one, in cells: a coarse search at half
// size, a whole-cell search around its result, then sub-cell refinement. The fixed loop ranges
// need a grid of at least 80 by 40.
std::optional<FxPoint> matchPatch(const FxValues &previous, const FxValues &current, int cols, int rows)
{
    if (previous.size() != size_t(cols * rows) || current.size() != size_t(cols * rows))
        return std::nullopt;
    FxValues P, Cn;
    if (!normalise(previous, P) || !normalise(current, Cn))
        return std::nullopt;

    const int hc = cols / 2, hr = rows / 2;
    auto halve = [&](const FxValues &v) {
        FxValues h(size_t(hc * hr));
        for (int r = 0; r < hr; ++r)
            for (int c = 0; c < hc; ++c)
                h[size_t(r) * hc + c] = 0.25f
                    * (v[size_t(2 * r) * cols + 2 * c] + v[size_t(2 * r) * cols + 2 * c + 1]
                       + v[size_t(2 * r + 1) * cols + 2 * c] + v[size_t(2 * r + 1) * cols + 2 * c + 1]);
        return h;
    };
    const FxValues hp = halve(P), hcur = halve(Cn);

    float best = INFINITY, sum = 0;
    int bi = 0, bj = 0;
    // Rows 4..15 shifted by up to 4 stay within 0..19 of the half-size grid; 12 by 32 cells give
    // the divisor 384.
    for (int i = -4; i <= 4; ++i) {
        for (int j = -4; j <= 4; ++j) {
            float cost = 0;
            for (int k = 4; k <= 15; ++k)
                for (int l = 4; l <= 35; ++l)
                    cost += std::fabs(hcur[size_t(k + i) * hc + l + j] - hp[size_t(k) * hc + l]);
            cost /= 384.f;
            sum += cost;
            if (cost < best) {
                best = cost;
                bi = i;
                bj = j;
            }
        }
    }
    // A minimum on the border may continue outside the search, and one not clearly below the
    // average of the 81 costs is ambiguous.
    if (bi == -4 || bi == 4 || bj == -4 || bj == 4 || best > 0.7f * sum / 81.f)
        return std::nullopt;

    auto fineCost = [&](int dy, int dx) {
        float cost = 0;
        for (int r = 10; r <= 29; ++r)
            for (int c = 10; c <= 69; ++c)
                cost += std::fabs(Cn[size_t(r + dy) * cols + c + dx] - P[size_t(r) * cols + c]);
        return cost / 1200.f;
    };
    int cyi = 2 * bi, cxi = 2 * bj;
    float fineBest = fineCost(cyi, cxi);
    // One half-size cell is two full ones, so a coarse 3 starts at 6 and tries 4..8; row 29 then
    // reaches 37, still inside.
    for (int dy = 2 * bi - 2; dy <= 2 * bi + 2; ++dy) {
        for (int dx = 2 * bj - 2; dx <= 2 * bj + 2; ++dx) {
            const float cost = fineCost(dy, dx);
            if (cost < fineBest) {
                fineBest = cost;
                cyi = dy;
                cxi = dx;
            }
        }
    }

    float cx = float(cxi), cy = float(cyi);
    for (int round = 0; round < 2; ++round) {
        // Gauss-Newton step: solves for the offset change that best cancels the remaining
        // difference, given the image gradients.
        double sxx = 0, syy = 0, sxy = 0, srx = 0, sry = 0;
        for (int r = 10; r <= 29; ++r) {
            for (int c = 10; c <= 69; ++c) {
                const float X = float(c) + cx, Y = float(r) + cy;
                const float gx = (sampleAt(Cn, cols, rows, X + 1, Y) - sampleAt(Cn, cols, rows, X - 1, Y)) / 2;
                const float gy = (sampleAt(Cn, cols, rows, X, Y + 1) - sampleAt(Cn, cols, rows, X, Y - 1)) / 2;
                const float res = sampleAt(Cn, cols, rows, X, Y) - P[size_t(r) * cols + c];
                sxx += gx * gx;
                syy += gy * gy;
                sxy += gx * gy;
                srx += res * gx;
                sry += res * gy;
            }
        }
        const double det = sxx * syy - sxy * sxy;
        // Without gradients in two directions the step is undefined, so the offset found so far
        // stands.
        if (det < 0.000001)
            break;
        const float ux = float(-(syy * srx - sxy * sry) / det);
        const float uy = float(-(sxx * sry - sxy * srx) / det);
        cx = std::clamp(cx + std::clamp(ux, -1.f, 1.f), -8.f, 8.f);
        cy = std::clamp(cy + std::clamp(uy, -1.f, 1.f), -8.f, 8.f);
        if (std::fabs(ux) < 0.02f && std::fabs(uy) < 0.02f)
            break;
    }
    return FxPoint{cx, cy};
}

// Rotates and scales about the midpoint between the eyes, then translates. Eye entries 2 and 3 and
// browT are lengths, so they only scale.
FxLandmarks transformLandmarks(const FxLandmarks &l, float tx, float ty, float angle, float scale, float aspect)
{
    if (angle == 0.f && scale == 1.f && tx == 0.f && ty == 0.f)
        return l;
    const float Px = (l.eyeL[0] + l.eyeR[0]) / 2, Py = (l.eyeL[1] + l.eyeR[1]) / 2 / aspect;
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    auto mapPairs = [&](FxValues &v) {
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            const float qx = v[i] - Px, qy = v[i + 1] / aspect - Py;
            v[i] = Px + (qx * c - qy * s) + tx;
            v[i + 1] = (Py + (qx * s + qy * c)) * aspect + ty;
        }
    };
    FxLandmarks out = l;
    for (FxValues *eye : {&out.eyeL, &out.eyeR}) {
        FxValues centre{(*eye)[0], (*eye)[1]};
        mapPairs(centre);
        (*eye)[0] = centre[0];
        (*eye)[1] = centre[1];
        (*eye)[2] *= scale;
        (*eye)[3] *= scale;
    }
    for (float &t : out.browT)
        t *= scale;
    for (FxValues *v : {&out.lipsO, &out.lipsI, &out.eyePL, &out.eyePR, &out.browL, &out.browR, &out.nose})
        mapPairs(*v);
    return out;
}

std::optional<FxLandmarks> moveMain(const FxFaces &faces, const FxTrack *tracker, double now)
{
    if (!faces.main)
        return std::nullopt;
    const double age = std::max(0.0, now - faces.time);
    std::optional<FxPoint> t;
    if (tracker)
        t = tracker->shift(faces.time, now);
    if (!t) {
        const float a = float(std::min(0.25, age));
        t = FxPoint{a * faces.vx, a * faces.vy};
    }
    // The tracked shift carries no turn or size, so those come from the snapshot's rates; vs is a
    // logarithmic rate, 0.5 over 0.2 s giving a scale of 1.105.
    const float ageR = float(std::min(0.2, age));
    return transformLandmarks(*faces.main, (*t)[0], (*t)[1], faces.va * ageR, std::exp(faces.vs * ageR), faces.aspect);
}

std::optional<FxLandmarks> moveMouth(const std::optional<FxLandmarks> &landmarks, const FxTrack &eyeTracker,
                                     const FxTrack &mouthTracker, double now, const FxFaces &faces)
{
    if (!faces.main || !landmarks)
        return landmarks;
    const auto eye = eyeTracker.shift(faces.time, now);
    const auto mouth = mouthTracker.shift(faces.time, now);
    const FxLandmarks &m = *faces.main;
    if (!eye || !mouth || m.lipsO.size() < 4)
        return landmarks;
    const float aspect = faces.aspect;
    // The mouth's motion relative to the eyes is capped at a quarter of the eye distance, so a
    // wrong mouth match cannot pull the lips far off the face. With eyes 0.1 apart, a relative
    // shift of 0.05 is halved to 0.025.
    float rx = (*mouth)[0] - (*eye)[0], ry = (*mouth)[1] - (*eye)[1];
    const float limit = 0.25f * std::hypot(m.eyeR[0] - m.eyeL[0], (m.eyeR[1] - m.eyeL[1]) / aspect);
    const float len = std::hypot(rx, ry / aspect);
    if (len > limit && len > 0) {
        rx *= limit / len;
        ry *= limit / len;
    }
    const float tx = (*eye)[0] + rx, ty = (*eye)[1] + ry;
    const FxPoint centre = pointsCentre(m.lipsO);
    const float age = float(std::clamp(now - faces.time, 0.0, 0.2));
    const float scale = std::exp(faces.vs * age);
    const float c = std::cos(faces.va * age) * scale, s = std::sin(faces.va * age) * scale;
    auto mapPairs = [&](const FxValues &src) {
        FxValues v = src;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            const float qx = src[i] - centre[0], qy = (src[i + 1] - centre[1]) / aspect;
            v[i] = centre[0] + (qx * c - qy * s) + tx;
            v[i + 1] = centre[1] + (qx * s + qy * c) * aspect + ty;
        }
        return v;
    };
    FxLandmarks out = *landmarks;
    // Starts from the snapshot's lips, not the already moved ones, so the eye shift is not applied
    // twice.
    out.lipsO = mapPairs(m.lipsO);
    out.lipsI = mapPairs(m.lipsI);
    return out;
}

} // namespace fx

/*
 * Damps jitter between face snapshots and softens the jump when a new one arrives. stepFaces()
 * settles a new snapshot against its own last output and keeps the result for the next round;
 * fadeLandmarks() then blends from the output before it. Settling compares both faces in a frame
 * tied to the face (centre, angle, size), so head motion and feature motion get separate weights.
 * Lips pass through unsmoothed in both steps.
 */
#include "FxSteady.h"

#include "FxGeometry.h"
#include "FxTrack.h"

#include <cmath>

namespace fx {

// Moves each x,y pair to the face's origin, turns it back by the face angle and divides by the
// face size; y is first divided by the aspect so both axes share one unit. With no turn, centre x
// 0.5 and dist 0.2, x 0.6 becomes 0.5.
FxValues toFaceFrame(const FxValues &values, const FaceFrame &f)
{
    if (values.size() < 2)
        return values;
    const float s = std::sin(f.angle), c = std::cos(f.angle);
    FxValues out = values;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        const float dx = values[i] - f.cx, dy = values[i + 1] / f.aspect - f.cy;
        out[i] = (c * dx + s * dy) / f.dist;
        out[i + 1] = (c * dy - s * dx) / f.dist;
    }
    return out;
}

// Undoes toFaceFrame() for the same frame: rotate, scale, shift, then restore the aspect.
FxValues fromFaceFrame(const FxValues &values, const FaceFrame &f)
{
    if (values.size() < 2)
        return values;
    const float s = std::sin(f.angle), c = std::cos(f.angle);
    FxValues out = values;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        const float u = values[i], v = values[i + 1];
        out[i] = (c * u - s * v) * f.dist + f.cx;
        out[i + 1] = ((s * u + c * v) * f.dist + f.cy) * f.aspect;
    }
    return out;
}

std::array<float, 3> contourStats(const FxValues &values)
{
    const size_t m = values.size() >= 2 ? (values.size() - 2) / 2 : 0;
    float mx = 0, my = 0;
    for (size_t k = 0; k < m; ++k) {
        mx += values[2 + 2 * k];
        my += values[3 + 2 * k];
    }
    if (m) {
        mx /= float(m);
        my /= float(m);
    }
    float spread = 0;
    for (size_t k = 0; k < m; ++k)
        spread += std::fabs(values[3 + 2 * k] - my);
    if (m)
        spread /= float(m);
    // normaliseContour() divides by this spread, so a flat or empty contour must not give zero.
    return {mx, my, std::max(spread, 1e-4f)};
}

FxValues normaliseContour(const FxValues &values, float mx, float my, float spread)
{
    if (values.size() < 2)
        return values;
    FxValues out = values;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        out[i] = values[i] - mx;
        out[i + 1] = (values[i + 1] - my) / spread;
    }
    return out;
}

float meanPointDistance(const FxValues &a, const FxValues &b)
{
    const size_t pairs = b.size() / 2;
    float sum = 0;
    for (size_t k = 0; k < pairs && 2 * k + 1 < a.size(); ++k)
        sum += std::hypot(b[2 * k] - a[2 * k], b[2 * k + 1] - a[2 * k + 1]);
    // Below two pairs the divisor is 1, so an empty list yields 0 instead of a division by zero.
    return sum / float(b.size() < 4 ? 1 : pairs);
}

FxValues lerpValues(const FxValues &a, const FxValues &b, float t)
{
    const size_t n = std::min(a.size(), b.size());
    FxValues out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = a[i] + t * (b[i] - a[i]);
    return out;
}

} // namespace fx

using namespace fx;

FxLandmarks FxSteady::settle(const FxLandmarks &previous, const FxLandmarks &current,
                             const std::optional<FxPoint> &shift, float aspect)
{
    const FaceFrame Pf = faceFrame(previous, aspect), Nf = faceFrame(current, aspect);
    // Both sizes are divided by below, and their ratio goes through a logarithm.
    if (Nf.dist < 1e-4f || Pf.dist < 1e-4f)
        return current;
    const FxValues FxLandmarks::*lists[] = {&FxLandmarks::eyePL, &FxLandmarks::eyePR, &FxLandmarks::lipsO,
                                            &FxLandmarks::lipsI, &FxLandmarks::browL, &FxLandmarks::browR,
                                            &FxLandmarks::nose};
    // Lists are paired point by point, so a changed count drops smoothing for this snapshot.
    for (auto field : lists)
        if ((previous.*field).size() != (current.*field).size())
            return current;

    FaceFrame F;
    F.aspect = aspect;
    // With a tracked shift, the old centre is carried along and only a weighted part of the
    // remaining error is added; without one the new centre is taken whole.
    if (shift) {
        const float px = Pf.cx + (*shift)[0], py = Pf.cy + (*shift)[1] / aspect;
        const float ex = Nf.cx - px, ey = Nf.cy - py;
        const float w = rampWeight(std::hypot(ex, ey) / Nf.dist, 0.02f, 0.07f, 0.3f);
        F.cx = px + w * ex;
        F.cy = py + w * ey;
    } else {
        F.cx = Nf.cx;
        F.cy = Nf.cy;
    }
    // Takes the short way round: from 3.1 to -3.1 the difference -6.2 becomes about 0.08.
    float da = Nf.angle - Pf.angle;
    if (da > kPi)
        da -= 2 * kPi;
    else if (da < -kPi)
        da += 2 * kPi;
    F.angle = Pf.angle + rampWeight(std::fabs(da), 0.012f, 0.048f, 0.3f) * da;
    // The logarithm makes a doubling and a halving count as equal changes.
    const float ls = std::log(Nf.dist / Pf.dist);
    F.dist = Pf.dist * std::exp(rampWeight(std::fabs(ls), 0.012f, 0.048f, 0.3f) * ls);

    FxLandmarks out = current;
    // Splits an eye into centre, vertical spread and shape, each blended with its own weight, so a
    // change in opening can pass while the position holds still. The eye's centre pair goes first
    // in the list; contourStats() skips it, yet it is moved along with the outline.
    auto settleEye = [&](const FxValues &pEye, const FxValues &pOutline, const FxValues &nEye,
                         const FxValues &nOutline, FxValues &eyeOut, FxValues &outlineOut) {
        FxValues pIn{pEye[0], pEye[1]}, nIn{nEye[0], nEye[1]};
        pIn.insert(pIn.end(), pOutline.begin(), pOutline.end());
        nIn.insert(nIn.end(), nOutline.begin(), nOutline.end());
        const FxValues P = toFaceFrame(pIn, Pf), N = toFaceFrame(nIn, Nf);
        const auto [pmx, pmy, psp] = contourStats(P);
        const auto [nmx, nmy, nsp] = contourStats(N);
        const FxValues Ps = normaliseContour(P, pmx, pmy, psp), Ns = normaliseContour(N, nmx, nmy, nsp);
        const float dmx = nmx - pmx, dmy = nmy - pmy, dsp = nsp - psp;
        const float wc = rampWeight(std::hypot(dmx, dmy), 0.008f, 0.032f, 0.25f);
        const float wsp = rampWeight(std::fabs(dsp), 0.004f, 0.012f, 0.25f);
        float shape = 0;
        const size_t m = (Ps.size() - 2) / 2;
        // The y difference is multiplied by the new spread to return it to face units before
        // measuring.
        for (size_t k = 1; k <= m; ++k)
            shape += std::hypot(Ns[2 * k] - Ps[2 * k], (Ns[2 * k + 1] - Ps[2 * k + 1]) * nsp);
        if (m)
            shape /= float(m);
        const float wsh = rampWeight(shape, 0.03f, 0.07f, 0.2f);
        FxValues local(Ps.size());
        for (size_t i = 0; i + 1 < Ps.size(); i += 2) {
            const float u = Ps[i] + wsh * (Ns[i] - Ps[i]);
            const float v = Ps[i + 1] + wsh * (Ns[i + 1] - Ps[i + 1]);
            local[i] = u + pmx + wc * dmx;
            local[i + 1] = v * (psp + wsp * dsp) + pmy + wc * dmy;
        }
        const FxValues img = fromFaceFrame(local, F);
        const float pw = pEye[2] / Pf.dist, nw = nEye[2] / Nf.dist;
        const float ph = pEye[3] / Pf.dist, nh = nEye[3] / Nf.dist;
        // Width follows the shape weight and height the spread weight, so the height changes in
        // step with the contour's opening.
        eyeOut = {img[0], img[1], (pw + wsh * (nw - pw)) * F.dist, (ph + wsp * (nh - ph)) * F.dist};
        outlineOut.assign(img.begin() + 2, img.end());
    };
    settleEye(previous.eyeL, previous.eyePL, current.eyeL, current.eyePL, out.eyeL, out.eyePL);
    settleEye(previous.eyeR, previous.eyePR, current.eyeR, current.eyePR, out.eyeR, out.eyePR);

    // Both brows are joined to share one weight, then split at the old browL count, which equals
    // the new one.
    FxValues pb = previous.browL, nb = current.browL;
    pb.insert(pb.end(), previous.browR.begin(), previous.browR.end());
    nb.insert(nb.end(), current.browR.begin(), current.browR.end());
    const FxValues P = toFaceFrame(pb, Pf), N = toFaceFrame(nb, Nf);
    const FxValues B = fromFaceFrame(lerpValues(P, N, rampWeight(meanPointDistance(P, N), 0.01f, 0.04f, 0.3f)), F);
    out.browL.assign(B.begin(), B.begin() + long(previous.browL.size()));
    out.browR.assign(B.begin() + long(previous.browL.size()), B.end());

    for (size_t i = 0; i < 2 && i < previous.browT.size() && i < current.browT.size(); ++i) {
        const float p = previous.browT[i] / Pf.dist, n = current.browT[i] / Nf.dist;
        out.browT[i] = (p + rampWeight(std::fabs(n - p), 0.01f, 0.04f, 0.3f) * (n - p)) * F.dist;
    }

    const FxValues Pn = toFaceFrame(previous.nose, Pf), Nn = toFaceFrame(current.nose, Nf);
    out.nose = fromFaceFrame(lerpValues(Pn, Nn, rampWeight(meanPointDistance(Pn, Nn), 0.01f, 0.04f, 0.3f)), F);
    return out;
}

std::optional<FxFaces> FxSteady::stepFaces(const std::optional<FxFaces> &faces, const FxTrack *track, double now)
{
    if (!faces || !faces->main) {
        srcTime = srcSeen = -1;
        out.reset();
        prevOut.reset();
        return faces;
    }
    // Repeated calls with the same snapshot return the stored output, so settling is applied once
    // per snapshot.
    if (faces->time == srcTime && faces->seen == srcSeen && out)
        return out;
    FxFaces snap = *faces;
    // A snapshot that is no newer, or 0.5 s or more later, is taken as it is and any fade is
    // dropped.
    if (out && out->main && faces->time > out->time && faces->time - out->time < 0.5) {
        std::optional<FxPoint> shift;
        if (track)
            shift = track->shift(out->time, faces->time);
        snap.main = settle(*out->main, *faces->main, shift, faces->aspect);
        prevOut = out;
    } else {
        prevOut.reset();
    }
    switched = now;
    srcTime = faces->time;
    srcSeen = faces->seen;
    out = snap;
    return out;
}

std::optional<FxLandmarks> FxSteady::fadeLandmarks(const std::optional<FxLandmarks> &landmarks, const FxTrack *track,
                                                   double now)
{
    if (!prevOut || !landmarks)
        return landmarks;
    // 0.02 s after the switch, t is 0.25.
    float t = float((now - switched) / 0.08);
    if (t >= 1.f) {
        prevOut.reset();
        return landmarks;
    }
    // The old output is moved to the present so that both ends of the blend describe the same
    // moment.
    const auto m = moveMain(*prevOut, track, now);
    if (!m)
        return landmarks;
    // A `now` before the switch would otherwise extrapolate.
    t = std::max(t, 0.f);
    FxLandmarks r;
    r.eyeL = lerpValues(m->eyeL, landmarks->eyeL, t);
    r.eyeR = lerpValues(m->eyeR, landmarks->eyeR, t);
    r.lipsO = landmarks->lipsO;
    r.lipsI = landmarks->lipsI;
    r.eyePL = lerpValues(m->eyePL, landmarks->eyePL, t);
    r.eyePR = lerpValues(m->eyePR, landmarks->eyePR, t);
    r.browL = lerpValues(m->browL, landmarks->browL, t);
    r.browR = lerpValues(m->browR, landmarks->browR, t);
    r.browT = lerpValues(m->browT, landmarks->browT, t);
    r.nose = lerpValues(m->nose, landmarks->nose, t);
    return r;
}

/*
 * Computes where stickers are drawn at time t. spritesAt places the instances in fractions of a
 * layout box, faceBoxes gives such boxes in pixels for detected faces, and spriteQuad joins one of
 * each into the four corners that the sprite vertex stage takes. Nothing is remembered between
 * frames: every random-looking value is a hash of the instance index and a key, so the same t
 * gives the same picture.
 */
#include "FxStickers.h"

#include <cmath>

namespace fx {

namespace {

constexpr float kPi = 3.1415926f;

// Stays within 0 to 1 for negative x too: -0.25 gives 0.75.
float fractf(float x) { return x - std::floor(x); }

// A repeatable pseudo-random value for instance i; k picks an independent-looking value for the
// same instance.
float hashAt(int i, float k)
{
    return fractf(std::sin(12.9898f * float(i) + 78.233f * k) * 43758.547f);
}

} // namespace

std::vector<FxSprite> spritesAt(const FxSticker &st, float t)
{
    // No animation means one still sprite, whereas an unknown name further down draws nothing.
    if (st.anim.isEmpty())
        return {FxSprite{st.x, st.y, 1, 1, 0, 1}};
    const QString &a = st.anim;
    const bool rise = a == u"rise", twinkle = a == u"twinkle", orbit = a == u"orbit", flap = a == u"flap",
               fall = a == u"fall";
    if (!rise && !twinkle && !orbit && !flap && !fall)
        return {};
    std::vector<FxSprite> out;
    const int n = std::max(st.count, 1);
    for (int i = 0; i < n; ++i) {
        auto H = [i](int k) { return hashAt(i, float(k)); };
        // Spreads the cycle lengths so the instances drift apart: a period of 2 gives 1.6 to 2.4.
        // The period must not be zero, as t is divided by it.
        const float P = st.period * (0.8f + 0.4f * H(1));
        FxSprite s;
        if (rise) {
            // ph runs from 0 at the bottom of the area to 1 at the top. Alpha is zero at both
            // ends, which hides the jump back down.
            const float ph = fractf(H(2) + t / P);
            s.x = st.x + (H(3) - 0.5f + 0.03f * std::sin(2.2f * (6 * H(4) + t))) * st.w;
            s.y = st.y + (0.5f - ph) * st.h;
            s.scale = (0.7f + 0.5f * H(5)) * (0.8f + 0.3f * ph);
            s.alpha = std::sin(kPi * ph);
            s.rotation = 0.25f * std::sin(float(i) + 2 * t);
        } else if (twinkle) {
            // The whole part of c numbers the cycle and picks a new place for it; the fraction
            // drives the fade. The move happens while alpha is zero, so it is not seen.
            const float c = H(2) + t / P;
            const float cyc = std::floor(c), f = c - cyc;
            const float sn = std::sin(kPi * f);
            const float r1 = hashAt(i, 3 * cyc + 7), r2 = hashAt(i, 3 * cyc + 8);
            s.x = st.x + (r1 - 0.5f) * st.w;
            s.y = st.y + (r2 - 0.5f) * st.h;
            s.scale = 0.4f + 0.8f * sn;
            s.alpha = sn * sn;
            s.rotation = 0.5f * kPi * f;
        } else if (orbit) {
            // Uses the plain period, not P, so the instances keep their even spacing. The lowest
            // point of the ring has scale 1 and alpha 1, the highest 0.5 and 0.55, which reads as
            // depth.
            const float th = 2 * kPi * float(i) / float(n) + 2 * kPi * t / st.period;
            s.x = st.x + 0.5f * st.w * std::cos(th);
            s.y = st.y + 0.5f * st.h * std::sin(th);
            s.scale = 0.75f + 0.25f * std::sin(th);
            s.alpha = 0.55f + 0.45f * (0.5f + 0.5f * std::sin(th));
            s.rotation = float(i) + 1.5f * t;
        } else if (flap) {
            s.x = st.x + 0.5f * st.w * std::sin(6 * H(4) + 0.7f * t * (0.8f + 0.4f * H(3)));
            s.y = st.y + 0.5f * st.h * std::sin(6 * H(6) + 1.1f * t * (0.8f + 0.4f * H(5)));
            s.scale = 0.85f + 0.3f * H(7);
            s.alpha = 1;
            s.rotation = 0.3f * std::sin(1.3f * t + float(i));
            // The width swings between 0.3 and 1 to suggest beating wings, and does not collapse
            // to nothing.
            s.scaleX = 0.3f + 0.7f * std::fabs(std::sin(9 * t + 2 * float(i)));
        } else {
            // Falls through the whole box rather than the sticker's own area, from y -0.05 to
            // 1.05. The fade starts at ph 0.85 and is half done at 0.925.
            const float ph = fractf(H(2) + t / P);
            s.x = H(3) + 0.04f * std::sin(6 * H(4) + 1.3f * t);
            s.y = 1.1f * ph - 0.05f;
            s.scale = 0.7f + 0.6f * H(6);
            s.alpha = ph <= 0.85f ? 1.f : 1.f - (ph - 0.85f) / 0.15f;
            s.rotation = float(i) + 4 * t * (H(5) - 0.5f);
        }
        out.push_back(s);
    }
    return out;
}

std::vector<FxBox> faceBoxes(const FxFaces &faces, const std::optional<FxLandmarks> &landmarks, float W, float H)
{
    std::vector<FxBox> boxes;
    for (size_t i = 0; i < faces.boxes.size(); ++i) {
        const FxValues &b = faces.boxes[i];
        // A skipped box leaves the result shorter than the input, but i still counts input boxes,
        // so the landmarks are not applied to another face.
        if (b.size() < 4)
            continue;
        const float x = b[0], y = b[1], w = b[2], h = b[3];
        // Grows the detected box upwards: it starts 0.18 h above the top and ends 0.05 h below the
        // bottom.
        FxBox box{(x + 0.5f * w) * W, (y - 0.18f * h) * H + 0.5f * 1.23f * h * H, 0.94f * w * W, 1.23f * h * H, 0};
        if (i == 0 && landmarks && landmarks->eyeL.size() >= 2 && landmarks->eyeR.size() >= 2) {
            const float e1x = landmarks->eyeL[0] * W, e1y = landmarks->eyeL[1] * H;
            const float e2x = landmarks->eyeR[0] * W, e2y = landmarks->eyeR[1] * H;
            const float d = std::hypot(e2x - e1x, e2y - e1y);
            const float a = std::atan2(e2y - e1y, e2x - e1x);
            const float mx = (e1x + e2x) / 2, my = (e1y + e2y) / 2;
            // Moves from the eyes' midpoint down the tilted face. Eyes 100 pixels apart and level
            // give a box 248 by 325, centred 41 below them.
            box = {mx - 0.41f * d * std::sin(a), my + 0.41f * d * std::cos(a), 2.48f * d, 3.25f * d, a};
        }
        boxes.push_back(box);
    }
    return boxes;
}

std::array<float, 16> spriteQuad(const FxBox &box, const FxSprite &sp, const FxSticker &st, float W, float H)
{
    const auto [cx, cy, bw, bh, a] = box;
    auto rot = [](float u, float v, float phi) {
        return std::array<float, 2>{u * std::cos(phi) - v * std::sin(phi), u * std::sin(phi) + v * std::cos(phi)};
    };
    const auto off = rot((sp.x - 0.5f) * bw, (sp.y - 0.5f) * bh, a);
    const float px = cx + off[0], py = cy + off[1];
    // Size is a fraction of the box width, so a sticker grows with its face. With size 0.25, box
    // width 200 and aspect 2 it is 50 by 25 pixels; scaleX narrows the width alone.
    const float q = st.size * bw * sp.scale;
    const float hw = 0.5f * q * sp.scaleX, hh = 0.5f * q / st.aspect;
    static constexpr float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
    std::array<float, 16> out{};
    for (int k = 0; k < 4; ++k) {
        // Rotation is done in pixels, before the change to clip units, or a frame that is not
        // square would skew the sprite.
        const auto d = rot(corners[k][0] * hw, corners[k][1] * hh, sp.rotation + a);
        const float x = px + d[0], y = py + d[1];
        out[size_t(4 * k)] = 2 * x / W - 1;
        out[size_t(4 * k + 1)] = 2 * y / H - 1;
        out[size_t(4 * k + 2)] = corners[k][2];
        out[size_t(4 * k + 3)] = corners[k][3];
    }
    return out;
}

} // namespace fx

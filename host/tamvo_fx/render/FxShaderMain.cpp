/*
 * Holds the GLSL for a fragment pass that turns an output pixel into a source position, samples
 * the picture there and retouches that colour stage by stage. The position q after warping is
 * shared by the later masks and source lookups, so effects follow the reshaped face. The untouched
 * sample c0 stays available beside the running colour c, because smoothing, sharpening and gloss
 * need the original. The skin weight sk links the stages: it opens smoothing and whitening and
 * holds back sharpening. The text uses t2, t4, t6, mk and makeup, which mainMakeup declares, so
 * that string has to come first.
 */
#include "FxShaderFace.h"

// The main pass: face shaping, skin, concealer, whitening, sharpening, then
// the makeup layers, the background and the colour filter.
namespace fx::shaders {

// The warps return where to read from, so content moves the opposite way to the offset. In eyeWarp
// a positive amount reads nearer the centre and enlarges the eye: with e.z 100 and a 1, R is 95,
// and a pixel 47.5 away is scaled by 1 - 0.28 * 0.75 = 0.79 and reads at about 37.5. The factor
// reaches 1 at R, so the rim has no seam. A negative amount shrinks the eye, hence the test
// against zero rather than above it. slimWarp and noseWarp read farther from the midline, which
// narrows the face and nose.
const char *const mainBody = R"(
in vec2 uv;
out vec4 o;
vec2 eyeWarp(vec2 p, vec4 e, float a) {
    float R = 0.95 * e.z;
    vec2 d = p - e.xy;
    float d2 = dot(d, d);
    if (R <= 0.0 || d2 >= R * R) return p;
    return e.xy + d * (1.0 - 0.28 * a * (1.0 - d2 / (R * R)));
}
vec2 slimWarp(vec2 p, float a, vec2 mid, float de) {
    vec2 right = RIGHT(), up = UP();
    float l = max(U[5].w, 0.5 * de);
    vec2 d = p - mid;
    float X = dot(d, right), Y = -dot(d, up);
    float gy = ss(0.35 * l, 1.05 * l, Y) * (1.0 - ss(1.8 * l, 2.5 * l, Y));
    if (gy <= 0.0) return p;
    float r = ss(0.25 * de, 0.95 * de, abs(X)) * (1.0 - ss(1.15 * de, 2.1 * de, abs(X)));
    return p + right * sign(X) * (0.08 * a * de * r * gy);
}
vec2 noseWarp(vec2 p, float a, vec2 mid, float de) {
    vec2 right = RIGHT(), down = -UP();
    vec2 n = U[63].xy;
    if (length(n - mid) < 1e-3) return p;
    float hn = max(dot(n - mid, down), 0.3 * de);
    float hw = U[63].w > 0.0 ? clamp(U[63].w, 0.22 * de, 0.42 * de) : 0.3 * de;
    vec2 axis = normalize(n - mid);
    vec2 side = vec2(-axis.y, axis.x);
    if (dot(side, right) < 0.0) side = -side;
    float Y = dot(p - mid, axis);
    float gy = ss(0.15 * hn, 0.6 * hn, Y) * (1.0 - ss(1.08 * hn, 1.4 * hn, Y));
    if (gy <= 0.0) return p;
    float X = dot(p - n, side);
    float t = min(abs(X) / (1.15 * hw), 1.0);
    float r = t * (1.5 - 0.5 * t * t) * (1.0 - ss(1.2 * hw, 2.2 * hw, abs(X)));
    return p + side * sign(X) * (0.16 * a * hw * r * gy);
}
vec3 ycc(vec3 c) {
    return vec3(lum(c), 0.5 + 0.5 * c.r - 0.4187 * c.g - 0.0813 * c.b, 0.5 - 0.1687 * c.r - 0.3313 * c.g + 0.5 * c.b);
}
float skin(vec3 c) {
    vec3 y = ycc(c);
    return ss(0.505, 0.545, y.y) * (1.0 - ss(0.665, 0.705, y.y)) * ss(0.27, 0.31, y.z) * (1.0 - ss(0.50, 0.54, y.z))
         * ss(0.06, 0.18, y.x);
}
float skinLoose(vec3 c) {
    vec3 y = ycc(c);
    return ss(0.49, 0.53, y.y) * (1.0 - ss(0.69, 0.73, y.y)) * ss(0.22, 0.27, y.z) * (1.0 - ss(0.53, 0.57, y.z))
         * ss(0.12, 0.25, y.x);
}
float faceIn(vec2 q, vec2 mid, float de) {
    vec2 o = mid - UP() * 0.5 * de;
    float x = dot(q - o, RIGHT()) / (1.05 * de), y = dot(q - o, UP()) / (1.45 * de);
    return 1.0 - ss(0.8, 1.0, x * x + y * y);
}
float eyeNear(vec2 q) {
    float r = 0.0;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float w = max(e.z, 1.0);
        float x = dot(q - e.xy, RIGHT()) / (1.2 * w);
        float Y = dot(q - e.xy, UP());
        float y = Y > 0.0 ? Y / (0.9 * w) : Y / (0.55 * w);
        r = max(r, 1.0 - ss(0.25, 1.0, x * x + y * y));
    }
    return r;
}
// The skin under each eye (for the concealer) and the open eye (kept sharp),
// from one look at the contour in the pixel's column.
void eyeMasks(vec2 q, out float under, out float open) {
    vec2 up = UP();
    under = 0.0;
    open = 0.0;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float w = max(e.z, 1.0);
        vec2 ax = AXIS(k);
        float X = dot(q - e.xy, ax), Y = dot(q - e.xy, up);
        WHEN(!(abs(X) > 1.2 * w || Y > 0.7 * w || Y < -1.1 * w)) {
            vec2 span = SPAN(k);
            float xin = span.x, xout = span.y, i0, i1, top, bottom;
            eyeEdges(e, CONTOUR(k), ax, up, clamp(X, xin + 0.01 * w, xout - 0.01 * w), i0, i1, top, bottom);
            if (bottom > 1e8) continue;
            if (!(abs(X) > 0.9 * w || Y > 0.1 * w)) {
                float m = ss(xin - 0.12 * w, xin + 0.04 * w, X) * (1.0 - ss(xout - 0.08 * w, xout + 0.1 * w, X))
                        * ss(bottom - 0.95 * w, bottom - 0.55 * w, Y) * (1.0 - ss(bottom - 0.17 * w, bottom - 0.09 * w, Y));
                under = max(under, m * m * (3.0 - 2.0 * m));
            }
            if (top < -1e8 || abs(Y) > 0.7 * w) continue;
            float m = ss(xin - 0.05 * w, xin - 0.02 * w, X) * (1.0 - ss(xout + 0.02 * w, xout + 0.05 * w, X))
                    * ss(bottom - 0.04 * w, bottom - 0.01 * w, Y) * (1.0 - ss(top + 0.03 * w, top + 0.07 * w, Y));
            open = max(open, m);
        }
    }
}
float lashKeep(vec2 q, vec3 c0) {
    float z = -1.0, w = 1.0;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float ww = max(e.z, 1.0);
        float x = dot(q - e.xy, RIGHT()) / (1.1 * ww);
        float Y = dot(q - e.xy, UP());
        float y = Y > 0.0 ? Y / (0.8 * ww) : Y / (0.24 * ww);
        float zz = 1.0 - ss(0.7, 1.0, x * x + y * y);
        if (zz > z) { z = zz; w = ww; }
    }
    WHEN(!(z <= 0.0)) {
        float r = max(0.06 * w, 1.5);
        float m = 0.25 * (lum(img(q + vec2(r, 0.0))) + lum(img(q - vec2(r, 0.0))) + lum(img(q + vec2(0.0, r)))
                          + lum(img(q - vec2(0.0, r))));
        return z * (1.0 - ss(0.7, 0.9, lum(c0) / max(m, 0.02)));
    }
    return 0.0;
}
vec3 conceal(vec3 c, vec2 q, float amount) {
    vec2 up = UP();
    vec3 res = c;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float w = max(e.z, 1.0);
        vec2 ax = AXIS(k);
        float X = dot(q - e.xy, ax), Y = dot(q - e.xy, up);
        WHEN(!(abs(X) > 1.05 * w || Y > 0.1 * w || Y < -1.05 * w)) {
            vec2 cheek = e.xy + ax * clamp(X, -0.5 * w, 0.7 * w) - up * 1.15 * w;
            vec3 ref = 0.25 * (img(cheek) + img(cheek + ax * 0.15 * w) + img(cheek - ax * 0.15 * w) + img(cheek - up * 0.1 * w));
            float r = 0.07 * w;
            vec3 loc = 0.2 * (img(q + vec2(r, 0.0)) + img(q - vec2(r, 0.0)) + img(q + vec2(0.0, r)) + img(q - vec2(0.0, r)) + c);
            vec3 lift = clamp(ref - loc, 0.0, 0.22);
            res = mix(res, c + lift, amount);
        }
    }
    return res;
}
void main() {
    vec2 size = U[0].xy;
    float face = U[0].z, smoothA = U[0].w;
    vec2 p = uv * size, q = p;
    vec2 mid = 0.5 * (U[1].xy + U[2].xy);
    float de = max(U[5].z, 1.0);
#if FX_SHAPE
    if (face > 0.0) {
        float ea = U[8].w * face;
        if (ea != 0.0) { q = eyeWarp(q, U[1], ea); q = eyeWarp(q, U[2], ea); }
        float sa = U[8].z * face;
        if (sa > 0.0) q = slimWarp(q, sa, mid, de);
        float na = U[69].x * face;
        if (na > 0.0) q = noseWarp(q, na, mid, de);
    }
#endif
    vec3 c0 = img(q);
    vec3 c = c0;
    bool useMesh = face > 0.0 && U[80].x > 0.5;
    vec4 mA = vec4(0.0), mB = vec4(0.0), mC = vec4(0.0), mD = vec4(0.0);
#if FX_MESH
    if (useMesh) {
        vec4 t = texture(t4, q / size);
        if (t.a > 0.995) { mA = mk(t.rg, 0); mB = mk(t.rg, 1); mC = mk(t.rg, 2); mD = mk(t.rg, 3); }
    }
#else
    useMesh = false;
#endif
    float sk = skin(c0), under = 0.0, keep = 0.0, near = 0.0;
    float whitenU = U[8].x, sharpen = U[8].y;
#if FX_EYES
    if (face > 0.0 && (smoothA > 0.0 || whitenU > 0.0 || sharpen > 0.0)) {
#if FX_EYEDETAIL
        near = eyeNear(q) * face;
#endif
        sk = max(sk, skinLoose(c0) * faceIn(q, mid, de) * face);
#if FX_EYEDETAIL
        float openEye;
        eyeMasks(q, under, openEye);
        float ea = under * ss(0.08, 0.18, lum(c0)) * face;
        sk = max(sk, ea);
        float open = max(openEye, lashKeep(q, c0)) * face;
        sk *= 1.0 - open;
        keep = open;
        under = under * face * (1.0 - open);
#endif
    }
#endif
    float sa0 = min(smoothA, mix(1.0, 0.6, near));
    float whiten = min(whitenU, mix(1.0, 0.6, near));
#if FX_SMOOTH
    if (sa0 > 0.0 && sk > 0.01) {
        float rr = U[6].w * (0.75 + 0.6 * sa0) * mix(1.0, 0.5, near);
        float k = mix(110.0, 55.0, sa0);
        vec3 sum = c0;
        float ws = 1.0;
        // A count the compiler cannot see keeps this a loop, which the
        // rasteriser leaves as soon as no pixel of a group needs it; a fixed
        // count is unrolled and paid in full by every pixel.
        // Two taps a turn: each uniform vector holds a pair of offsets.
        int n = int(U[15].z) / 2;
        for (int i = 0; i < n; i++) {
            vec4 pair = U[34 + i];
            vec3 s = img(q + pair.xy * rr);
            vec3 dd = s - c0;
            float w = exp(-dot(dd, dd) * k);
            sum += s * w;
            ws += w;
            s = img(q + pair.zw * rr);
            dd = s - c0;
            w = exp(-dot(dd, dd) * k);
            sum += s * w;
            ws += w;
        }
        c = mix(c0, sum / ws, sa0 * sk);
    }
#endif
#if FX_EYES && FX_EYEDETAIL && (FX_SMOOTH || FX_WHITEN)
    WHEN(under > 0.0) c = conceal(c, q, under * clamp(1.4 * max(whiten, 0.6 * sa0), 0.0, 0.8));
#endif
#if FX_WHITEN
    if (whiten > 0.0) {
        vec3 w = log(4.0 * max(c, 0.0) + 1.0) / 1.6094379;
        c = mix(c, w, min(whiten * (0.25 + 0.75 * sk) * 0.75, 1.0) * (1.0 - keep));
    }
#endif
#if FX_SHARPEN
    if (sharpen > 0.0) {
        vec3 nb = 0.25 * (img(q + vec2(1.0, 0.0)) + img(q - vec2(1.0, 0.0)) + img(q + vec2(0.0, 1.0)) + img(q - vec2(0.0, 1.0)));
        c = c + (c0 - nb) * sharpen * 1.2 * (1.0 - sk);
    }
#endif
#if FX_MAKEUP
    if (face > 0.0) c = makeup(c, c0, q, sk, face, useMesh, mA, mB, mC, mD);
#endif
#if FX_BG
    float mode = U[15].y;
    if (mode > 0.5) {
        float m = ss(0.25, 0.75, texture(t2, q / size).r);
        vec4 b4 = texture(t1, uv);
        vec3 bl = (b4.rgb + 0.02 * c0) / (b4.a + 0.02);
        vec3 bg;
        if (mode > 4.5) bg = texture(t6, vec2(0.5) + (uv - vec2(0.5)) * U[16].xy).rgb;
        else if (mode > 3.5) {
            vec2 gg = (p - vec2(0.5 * size.x, 0.3 * size.y)) / size.y;
            bg = mix(U[16].rgb, U[17].rgb, p.y / size.y) + 0.10 * exp(-6.0 * dot(gg, gg));
        } else if (mode > 2.5) bg = 0.3 * bl;
        else bg = bl;
        c = mix(bg, c, m);
    }
#endif
    c = clamp(c, 0.0, 1.0);
#if FX_FILTER
    if (U[15].x > 0.5)
        c = vec3(dot(U[12].xyz, c) + U[12].w, dot(U[13].xyz, c) + U[13].w, dot(U[14].xyz, c) + U[14].w);
#endif
    o = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

} // namespace fx::shaders

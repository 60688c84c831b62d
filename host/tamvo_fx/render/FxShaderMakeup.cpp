/*
 * Supplies the GLSL that lays cosmetics over the retouched colour, with makeup as the entry point
 * that the main body calls once per pixel. Where a layer has two sources, its coverage comes from
 * atlas samples passed in as mA to mD, or from masks computed from eye, nose, brow and lip
 * geometry. Layers run one after another on the same colour, so each sees what earlier ones left:
 * lashes and liner land on top of eye shadow, and lips come last. Source lookups go through q,
 * while strengths and colours come from the shared uniform block U.
 */
#include "FxShaderFace.h"

// The makeup layers of the main pass and their geometric masks.
namespace fx::shaders {

// mk picks one quarter of the atlas and clamps the coordinate just inside it, so filtering does
// not bleed in a neighbouring tile: for tile 0 a coordinate of 1 becomes 0.4985 rather than 0.5.
// The lash texture has a row per eye and splits a height over two channels, r coarse and g fine.
// Decoded, it is an offset in eye widths: 0.6 in r with g at 0 gives 0.05, or 5 pixels above the
// contour top for a width of 100. lashD blends in 40 percent of the other eye's value, which evens
// out a poor reading on one side.
const char *const mainMakeup = R"(
uniform sampler2D t2; // person mask
uniform sampler2D t3; // lash roots
uniform sampler2D t4; // mesh texture coordinates
uniform sampler2D t5; // makeup atlas
uniform sampler2D t6; // background photo
vec4 mk(vec2 t, int tile) {
    vec2 org = vec2(float(tile % 2), float(tile / 2)) * 0.5;
    return texture(t5, org + clamp(t, 0.003, 0.997) * 0.5);
}
float lashRaw(float tu, int k) {
    vec4 v = texture(t3, vec2(tu, k == 0 ? 0.25 : 0.75));
    return (v.r + v.g / 255.0 - 0.5) * 0.5;
}
float lashD(float tu, int k) { return mix(lashRaw(tu, k), lashRaw(tu, 1 - k), 0.4); }
void polyEdge(vec2 q, vec2 a, vec2 b, inout float dist, inout bool inside) {
    dist = min(dist, segDist(q, a, b));
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y + 1e-6) + a.x)
        inside = !inside;
}
// Signed distance to a closed outline of n segments (n even): positive inside.
float poly(vec2 q, int base, int n) {
    float dist = 1e9;
    bool inside = false;
    for (int i = 0; i < n / 2 + opaque; i++) {
        vec4 v = U[base + i], w = U[base + i + 1];
        polyEdge(q, v.xy, v.zw, dist, inside);
        polyEdge(q, v.zw, w.xy, dist, inside);
    }
    return inside ? dist : -dist;
}
float flushMask(vec2 q, vec2 eyeMid, float hn, float de) {
    vec2 right = RIGHT(), down = -UP();
    float m = 0.8 * exp(-1.4 * ellA(q, eyeMid + down * 0.5 * hn, right, vec2(0.95 * de, 0.19 * de)));
    for (int k = 0; k < 2; k++) {
        vec2 outw = AXIS(k);
        m += exp(-1.5 * ellA(q, EYE(k).xy + down * 0.55 * hn + outw * 0.05 * de, right, vec2(0.36 * de, 0.26 * de)));
    }
    return min(m, 1.0);
}
float freckleMask(vec2 q, float a, vec2 eyeMid, float hn, float de) {
    vec2 right = RIGHT(), down = -UP();
    vec2 d = q - (eyeMid + down * 0.6 * hn);
    float uu = dot(d, right) / de, vv = dot(d, down) / de;
    float reg = exp(-uu * uu / 0.36 - vv * vv / 0.035);
    if (reg < 0.04) return 0.0;
    vec2 gpos = vec2(uu, vv) / 0.045;
    vec2 id = floor(gpos), f = fract(gpos);
    float h1 = hash2(id), h2 = hash2(id + 17.31), h3 = hash2(id + 41.7);
    float on = h1 >= 1.0 - (0.2 + 0.5 * a) * reg ? 1.0 : 0.0;
    vec2 centre = vec2(0.25) + vec2(h2, h3) * 0.5;
    float r = mix(0.16, 0.32, hash2(id + 7.9));
    return on * (1.0 - ss(0.25 * r, r, length(f - centre))) * mix(0.5, 1.0, h2);
}
float shadowMask(vec2 q, vec4 e, float bh, float s) {
    vec2 d = q - e.xy;
    float hw = 0.5 * e.z;
    if (dot(d, d) > 1.6 * e.z * e.z || hw <= 0.0) return 0.0;
    float x = dot(d, RIGHT()) * s, y = dot(d, UP());
    float lid = 0.5 * e.w * sqrt(max(0.0, 1.0 - x * x / (hw * hw)));
    float span = max(bh - lid, 0.25 * e.z);
    float t = (y - lid) / span;
    float v = ss(-0.08, 0.10, t) * (1.0 - ss(0.30, 0.80, t)) * ss(-1.15 * hw, -0.75 * hw, x)
            * (1.0 - ss(hw * (0.95 + 0.5 * t), hw * (1.5 + 0.5 * t), x));
    return v * mix(0.75, 1.1, ss(-0.5 * hw, 0.8 * hw, x));
}
vec3 irisLens(vec3 c, vec3 c0, vec2 q, float a) {
    vec2 up = UP();
    vec3 res = c;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float w = max(e.z, 1.0);
        vec2 ax = AXIS(k);
        int base = CONTOUR(k);
        float X = dot(q - e.xy, ax), Y = dot(q - e.xy, up);
        WHEN(!(w < 8.0 || abs(X) > 0.6 * w || abs(Y) > 0.35 * w)) {
            vec2 eyeSpan = SPAN(k);
            float xin = eyeSpan.x, xout = eyeSpan.y;
            float span = xout - xin;
            if (span < 6.0) continue;
            float xs[11], ls[11];
            float lmax = 0.02;
            for (int j = 0; j < 11; j++) {
                float xj = mix(xin, xout, (float(j) + 0.5) / 11.0);
                float i0, i1, t, b;
                eyeEdges(e, base, ax, up, xj, i0, i1, t, b);
                float yj = (t > -1e8 && b < 1e8) ? 0.5 * (t + b) : 0.0;
                xs[j] = xj;
                ls[j] = lum(img(e.xy + ax * xj + up * yj));
                lmax = max(lmax, ls[j]);
            }
            float sw = 0.0, sx = 0.0;
            for (int j = 0; j < 11; j++) {
                float wj = pow(max(1.0 - ls[j] / lmax, 0.0), 3.0);
                sw += wj;
                sx += wj * xs[j];
            }
            float xc = clamp(sx / (1e-4 + sw), xin + 0.2 * span, xout - 0.2 * span);
            float i0, i1, t, b;
            eyeEdges(e, base, ax, up, xc, i0, i1, t, b);
            float yc = (t > -1e8 && b < 1e8) ? 0.5 * (t + b) : 0.0;
            float ri = 0.21 * span;
            vec4 iris = k == 0 ? U[81] : U[82];
            if (iris.z > 0.0) {
                xc = dot(iris.xy - e.xy, ax);
                yc = dot(iris.xy - e.xy, up);
                ri = iris.z;
            }
            float yt, yb;
            eyeEdges(e, base, ax, up, X, i0, i1, yt, yb);
            if (yt < -1e8 || yb > 1e8) continue;
            float inside = ss(yb + 0.005 * w, yb + 0.025 * w, Y) * (1.0 - ss(yt - 0.03 * w, yt - 0.008 * w, Y));
            vec2 dv = vec2(X - xc, Y - yc);
            float R = length(dv) / max(ri, 1e-3);
            float m = (1.0 - ss(0.9, 1.05, R)) * inside;
            if (m <= 0.0) continue;
            float pupil = 1.0 - ss(0.3, 0.45, R);
            float gloss = ss(0.5, 0.75, lum(c0));
            float fib = 0.93 + 0.14 * hash1(floor(9.0 * atan(dv.y, dv.x)) + 31.0 * float(k));
            vec3 col = U[72].rgb * (0.25 + 1.4 * lum(c)) * mix(1.0, 0.55, ss(0.72, 1.0, R)) * fib;
            res = mix(res, col, m * (1.0 - pupil) * (1.0 - gloss) * a * 0.85);
        }
    }
    return res;
}
float linerTh(float t, float w, float sz) { return w * sz * mix(0.012, 0.055, ss(0.05, 0.9, t)); }
// Lash root height at column x of eye k (its contour's top plus the stored offset).
float lashAt(float x, int k, vec4 e, vec2 ax, vec2 up, float xin, float xout, vec2 cs, float w) {
    float i0, i1, top, bottom;
    eyeEdges(e, CONTOUR(k), ax, up, clamp(x, xin + 0.005 * w, xout - 0.005 * w), i0, i1, top, bottom);
    float tu = (clamp((clamp(x, cs.x, cs.y) - cs.x) / max(cs.y - cs.x, 1.0), 0.0, 1.0) * 7.0 + 0.5) / 8.0;
    return top + lashD(tu, k) * w;
}
float linerMask(float X, float Y, float lash, float bottom, float xin, float xout, float w, float sz, int k, vec4 e,
                vec2 ax, vec2 up, vec2 cs) {
    float aa = 0.7;
    float span = max(xout - xin, 1.0);
    float t = clamp((X - xin) / span, 0.0, 1.0);
    float lo = lash - 0.02 * w;
    float lashE = lashAt(xout - 0.01 * w, k, e, ax, up, xin, xout, cs, w);
    float len = 0.3 * w * sz;
    vec2 T = vec2(xout + len, lashE - 0.02 * w + 0.3 * len + 0.012 * w);
    float xa = xout - 0.2 * w * sz;
    vec2 A = vec2(xa, lashAt(xa, k, e, ax, up, xin, xout, cs, w) + linerTh(clamp((xa - xin) / span, 0.0, 1.0), w, sz));
    if (X <= xout) {
        float hi = lash + linerTh(t, w, sz);
        if (X > xa) {
            float kk = (X - xa) / (T.x - xa);
            hi = smax(hi, mix(A.y, T.y, kk) - 0.02 * w * sin(3.14159 * kk), 0.03 * w);
        }
        float m = band(Y, lo, hi, aa) * ss(xin - 0.04 * w, xin + 0.06 * w, X);
        if (bottom < 1e8) {
            float tl = ss(0.72, 0.97, t);
            m = max(m, band(Y, bottom - 0.014 * w * sz * tl, bottom + 0.004 * w, aa) * tl * 0.7);
        }
        return m;
    }
    if (X < T.x) {
        float kk = (X - xa) / (T.x - xa);
        float hi = mix(A.y, T.y, kk) - 0.02 * w * sin(3.14159 * kk);
        float lo2 = mix(lashE - 0.02 * w, T.y, (X - xout) / (T.x - xout));
        return band(Y, lo2, hi, aa);
    }
    return 0.0;
}
vec3 proceduralLashes(vec3 c, vec2 q, float face) {
    vec2 up = UP();
    float la = U[64].w, a = U[68].w;
    for (int k = 0; k < 2; k++) {
        vec4 e = EYE(k);
        float w = e.z;
        vec2 ax = AXIS(k);
        float X = dot(q - e.xy, ax), Y = dot(q - e.xy, up);
        WHEN(!(w < 4.0 || X < -0.75 * w || X > w || Y < -0.4 * w || Y > 0.45 * w)) {
            vec2 eyeSpan = SPAN(k);
            float xin = eyeSpan.x, xout = eyeSpan.y;
            vec2 cs = lashCols(xin, xout, w);
            float Xc = clamp(X, cs.x, cs.y);
            float i0, i1, top, bottom;
            eyeEdges(e, CONTOUR(k), ax, up, clamp(X, xin + 0.005 * w, xout - 0.005 * w), i0, i1, top, bottom);
            if (top < -1e8) continue;
            float tu = (clamp((Xc - cs.x) / max(cs.y - cs.x, 1.0), 0.0, 1.0) * 7.0 + 0.5) / 8.0;
            float lash = top + lashD(tu, k) * w;
            vec3 cc = clamp(c, 0.0, 1.0);
            float l = max(lum(cc), 0.02);
            if (a > 0.0) {
                float t = ss(xin, xout, X);
                float fx = ss(xin + 0.10 * w, xin + 0.26 * w, X) * (1.0 - ss(xout - 0.02 * w, xout + 0.06 * w, X));
                float len = w * mix(0.04, 0.085, t) * (0.6 + 0.35 * a);
                float hy = (Y - lash) / len;
                float m = 0.0;
                if (hy > -0.4 && hy < 1.1 && fx > 0.0) {
                    float period = max(0.022 * w, 1.6);
                    float xs = X - hy * hy * len * 0.5 * (1.5 * t - 0.25);
                    float id = floor(xs / period);
                    float r = hash1(id + 91.0 * float(k));
                    float r2 = hash1(1.7 * id + 13.0 + 91.0 * float(k));
                    float fs = fract(xs / period) - 0.5 - 0.5 * (r - 0.5);
                    float strand = 1.0 - ss(0.14, 0.42, abs(fs));
                    float reach = 0.55 + 0.45 * r2;
                    float tip = strand * (1.0 - ss(0.35 * reach, reach, hy)) * 0.5;
                    float root = (1.0 - ss(0.08, 0.38, hy)) * ss(-0.4, -0.1, hy);
                    m = max(0.85 * root, tip) * fx;
                }
                float nearRoot = (1.0 - ss(0.0, 0.1 * w, abs(Y - lash - 0.02 * w))) * fx;
                float lid = max(lum(img(e.xy + ax * Xc + up * (lash + 0.2 * w))), 0.05);
                float hair = ss(0.85, 0.55, l / lid) * nearRoot;
                vec3 ink = U[68].rgb * (0.35 + 0.4 * l);
                c = mix(c, ink, max(0.7 * m, 0.6 * hair) * a * face);
                if (bottom < 1e8) {
                    float lowLid = max(lum(img(e.xy + ax * Xc + up * (bottom - 0.1 * w))), 0.05);
                    float hb = (bottom - Y) / (0.05 * w);
                    float fl = ss(xin + 0.3 * (xout - xin), xin + 0.6 * (xout - xin), X) * (1.0 - ss(xout - 0.06 * w, xout, X));
                    float hairB = ss(0.85, 0.6, l / lowLid) * (1.0 - ss(0.6, 1.0, 1.4 * abs(hb - 0.3))) * fl;
                    c = mix(c, ink, 0.4 * hairB * a * face);
                }
            }
            if (la > 0.0) {
                float sz = mix(0.66, 1.21, clamp(la / 0.8, 0.0, 1.0));
                float lm = linerMask(X, Y, lash, bottom, xin, xout, w, sz, k, e, ax, up, cs);
                vec3 ink = U[64].rgb * (0.92 + 0.12 * l);
                c = mix(c, ink, lm * ss(0.0, 0.45, la) * face);
            }
        }
    }
    return c;
}
float browMask(vec2 q, int base, float th, float a0, float a1) {
    float best = 1e9;
    for (int i = 0; i < 4; i++)
        best = min(best, segDist(q, pt(base, i), pt(base, i + 1)) - 0.45 * th * mix(a0, a1, float(i) / 3.0));
    return 1.0 - ss(-0.35 * th, 0.25 * th + 0.8, best);
}
float browOrig(vec2 q) {
    float thL = U[62].x, thR = U[62].y;
    float bl = 1e9, br = 1e9;
    for (int i = 0; i < 4; i++) {
        bl = min(bl, segDist(q, pt(74, i), pt(74, i + 1)) - 0.6 * thL);
        br = min(br, segDist(q, pt(77, i), pt(77, i + 1)) - 0.6 * thR);
    }
    return 1.0 - ss(-0.2 * thL, 0.3 * max(thL, thR) + 0.8, min(bl, br));
}
vec3 browRef(vec2 q, float th) {
    vec2 up = UP();
    vec3 a1 = img(q + up * 1.6 * th), a2 = img(q - up * 1.6 * th);
    float l1 = lum(a1), l2 = lum(a2);
    return mix(0.5 * (a1 + a2), l1 > l2 ? a1 : a2, ss(0.05, 0.2, abs(l1 - l2) / max(max(l1, l2), 0.02)));
}
vec3 makeup(vec3 c, vec3 c0, vec2 q, float sk, float face, bool useMesh, vec4 mA, vec4 mB, vec4 mC, vec4 mD) {
    vec2 right = RIGHT(), up = UP(), down = -up;
    vec2 eyeMid = 0.5 * (U[1].xy + U[2].xy);
    float de = U[5].z;
    float hn = max(dot(U[63].xy - eyeMid, down), 0.5 * de);
    float g = mix(0.25, 1.0, sk) * face;
    vec4 contour = U[66], blush = U[10], hl = U[67];
#if FX_CBH
    if (contour.w > 0.0 || blush.w > 0.0 || hl.w > 0.0) {
        float con, bl, hi;
        if (useMesh) {
            con = mD.r; bl = mA.g; hi = mD.g;
        } else {
            hi = 0.8 * exp(-2.2 * ellA(q, eyeMid + down * 0.45 * hn, down, vec2(0.33 * hn, 0.07 * de)));
            con = 0.0; bl = 0.0;
            for (int k = 0; k < 2; k++) {
                vec2 outw = AXIS(k);
                vec2 cheek = EYE(k).xy + down * 0.62 * hn + outw * 0.08 * de;
                vec2 ax = normalize(0.92 * outw + 0.40 * up);
                bl += exp(-1.3 * ellA(q, cheek, ax, vec2(0.44 * de, 0.27 * de)));
                hi += exp(-2.2 * ellA(q, cheek + up * 0.20 * de + outw * 0.14 * de, ax, vec2(0.30 * de, 0.085 * de)));
                con += exp(-1.6 * ellA(q, cheek + down * 0.30 * de + outw * 0.24 * de, normalize(0.85 * outw + 0.53 * up),
                                       vec2(0.46 * de, 0.13 * de)));
                con += 0.3 * exp(-2.0 * ellA(q, eyeMid + outw * 0.13 * de + down * 0.5 * hn, down, vec2(0.35 * hn, 0.06 * de)));
            }
        }
        if (contour.w > 0.0) {
            vec3 cc = clamp(c, 0.0, 1.0);
            c = mix(c, cc * contour.rgb * 1.35, min(con, 1.0) * contour.w * g);
        }
        if (blush.w > 0.0) {
            vec3 cc = clamp(c, 0.0, 1.0);
            c = mix(c, mix(softLight(cc, blush.rgb), cc * blush.rgb * 1.35, 0.35), min(bl, 1.0) * blush.w * g);
        }
        if (hl.w > 0.0) {
            vec3 cc = clamp(c, 0.0, 1.0);
            c = mix(c, cc + (1.0 - cc) * hl.rgb * 0.4, min(hi, 1.0) * hl.w * g * (1.0 - 0.7 * ss(0.55, 0.85, lum(cc))));
        }
    }
#endif
#if FX_FLUSH
    vec4 fl = U[70];
    if (fl.w > 0.0) {
        float fm = useMesh ? mA.b : flushMask(q, eyeMid, hn, de);
        vec3 cc = clamp(c, 0.0, 1.0);
        c = mix(c, mix(softLight(cc, fl.rgb), cc * fl.rgb * 1.4, 0.45), fm * fl.w * g * 0.85);
    }
#endif
#if FX_FRECK
    vec4 fr = U[71];
    if (fr.w > 0.0) {
        float fm = useMesh ? mD.b : freckleMask(q, fr.w, eyeMid, hn, de);
        c = mix(c, c * clamp(1.45 * fr.rgb, 0.0, 1.0), fm * min(1.2 * fr.w, 0.75) * g);
    }
#endif
#if FX_IRIS
    if (U[72].w > 0.0) c = irisLens(c, c0, q, U[72].w * face);
#endif
#if FX_SHADOW
    vec4 sh = U[11];
    if (sh.w > 0.0) {
        float sm = useMesh ? mB.r : min(shadowMask(q, U[1], U[62].z, -1.0) + shadowMask(q, U[2], U[62].w, 1.0), 1.0);
        float dk = 1.0 - lum(sh.rgb);
        vec3 cc = clamp(c, 0.0, 1.0);
        c = mix(c, mix(softLight(cc, sh.rgb), cc * sh.rgb * 1.2, dk), sm * sh.w * face);
    }
#endif
#if FX_LASHES
    if (useMesh) {
        float l = max(lum(clamp(c, 0.0, 1.0)), 0.02);
        if (U[68].w > 0.0) c = mix(c, U[68].rgb * (0.3 + 0.35 * l), mB.b * min(1.3 * U[68].w, 1.0) * face);
        if (U[64].w > 0.0) c = mix(c, U[64].rgb * (0.92 + 0.12 * l), mB.g * ss(0.0, 0.4, U[64].w) * face);
    } else if (U[64].w > 0.0 || U[68].w > 0.0) {
        c = proceduralLashes(c, q, face);
    }
#endif
#if FX_BROW
    vec4 brow = U[65];
    if (brow.w > 0.0) {
        float bs = U[73].x, thL = U[62].x, thR = U[62].y;
        float bm = max(browMask(q, 56, thL, 0.65, 1.0), browMask(q, 59, thR, 1.0, 0.65));
        if (useMesh) bm = bs > 2.5 ? ss(0.2, 0.5, mC.r) : bs > 1.5 ? mC.b : bs > 0.5 ? mC.g : ss(0.35, 0.65, mC.r);
        if (bs > 0.5 && bs < 2.5) {
            float om = (useMesh ? ss(0.1, 0.3, mC.r) : browOrig(q)) * (1.0 - bm);
            if (om > 0.0) {
                vec3 ref = browRef(q, max(thL, thR));
                float hair = ss(0.96, 0.84, lum(c) / max(lum(ref), 0.02));
                c = mix(c, ref * (0.97 + 0.06 * hash2(floor(0.5 * q))), om * hair * 0.92 * ss(0.0, 0.12, brow.w) * face);
            }
        }
        if (bs < 0.5) {
            float region = useMesh ? ss(0.2, 0.5, mC.r) : bm;
            if (region > 0.0) {
                vec3 ref = browRef(q, max(thL, thR));
                float hair = ss(0.95, 0.78, lum(c) / max(lum(ref), 0.02));
                c = mix(c, c * clamp(2.2 * brow.rgb, 0.0, 1.0), region * mix(0.12, 1.0, hair) * min(1.5 * brow.w, 1.0) * face);
            }
        } else {
            c = mix(c, c * clamp(2.2 * brow.rgb, 0.0, 1.0), bm * brow.w * face);
        }
        if (bs > 0.5) {
            float fio = 0.8 + 0.2 * hash2(floor(q * vec2(0.7, 0.35)));
            c = mix(c, brow.rgb * (0.55 + 0.45 * lum(clamp(c, 0.0, 1.0))) * fio, bm * min(1.6 * brow.w, 0.55) * face);
        }
    }
#endif
#if FX_LIPS
    vec4 lip = U[9];
    vec4 box = U[7];
    float gloss = U[63].z;
    if ((lip.w > 0.0 || gloss > 0.0) && (useMesh || (box.x < q.x && q.x < box.z && box.y < q.y && q.y < box.w))) {
        float f = U[6].z;
        float m = useMesh ? mA.r : ss(-0.5 * f, 1.5 * f, poly(q, 18, 16)) * (1.0 - ss(-f, f, poly(q, 27, 12)));
        c = mix(c, lipTint(clamp(c, 0.0, 1.0), lip.rgb), m * lip.w * face);
        c = c + 0.35 * ss(0.45, 0.8, lum(c0)) * m * gloss * face;
    }
#endif
    return c;
}
)";

} // namespace fx::shaders

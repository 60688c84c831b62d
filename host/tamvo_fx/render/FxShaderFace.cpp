/*
 * Assembles the GLSL for the face passes and decides which stages of the main pass a frame needs.
 * One block of shared helpers goes in front of both the lash pre-pass and the main pass, so they
 * read the uniform array U in the same way. mainParts turns the values of that array into a bit
 * mask, and fMain turns such a mask into a source where each stage is switched by a define. The
 * mask and the list of define names must therefore agree on the order of the bits.
 */
#include "FxShaderFace.h"
#include "FxShaders.h"

#include <string>

namespace fx::shaders {

// `#version` has to open the source, so no text may come before it, not even a newline. Image y
// grows downwards: with RIGHT (1, 0), UP gives (0, -1). pt() unpacks two points to a vector, so
// pt(10, 3) is U[11].zw. eyeEdges walks 12 edges over points 0 to 12 of an eye's contour, relative
// to the eye's centre; an edge whose mean height is positive belongs to the upper lid, the others
// to the lower. Edges narrower than 0.001 are skipped, which avoids dividing by almost zero.
const char *const faceCommon = R"(#version 300 es
precision highp float;
precision highp int;
uniform vec4 U[83];
// Never set, so 0: a loop counted to n + opaque stays a loop, which llvmpipe
// leaves as soon as no pixel of a group is in it, where a loop of a count
// the compiler sees is unrolled and paid in full by every pixel.
uniform int opaque;
// An `if` on a value that differs from pixel to pixel is paid by every pixel
// of a group, taken or not; run as a loop of at most one turn, the body is
// skipped when no pixel of the group takes it.
#define WHEN(c) for (int when_ = 0; when_ < int(c) + opaque; when_++)
uniform sampler2D t0; // the upright image
uniform sampler2D t1;
float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
// Also used falling (a > b): 1 below b, 0 above a.
float ss(float a, float b, float x) { float t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }
vec2 SIZE() { return U[0].xy; }
vec3 img(vec2 q) { return texture(t0, q / U[0].xy).rgb; }
vec2 RIGHT() { return U[3].xy; }
vec2 UP() { return vec2(U[3].y, -U[3].x); }
vec2 pt(int base, int i) { vec4 v = U[base + i / 2]; return (i % 2 == 0) ? v.xy : v.zw; }
float segDist(vec2 p, vec2 a, vec2 b) {
    vec2 e = b - a, w = p - a;
    return length(w - e * clamp(dot(w, e) / (dot(e, e) + 1e-6), 0.0, 1.0));
}
float ellA(vec2 p, vec2 c, vec2 ax, vec2 r) {
    vec2 d = p - c;
    float x = dot(d, ax) / r.x, y = dot(d, vec2(-ax.y, ax.x)) / r.y;
    return x * x + y * y;
}
float band(float y, float lo, float hi, float aa) { return ss(lo - aa, lo + aa, y) * (1.0 - ss(hi - aa, hi + aa, y)); }
float smax(float a, float b, float k) {
    float h = max(k - abs(a - b), 0.0) / max(k, 0.001);
    return max(a, b) + h * h * k * 0.25;
}
vec3 softLight(vec3 b, vec3 s) {
    vec3 lo = b - (1.0 - 2.0 * s) * b * (1.0 - b);
    vec3 hi = b + (2.0 * s - 1.0) * (sqrt(max(b, 0.0)) - b);
    return mix(hi, lo, vec3(lessThan(s, vec3(0.5))));
}
vec3 lipTint(vec3 b, vec3 s) { float l = max(lum(b), 0.02); return clamp(s * pow(l / 0.55, 0.8), 0.0, 1.0); }
float hash1(float n) { return fract(sin(12.9898 * n) * 43758.5453); }
float hash2(vec2 p) { return fract(sin(127.1 * p.x + 311.7 * p.y) * 43758.5453); }
vec4 EYE(int k) { return k == 0 ? U[1] : U[2]; }
int CONTOUR(int k) { return k == 0 ? 42 : 49; }
vec2 AXIS(int k) { return RIGHT() * (k == 0 ? -1.0 : 1.0); }
// Inner and outer corner of eye k along its axis (outward).
vec2 SPAN(int k) { return k == 0 ? U[4].xy : U[4].zw; }
// Inner and outer corner and the upper and lower contour at column X, in
// the eye's frame (X outward, Y up). Missing contour: top < -1e8, bottom > 1e8.
void eyeEdge(vec2 a, vec2 b, vec2 ax, vec2 up, float X, inout float xin, inout float xout, inout float top,
             inout float bottom) {
    float ax0 = dot(a, ax), ay = dot(a, up), bx0 = dot(b, ax), by = dot(b, up);
    xin = min(xin, ax0);
    xout = max(xout, ax0);
    if (X >= min(ax0, bx0) && X <= max(ax0, bx0) && abs(bx0 - ax0) >= 0.001) {
        float Y = ay + (by - ay) * (X - ax0) / (bx0 - ax0);
        if (ay + by > 0.0) top = max(top, Y); else bottom = min(bottom, Y);
    }
}
void eyeEdges(vec4 e, int base, vec2 ax, vec2 up, float X, out float xin, out float xout, out float top,
              out float bottom) {
    xin = 1e9; xout = -1e9; top = -1e9; bottom = 1e9;
    // Two points to a uniform vector: a turn takes two edges from two reads.
    for (int i = 0; i < 6 + opaque; i++) {
        vec4 v = U[base + i] - e.xyxy, w = U[base + i + 1] - e.xyxy;
        eyeEdge(v.xy, v.zw, ax, up, X, xin, xout, top, bottom);
        eyeEdge(v.zw, w.xy, ax, up, X, xin, xout, top, bottom);
    }
}
vec2 lashCols(float xin, float xout, float w) { return vec2(xin + 0.04 * w, xout - 0.04 * w); }
)";

namespace {

// Finds the lash roots for 8 columns of each of two eyes, one output texel per column and eye. At
// 13 heights around the upper contour, from -0.16 to 0.05 eye widths, it measures how much
// brighter the image is above than below, with a penalty for distance. A soft maximum gives the
// offset d, faded to 0 where the contrast is weak. It is stored as 2d + 0.5 over red and green: d
// = -0.1 gives 0.3, or 76.5 of 255, so red is 76/255 and green 0.5. With opt.x set, small changes
// follow the previous result slowly and large ones faster.
const char *const lashBody = R"(
uniform vec4 opt;
in vec2 uv;
out vec4 o;
void main() {
    int col = min(int(floor(8.0 * uv.x)), 7);
    int k = uv.y < 0.5 ? 0 : 1;
    vec4 e = EYE(k);
    int base = CONTOUR(k);
    vec2 ax = AXIS(k), up = UP();
    float w = max(e.z, 1.0);
    float xin, xout, top, bottom, t2, t3;
    eyeEdges(e, base, ax, up, 0.0, xin, xout, t2, t3);
    vec2 cs = lashCols(xin, xout, w);
    float X = mix(cs.x, cs.y, float(col) / 7.0);
    float a0, a1;
    eyeEdges(e, base, ax, up, X, a0, a1, top, bottom);
    float d = 0.0;
    if (top > -1e8) {
        float h = max(0.025 * w, 1.0);
        vec2 side = ax * max(0.025 * w, 1.0);
        float graw = -1e9, gmax = -1e9;
        float gs[13];
        float dls[13];
        for (int j = 0; j <= 12; j++) {
            float dl = mix(-0.16, 0.05, float(j) / 12.0) * w;
            vec2 P = e.xy + ax * X + up * (top + dl);
            float g = 0.0;
            for (int m = -1; m <= 1; m++) {
                vec2 s = P + float(m) * side;
                g += lum(img(s + up * h)) - lum(img(s - up * h));
            }
            g /= 3.0;
            graw = max(graw, g);
            g -= (dl > 0.0 ? 0.7 : 0.3) * abs(dl) / w;
            gmax = max(gmax, g);
            gs[j] = g;
            dls[j] = dl;
        }
        float sw = 0.0, sd = 0.0;
        for (int j = 0; j <= 12; j++) {
            float wt = exp((gs[j] - gmax) * 40.0);
            sw += wt;
            sd += wt * dls[j] / w;
        }
        d = sd / sw * ss(0.03, 0.07, graw);
    }
    float v = clamp(2.0 * d + 0.5, 0.0, 1.0);
    if (opt.x > 0.5) {
        vec4 pv = texture(t1, uv);
        float vp = pv.r + pv.g / 255.0;
        v = mix(vp, v, mix(0.12, 0.6, ss(0.04, 0.12, abs(v - vp))));
    }
    float hv = floor(255.0 * v);
    o = vec4(hv / 255.0, 255.0 * v - hv, 0.0, 1.0);
}
)";

} // namespace

const char *fLashPrep()
{
    // Joined once and kept for the life of the program, so the returned pointer stays valid for
    // callers that store it, such as the table in FxProcessor::build.
    static const std::string source = std::string(faceCommon) + lashBody;
    return source.c_str();
}

std::string fMain(unsigned parts)
{
    // The position in this list is the bit number: FX_SMOOTH is entry 2, so it is on when `parts &
    // 4` is set. A new stage needs its name at the index of its part bit, or another stage's code
    // would be switched.
    static const char *const names[] = {"FX_SHAPE", "FX_EYES", "FX_SMOOTH", "FX_WHITEN", "FX_SHARPEN", "FX_MESH",
                                        "FX_CBH", "FX_FLUSH", "FX_FRECK", "FX_IRIS", "FX_SHADOW", "FX_LASHES",
                                        "FX_BROW", "FX_LIPS", "FX_BG", "FX_FILTER", "FX_EYEDETAIL"};
    std::string head = "#version 300 es\n";
    // Each name is defined as 1 or 0 rather than left out, so the source can test it with a plain
    // #if. Bits past the end of the list are ignored, so ~0u simply turns every stage on.
    for (unsigned i = 0; i < sizeof names / sizeof *names; ++i)
        head += std::string("#define ") + names[i] + ((parts >> i) & 1u ? " 1\n" : " 0\n");
    // Derived from the mask, so code shared by the makeup stages is present as soon as one of them
    // is.
    head += (parts & mainMakeupParts) ? "#define FX_MAKEUP 1\n" : "#define FX_MAKEUP 0\n";
    // The shared source's own version line is replaced by the head.
    const std::string common(faceCommon);
    // Cutting the shared block after its first newline drops its version line; a second one after
    // the defines would not compile.
    return head + common.substr(common.find('\n') + 1) + mainMakeup + mainBody;
}

} // namespace fx::shaders

namespace fx::shaders {

// Reads the same values that the shader gets as U, four floats to a vector, so the choice of
// stages follows what would be drawn. With smoothing on and no face the mask is smooth alone; with
// a face it also gets eyes and eyeDetail.
unsigned mainParts(const float *u)
{
    // Component `comp` of U[vec] is at 4 * vec + comp: vector 3, component 1 is u[13].
    auto v = [u](int vec, int comp) { return u[4 * vec + comp]; };
    const bool face = v(mu::a, 2) > 0;
    const bool smooth = v(mu::a, 3) > 0, whiten = v(mu::d, 0) > 0, sharpen = v(mu::d, 1) > 0;
    unsigned p = 0;
    // The first value may be negative as well as positive, so it is compared with 0 for
    // difference; the other two act only above 0.
    if (face && (v(mu::d, 3) != 0 || v(mu::d, 2) > 0 || v(mu::nose, 0) > 0))
        p |= part::shape;
    // Smoothing, whitening and sharpening also work without a face, but the eye stages need one,
    // so they are added only when both hold.
    if (face && (smooth || whiten || sharpen))
        p |= part::eyes | part::eyeDetail;
    if (smooth)
        p |= part::smooth;
    if (whiten)
        p |= part::whiten;
    if (sharpen)
        p |= part::sharpen;
    if (face) {
        // On/off switches are carried as floats, so they are tested against 0.5 instead of for
        // equality.
        if (v(mu::mesh, 0) > 0.5f)
            p |= part::mesh;
        // Contour, blush and highlight share one stage, so any one of them brings in the code of
        // all three.
        if (v(mu::contour, 3) > 0 || v(mu::blush, 3) > 0 || v(mu::highlight, 3) > 0)
            p |= part::cbh;
        if (v(mu::flush, 3) > 0)
            p |= part::flush;
        if (v(mu::freck, 3) > 0)
            p |= part::freck;
        if (v(mu::iris, 3) > 0)
            p |= part::iris;
        if (v(mu::shadow, 3) > 0)
            p |= part::shadow;
        // Liner and lashes share a stage too, and either one is enough to turn it on.
        if (v(mu::liner, 3) > 0 || v(mu::lash, 3) > 0)
            p |= part::lashes;
        if (v(mu::brow, 3) > 0)
            p |= part::brow;
        // The noseG value is handled by the lip stage, which therefore has to be present even when
        // no lip colour is set.
        if (v(mu::lip, 3) > 0 || v(mu::noseG, 2) > 0)
            p |= part::lips;
    }
    // The background and the filter do not depend on a face, so they are tested outside the block
    // above.
    if (v(mu::e, 1) > 0.5f)
        p |= part::bg;
    if (v(mu::e, 0) > 0.5f)
        p |= part::filter;
    return p;
}

} // namespace fx::shaders

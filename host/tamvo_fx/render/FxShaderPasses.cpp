/*
 * GLSL sources for the passes around the main one: turning an input frame upright into RGB,
 * smoothing the person mask, shrinking and blurring, drawing the face mesh and stickers, and
 * packing RGB back into luma and chroma bytes. Each program is one vertex stage joined to one
 * fragment stage. The link between them is the varying uv, except in fY and fUV, which work from
 * gl_FragCoord because each output texel stands for several samples. Uniform and sampler names are
 * the interface to the renderer, so renaming one here breaks its lookup there.
 */
#include "FxShaders.h"

// Shared by every stage: precision, the one filtering rule (set on each
// texture: linear, clamped) and the small helpers.
#define FX_HEAD                                                                                                   \
    "#version 300 es\n"                                                                                           \
    "precision highp float;\nprecision highp int;\n"                                                              \
    "float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }\n"                                           \
    "float ss(float a, float b, float x) { float t = clamp((x - a) / (b - a), 0.0, 1.0); return t * t * (3.0 - 2.0 * t); }\n"

namespace fx::shaders {

// Corner i of the strip: (-1,-1), (1,-1), (-1,1), (1,1); uv (0,0) is the top-left pixel.
const char *const vQuad = FX_HEAD R"(
out vec2 uv;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    gl_Position = vec4(c, 0.0, 1.0);
    uv = vec2((c.x + 1.0) * 0.5, (c.y + 1.0) * 0.5);
}
)";

// Takes four ready-made corners, clip position in xy and texture position in zw, in the order
// spriteQuad writes them. With no vertex buffer, gl_VertexID must run from 0 to 3.
const char *const vSprite = FX_HEAD R"(
uniform vec4 corners[4];
out vec2 uv;
void main() {
    vec4 c = corners[gl_VertexID];
    gl_Position = vec4(c.xy, 0.0, 1.0);
    uv = c.zw;
}
)";

// Positions are fractions of the frame: 0 maps to clip -1 and 1 to clip 1, without a vertical
// flip. The two attributes match the four floats per vertex from meshVertices.
const char *const vMesh = FX_HEAD R"(
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 tuv;
out vec2 uv;
void main() {
    gl_Position = vec4(2.0 * pos.x - 1.0, 2.0 * pos.y - 1.0, 0.0, 1.0);
    uv = tuv;
}
)";

// rotUv goes backwards, from a point of the upright output to the stored frame. At 90 the output's
// top-left (0,0) reads (0,1), the stored bottom-left. The crop is applied after it, so crop is in
// the stored frame's axes; any other angle leaves uv unturned.
#define FX_UPRIGHT                                                                                                \
    "uniform vec4 crop;\nuniform int rotation;\nuniform int videoRange;\nuniform int swapRB;\n"                   \
    "vec2 rotUv(vec2 u) {\n"                                                                                      \
    "  if (rotation == 90) return vec2(u.y, 1.0 - u.x);\n"                                                        \
    "  if (rotation == 180) return vec2(1.0 - u.x, 1.0 - u.y);\n"                                                 \
    "  if (rotation == 270) return vec2(1.0 - u.y, u.x);\n"                                                       \
    "  return u;\n}\n"

// Video range is stretched first: luma 235/255 becomes (219/255) * (255/219) = 1. Some luma and
// chroma pairs lie outside RGB, hence the clamp.
const char *const fUprightNV12 = FX_HEAD FX_UPRIGHT R"(
uniform sampler2D t0; // luma
uniform sampler2D t1; // chroma, Cb in red and Cr in green
in vec2 uv;
out vec4 o;
void main() {
    vec2 s = crop.xy + rotUv(uv) * crop.zw;
    float y = texture(t0, s).r;
    vec2 cc = texture(t1, s).rg - 0.5;
    if (videoRange != 0) {
        y = (y - 16.0 / 255.0) * (255.0 / 219.0);
        cc *= 255.0 / 224.0;
    }
    vec3 rgb = vec3(y + 1.402 * cc.y, y - 0.344136 * cc.x - 0.714136 * cc.y, y + 1.772 * cc.x);
    o = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// Packed 32-bit input uploaded byte for byte: BGRx/BGRA land with blue in red.
const char *const fUprightBGRA = FX_HEAD FX_UPRIGHT R"(
uniform sampler2D t0;
in vec2 uv;
out vec4 o;
void main() {
    vec3 c = texture(t0, crop.xy + rotUv(uv) * crop.zw).rgb;
    o = vec4(swapRB != 0 ? c.bgr : c, 1.0);
}
)";

// Colour is weighted by how surely a tap is background, and alpha keeps the mean weight, so
// dividing rgb by alpha gives the background's own colour without the person bleeding in. Mask
// 0.35 gives weight 0.5; from 0.55 up a tap counts for nothing, and alpha can reach 0.
const char *const fDownBg = FX_HEAD R"(
uniform sampler2D t0; // image
uniform sampler2D t1; // person mask
uniform vec2 texel;
in vec2 uv;
out vec4 o;
vec4 bgTap(vec2 t) {
    float b = 1.0 - ss(0.15, 0.55, texture(t1, t).r);
    return vec4(texture(t0, t).rgb * b, b);
}
void main() {
    o = 0.25 * (bgTap(uv + texel * vec2(-1.0, -1.0)) + bgTap(uv + texel * vec2(1.0, -1.0))
              + bgTap(uv + texel * vec2(-1.0, 1.0)) + bgTap(uv + texel * vec2(1.0, 1.0)));
}
)";

// Averages alpha along with rgb, so the weighted colours from fDownBg stay in step with their
// weights.
const char *const fDown = FX_HEAD R"(
uniform sampler2D t0;
uniform vec2 texel;
in vec2 uv;
out vec4 o;
void main() {
    o = 0.25 * (texture(t0, uv + texel * vec2(-1.0, -1.0)) + texture(t0, uv + texel * vec2(1.0, -1.0))
              + texture(t0, uv + texel * vec2(-1.0, 1.0)) + texture(t0, uv + texel * vec2(1.0, 1.0)));
}
)";

// One axis of a Gaussian blur; a full blur needs a second run with stepv along the other axis. The
// fractional offsets let linear filtering merge two texels per fetch, so five fetches cover nine
// texels. The weights add up to 1, which keeps brightness.
const char *const fBlur = FX_HEAD R"(
uniform sampler2D t0;
uniform vec2 stepv;
in vec2 uv;
out vec4 o;
void main() {
    o = 0.2270270 * texture(t0, uv)
      + 0.3162162 * (texture(t0, uv + 1.3846154 * stepv) + texture(t0, uv - 1.3846154 * stepv))
      + 0.0702703 * (texture(t0, uv + 3.2307692 * stepv) + texture(t0, uv - 3.2307692 * stepv));
}
)";

// A 3x3 tent filter, then a blend with the previous mask if opt.z is set. Small changes are damped
// and large ones pass at once: from 0.5 to 0.6 only 40% is taken, giving 0.54, while a jump of
// 0.45 or more is taken whole.
const char *const fMaskMix = FX_HEAD R"(
uniform sampler2D t0; // new mask
uniform sampler2D t1; // previous smoothed mask
uniform vec4 opt;
in vec2 uv;
out vec4 o;
float r(vec2 d) { return texture(t0, uv + d).r; }
void main() {
    vec2 d = opt.xy;
    float m = 0.25 * r(vec2(0.0))
            + 0.125 * (r(vec2(d.x, 0.0)) + r(vec2(-d.x, 0.0)) + r(vec2(0.0, d.y)) + r(vec2(0.0, -d.y)))
            + 0.0625 * (r(d) + r(-d) + r(vec2(d.x, -d.y)) + r(vec2(-d.x, d.y)));
    if (opt.z > 0.5) {
        float pm = texture(t1, uv).r;
        m = mix(pm, m, mix(0.4, 1.0, ss(0.12, 0.45, abs(m - pm))));
    }
    o = vec4(m, m, m, 1.0);
}
)";

// Stores the interpolated mesh coordinate as a colour, so a later pass can look up where on the
// canonical face a pixel lies.
const char *const fMesh = FX_HEAD R"(
in vec2 uv;
out vec4 o;
void main() { o = vec4(uv, 0.0, 1.0); }
)";

// Scaling all four channels keeps premultiplied colour premultiplied while fading.
const char *const fSprite = FX_HEAD R"(
uniform sampler2D t0;
uniform float alpha;
in vec2 uv;
out vec4 o;
void main() { o = texture(t0, uv) * alpha; }
)";

// Four luma bytes per texel, so the read-back rows are the luma plane's rows;
// the chroma rows follow them in the same target, for one read-back.
// outVideo compresses to video range for buffers that declare it.
const char *const fY = FX_HEAD R"(
uniform sampler2D t0;
uniform int outVideo;
out vec4 o;
float yAt(int x, int y) {
    ivec2 sz = textureSize(t0, 0);
    float v = lum(texelFetch(t0, ivec2(min(x, sz.x - 1), y), 0).rgb);
    return outVideo != 0 ? 16.0 / 255.0 + v * (219.0 / 255.0) : v;
}
void main() {
    int x = int(gl_FragCoord.x) * 4, y = int(gl_FragCoord.y);
    o = vec4(yAt(x, y), yAt(x + 1, y), yAt(x + 2, y), yAt(x + 3, y));
}
)";

// Two Cb, Cr pairs per texel: the interleaved chroma plane's bytes. Each
// chroma sample is one filtered read at its texel's centre.
const char *const fUV = FX_HEAD R"(
uniform sampler2D t0;
uniform vec2 chromaSize;
uniform int outVideo;
uniform int rowOffset; // where the chroma rows start in the target
out vec4 o;
vec2 cAt(float x, float y) {
    vec3 c = texture(t0, vec2((x + 0.5) / chromaSize.x, (y + 0.5) / chromaSize.y)).rgb;
    vec2 v = vec2(-0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b, 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
    if (outVideo != 0) v *= 224.0 / 255.0;
    return v + 0.5;
}
void main() {
    float x = floor(gl_FragCoord.x) * 2.0, y = floor(gl_FragCoord.y) - float(rowOffset);
    o = vec4(cAt(x, y), cAt(x + 1.0, y));
}
)";

} // namespace fx::shaders

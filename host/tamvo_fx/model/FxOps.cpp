/*
 * Holds the arithmetic of the network's operators as free functions over float buffers whose sizes
 * and output memory the caller supplies, with image data stored row by row and the channels of a
 * pixel side by side. Convolution takes two stages: packConv rearranges the weights once, then
 * each conv2d call turns its input into a matrix and hands it to gemm, which works through it in
 * row blocks and weight panels. The other kernels loop straight over their input and keep no state
 * between calls. The last functions serve landmark cropping: one builds a 4x4 matrix from output
 * pixels to the frame, and two others apply such a matrix to an image or to points.
 */
#include "FxOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The hot loops are built for three instruction sets and picked at start-up,
// so the binary runs on any x86-64 and still uses wide vectors where present.
// Not in sanitizer builds: the picking runs while the program is being loaded,
// before the sanitizer's runtime is up, and its instrumentation there crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) \
    && !defined(__SANITIZE_ADDRESS__)
#define FX_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define FX_CLONES
#endif

namespace fxops {

// With in = 10, kernel = 3, stride = 2 and dilation = 1, Same gives (10 + 1) / 2 = 5 and the other
// mode gives (10 - 3 + 2) / 2 = 4. A kernel wider than the input yields 0 unless the padding is
// Same.
int outSize(FxPadding padding, int in, int kernel, int stride, int dilation)
{
    // The span of input a dilated kernel touches: 3 taps at dilation 2 reach over 5 pixels.
    const int eff = (kernel - 1) * dilation + 1;
    // Must come before the divisions below, which would otherwise divide by zero.
    if (stride <= 0)
        return 0;
    if (padding == FxPadding::Same)
        return (in + stride - 1) / stride;
    return in >= eff ? (in - eff + stride) / stride : 0;
}

// Gives the padding on the top or left side only. For in = 10, out = 5, kernel = 3, stride = 2 the
// total is 4 * 2 + 3 - 10 = 1 and the result is 0, so an odd pixel of padding falls at the bottom
// or right.
int padBefore(FxPadding padding, int in, int kernel, int stride, int dilation, int out)
{
    if (padding != FxPadding::Same)
        return 0;
    const int eff = (kernel - 1) * dilation + 1;
    // The clamp matters when the stride exceeds the kernel: kernel 1, stride 2, in 10, out 5 would
    // give -1.
    const int total = std::max((out - 1) * stride + eff - in, 0);
    return total / 2;
}

// Activations without a case here, None among them, pass the value through unchanged.
float activate(float v, FxActivation act)
{
    switch (act) {
    case FxActivation::Relu:
        return v < 0.f ? 0.f : v;
    case FxActivation::Relu6:
        return std::min(std::max(v, 0.f), 6.f);
    case FxActivation::ReluN1To1:
        return std::min(std::max(v, -1.f), 1.f);
    case FxActivation::Tanh:
        return std::tanh(v);
    default:
        return v;
    }
}

// Regroups weights stored as [cout][kh * kw * cin] into panels of P outputs, so that the P weights
// that multiply the same input value lie next to each other. If P is 16, 20 outputs make 2 panels,
// and weight k of output 17 goes to panel 1 at k * 16 + 1. A null bias leaves zeros.
FxPackedConv packConv(const float *weights, const float *bias, int cout, int kh, int kw, int cin)
{
    constexpr int P = FxPackedConv::kPanel;
    FxPackedConv pc;
    pc.cout = cout;
    pc.kh = kh;
    pc.kw = kw;
    pc.cin = cin;
    const int K = kh * kw * cin;
    const int nPanels = (cout + P - 1) / P;
    // Both arrays are rounded up to whole panels and zero-filled, so gemmPanel can read P weights
    // and P biases even for the last, partly used panel.
    pc.panels.assign(size_t(nPanels) * K * P, 0.f);
    pc.bias.assign(size_t(nPanels) * P, 0.f);
    for (int o = 0; o < cout; ++o) {
        float *panel = pc.panels.data() + size_t(o / P) * K * P;
        for (int k = 0; k < K; ++k)
            panel[size_t(k) * P + o % P] = weights[size_t(o) * K + k];
        if (bias)
            pc.bias[o] = bias[o];
    }
    return pc;
}

namespace {

// Stores just the first n accumulators. Writing the full panel width for a narrow last panel would
// run into the next pixel's channels, or past the end of the output on the last row.
inline void storeRow(float *dst, const float *acc, int n, FxActivation act)
{
    if (act == FxActivation::None) {
        std::memcpy(dst, acc, sizeof(float) * size_t(n));
        return;
    }
    for (int j = 0; j < n; ++j)
        dst[j] = activate(acc[j], act);
}

// C[m][0..ncols) = bias + sum_k A[m][k] * B[k][0..16), four rows at a time so
// every panel row loaded is used four times from registers.
FX_CLONES void gemmPanel(int M, int K, const float *A, int lda, const float *B, const float *bias, float *C,
                         int ldc, int ncols, FxActivation act)
{
    constexpr int P = FxPackedConv::kPanel;
    int m = 0;
    // The accumulators start from the bias and stay in locals for the whole k loop; C is written
    // once per row, after the sum is complete, because the activation must see the final value.
    for (; m + 4 <= M; m += 4) {
        float acc0[P], acc1[P], acc2[P], acc3[P];
        for (int j = 0; j < P; ++j)
            acc0[j] = acc1[j] = acc2[j] = acc3[j] = bias[j];
        const float *a0 = A + size_t(m) * lda;
        const float *a1 = a0 + lda;
        const float *a2 = a1 + lda;
        const float *a3 = a2 + lda;
        for (int k = 0; k < K; ++k) {
            const float *b = B + size_t(k) * P;
            const float x0 = a0[k], x1 = a1[k], x2 = a2[k], x3 = a3[k];
            for (int j = 0; j < P; ++j) {
                acc0[j] += x0 * b[j];
                acc1[j] += x1 * b[j];
                acc2[j] += x2 * b[j];
                acc3[j] += x3 * b[j];
            }
        }
        storeRow(C + size_t(m) * ldc, acc0, ncols, act);
        storeRow(C + size_t(m + 1) * ldc, acc1, ncols, act);
        storeRow(C + size_t(m + 2) * ldc, acc2, ncols, act);
        storeRow(C + size_t(m + 3) * ldc, acc3, ncols, act);
    }
    // Handles the 0 to 3 rows left over: with M = 10, two groups of four run above and two rows
    // run here.
    for (; m < M; ++m) {
        float acc[P];
        for (int j = 0; j < P; ++j)
            acc[j] = bias[j];
        const float *a = A + size_t(m) * lda;
        for (int k = 0; k < K; ++k) {
            const float *b = B + size_t(k) * P;
            const float x = a[k];
            for (int j = 0; j < P; ++j)
                acc[j] += x * b[j];
        }
        storeRow(C + size_t(m) * ldc, acc, ncols, act);
    }
}

// Multiplies M rows of A, lda floats apart and K values long, by all panels of w. The result has
// w.cout values per row without gaps.
void gemm(int M, const float *A, int lda, const FxPackedConv &w, float *C, FxActivation act)
{
    constexpr int P = FxPackedConv::kPanel;
    const int K = w.kh * w.kw * w.cin;
    // Rows in blocks that keep the A block in L1/L2 while each panel passes over it.
    const int rowBlock = std::max(4, std::min(M, (32 * 1024) / std::max(1, K * 4) / 4 * 4));
    // The block size is a multiple of four unless it is M itself, so only the last block can reach
    // the slower single-row loop. For K = 100 a row takes 400 bytes, 32768 / 400 = 81, rounded
    // down to 80 rows. A very long row would round to 0, which the lower bound of 4 prevents;
    // without it this loop would not advance.
    for (int m0 = 0; m0 < M; m0 += rowBlock) {
        const int mb = std::min(rowBlock, M - m0);
        // n0 moves in whole panels, so n0 / P picks the panel and n0 is both the bias offset and
        // the first output column it fills.
        for (int n0 = 0; n0 < w.cout; n0 += P) {
            gemmPanel(mb, K, A + size_t(m0) * lda, lda, w.panels.data() + size_t(n0 / P) * K * P,
                      w.bias.data() + n0, C + size_t(m0) * w.cout + n0, w.cout, std::min(P, w.cout - n0), act);
        }
    }
}

} // namespace

// Turns the convolution into one matrix product: a row per output pixel holding the input values
// under the kernel, times the packed weights. Input channels must equal w.cin. The scratch buffer
// belongs to the caller and can be reused by later calls.
void conv2d(const float *in, FxDims id, const FxPackedConv &w, const FxConvParams &p, float *out, FxDims od,
            std::vector<float> &scratch)
{
    const int M = od.h * od.w;
    // For an unpadded 1x1 kernel at stride 1 the input already is that matrix, one pixel per row,
    // so it is used in place. Dilation needs no test because a single tap has nothing to spread.
    if (w.kh == 1 && w.kw == 1 && p.strideH == 1 && p.strideW == 1 && p.padTop == 0 && p.padLeft == 0
        && od.h == id.h && od.w == id.w) {
        gemm(M, in, id.c, w, out, p.act);
        return;
    }
    // Unfold the input: one row of kh * kw * cin values per output pixel.
    const int K = w.kh * w.kw * w.cin;
    // Can be large: a 64x64 output with a 3x3 kernel over 32 channels needs 4096 * 288 floats. Old
    // contents do not matter, since every value is written below.
    scratch.resize(size_t(M) * K);
    float *row = scratch.data();
    for (int oy = 0; oy < od.h; ++oy) {
        for (int ox = 0; ox < od.w; ++ox, row += K) {
            float *dst = row;
            for (int ky = 0; ky < w.kh; ++ky) {
                const int iy = oy * p.strideH - p.padTop + ky * p.dilationH;
                for (int kx = 0; kx < w.kw; ++kx, dst += w.cin) {
                    const int ix = ox * p.strideW - p.padLeft + kx * p.dilationW;
                    // Taps outside the image count as zero. They must be written explicitly
                    // because scratch may still hold values from an earlier call. With padTop = 1,
                    // the first tap of output row 0 has iy = -1 and lands here.
                    if (iy < 0 || iy >= id.h || ix < 0 || ix >= id.w)
                        std::memset(dst, 0, sizeof(float) * size_t(w.cin));
                    else
                        std::memcpy(dst, in + (size_t(iy) * id.w + ix) * id.c, sizeof(float) * size_t(w.cin));
                }
            }
        }
    }
    gemm(M, scratch.data(), K, w, out, p.act);
}

FX_CLONES void depthwiseConv2d(const float *in, FxDims id, const float *weights, const float *bias, int kh, int kw,
                               int multiplier, const FxConvParams &p, float *out, FxDims od)
{
    const int C = od.c;
    std::vector<float> accRow(static_cast<size_t>(od.w) * C);
    for (int oy = 0; oy < od.h; ++oy) {
        float *acc = accRow.data();
        for (int ox = 0; ox < od.w; ++ox)
            for (int c = 0; c < C; ++c)
                acc[size_t(ox) * C + c] = bias ? bias[c] : 0.f;
        for (int ky = 0; ky < kh; ++ky) {
            const int iy = oy * p.strideH - p.padTop + ky * p.dilationH;
            // Skipping a tap outside the image has the same effect as padding with zeros.
            if (iy < 0 || iy >= id.h)
                continue;
            const float *inRow = in + size_t(iy) * id.w * id.c;
            for (int kx = 0; kx < kw; ++kx) {
                const float *wt = weights + (size_t(ky) * kw + kx) * C;
                for (int ox = 0; ox < od.w; ++ox) {
                    const int ix = ox * p.strideW - p.padLeft + kx * p.dilationW;
                    if (ix < 0 || ix >= id.w)
                        continue;
                    const float *src = inRow + size_t(ix) * id.c;
                    float *a = acc + size_t(ox) * C;
                    // Split off so that the common one-to-one case avoids a division per channel.
                    // Otherwise each input channel feeds multiplier neighbouring outputs: with
                    // multiplier 2, outputs 4 and 5 both read input channel 2.
                    if (multiplier == 1) {
                        for (int c = 0; c < C; ++c)
                            a[c] += src[c] * wt[c];
                    } else {
                        for (int c = 0; c < C; ++c)
                            a[c] += src[c / multiplier] * wt[c];
                    }
                }
            }
        }
        // The activation waits until all taps are summed; clamping partial sums would change the
        // result.
        float *dst = out + size_t(oy) * od.w * C;
        if (p.act == FxActivation::None) {
            std::memcpy(dst, acc, sizeof(float) * accRow.size());
        } else {
            for (size_t i = 0; i < accRow.size(); ++i)
                dst[i] = activate(acc[i], p.act);
        }
    }
}

// alpha holds one slope per channel, shared by all pixels, and applies to negative values only.
FX_CLONES void prelu(const float *in, const float *alpha, int pixels, int channels, float *out)
{
    for (int px = 0; px < pixels; ++px) {
        const float *s = in + size_t(px) * channels;
        float *d = out + size_t(px) * channels;
        for (int c = 0; c < channels; ++c)
            d[c] = s[c] >= 0.f ? s[c] : s[c] * alpha[c];
    }
}

// Adds for Binary::Add and multiplies for any other op. Where the shapes differ, a dimension of
// size 1 is repeated to fill the output; other dimensions must match od.
FX_CLONES void binary(Binary op, const float *a, FxDims ad, const float *b, FxDims bd, float *out, FxDims od,
                      FxActivation act)
{
    // Fast path: same shapes.
    if (ad == bd && ad == od) {
        const int n = od.count();
        if (op == Binary::Add)
            for (int i = 0; i < n; ++i)
                out[i] = a[i] + b[i];
        else
            for (int i = 0; i < n; ++i)
                out[i] = a[i] * b[i];
    } else {
        for (int y = 0; y < od.h; ++y) {
            for (int x = 0; x < od.w; ++x) {
                // A dimension of size 1 pins its index to 0. With a of 8x8x4 and b of 1x1x4, pb
                // stays at b for every pixel, which applies one value per channel.
                const float *pa = a + (size_t(ad.h == 1 ? 0 : y) * ad.w + (ad.w == 1 ? 0 : x)) * ad.c;
                const float *pb = b + (size_t(bd.h == 1 ? 0 : y) * bd.w + (bd.w == 1 ? 0 : x)) * bd.c;
                float *d = out + (size_t(y) * od.w + x) * od.c;
                // A step of 0 repeats the single channel across all output channels.
                const int sa = ad.c == 1 ? 0 : 1, sb = bd.c == 1 ? 0 : 1;
                if (op == Binary::Add)
                    for (int c = 0; c < od.c; ++c)
                        d[c] = pa[c * sa] + pb[c * sb];
                else
                    for (int c = 0; c < od.c; ++c)
                        d[c] = pa[c * sa] * pb[c * sb];
            }
        }
    }
    if (act != FxActivation::None) {
        const int n = od.count();
        for (int i = 0; i < n; ++i)
            out[i] = activate(out[i], act);
    }
}

// Takes the maximum or mean over the window, channel by channel. Dilation in p is not used.
void pool2d(bool isMax, const float *in, FxDims id, int fh, int fw, const FxConvParams &p, float *out, FxDims od)
{
    const int C = od.c;
    std::vector<float> acc(static_cast<size_t>(C));
    for (int oy = 0; oy < od.h; ++oy) {
        for (int ox = 0; ox < od.w; ++ox) {
            // Negative infinity lets the first real value win, even when all inputs are negative.
            std::fill(acc.begin(), acc.end(), isMax ? -INFINITY : 0.f);
            int n = 0;
            for (int ky = 0; ky < fh; ++ky) {
                const int iy = oy * p.strideH - p.padTop + ky;
                if (iy < 0 || iy >= id.h)
                    continue;
                for (int kx = 0; kx < fw; ++kx) {
                    const int ix = ox * p.strideW - p.padLeft + kx;
                    if (ix < 0 || ix >= id.w)
                        continue;
                    const float *s = in + (size_t(iy) * id.w + ix) * id.c;
                    // Counts only pixels inside the image, so padding does not dilute the mean: a
                    // 3x3 window with padding 1 at a corner divides by 4, not 9.
                    ++n;
                    if (isMax)
                        for (int c = 0; c < C; ++c)
                            acc[c] = std::max(acc[c], s[c]);
                    else
                        for (int c = 0; c < C; ++c)
                            acc[c] += s[c];
                }
            }
            float *d = out + (size_t(oy) * od.w + ox) * C;
            for (int c = 0; c < C; ++c) {
                // A window wholly outside the image gives 0 instead of negative infinity or a
                // division by zero.
                const float v = isMax ? (n ? acc[c] : 0.f) : (n ? acc[c] / float(n) : 0.f);
                d[c] = activate(v, p.act);
            }
        }
    }
}

// Reads only pads[0], pads[2] and pads[4], the amounts before rows, columns and channels. The
// amounts after follow from od, which must be large enough to hold the shifted input.
void pad(const float *in, FxDims id, const int pads[6], float *out, FxDims od)
{
    std::memset(out, 0, sizeof(float) * size_t(od.count()));
    for (int y = 0; y < id.h; ++y) {
        for (int x = 0; x < id.w; ++x) {
            const float *s = in + (size_t(y) * id.w + x) * id.c;
            float *d = out + (size_t(y + pads[0]) * od.w + x + pads[2]) * od.c + pads[4];
            std::memcpy(d, s, sizeof(float) * size_t(id.c));
        }
    }
}

FX_CLONES void relu(const float *in, int n, float *out)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] > 0.f ? in[i] : 0.f;
}

FX_CLONES void relu6(const float *in, int n, float *out)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::min(std::max(in[i], 0.f), 6.f);
}

// Gives 0 up to -3, x itself from 3 upwards and a curve between: x = 1 gives 1 * 4 / 6, about
// 0.67.
FX_CLONES void hardSwish(const float *in, int n, float *out)
{
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        out[i] = x * std::min(std::max(x + 3.f, 0.f), 6.f) * (1.f / 6.f);
    }
}

// Extreme inputs settle at the limits: for -100 the exponential overflows to infinity and the
// quotient becomes 0.
void logistic(const float *in, int n, float *out)
{
    for (int i = 0; i < n; ++i)
        out[i] = 1.f / (1.f + std::exp(-in[i]));
}

void resizeBilinear(const float *in, FxDims id, float *out, FxDims od, bool alignCorners, bool halfPixelCenters)
{
    auto scaleOf = [&](int inSize, int outSize) {
        // Maps the last output pixel onto the last input pixel: 4 to 7 pixels gives 3 / 6 = 0.5,
        // and 6 * 0.5 = 3. A single output pixel would divide by zero, so it uses the plain ratio.
        if (alignCorners && outSize > 1)
            return float(inSize - 1) / float(outSize - 1);
        return float(inSize) / float(outSize);
    };
    const float sy = scaleOf(id.h, od.h), sx = scaleOf(id.w, od.w);
    const int C = od.c;
    for (int y = 0; y < od.h; ++y) {
        const float fy = halfPixelCenters ? (y + 0.5f) * sy - 0.5f : y * sy;
        // Half-pixel centres can fall outside the input. Going from 4 to 8 rows, y = 0 gives fy =
        // -0.25; both rows clamp to 0 and dy is -0.25. The weights 1.25 and -0.25 then hit the
        // same row and still sum to 1, so the edge value comes out unchanged.
        const int y0 = std::max(int(std::floor(fy)), 0);
        const int y1 = std::min(int(std::ceil(fy)), id.h - 1);
        const float dy = fy - float(y0);
        for (int x = 0; x < od.w; ++x) {
            const float fx = halfPixelCenters ? (x + 0.5f) * sx - 0.5f : x * sx;
            const int x0 = std::max(int(std::floor(fx)), 0);
            const int x1 = std::min(int(std::ceil(fx)), id.w - 1);
            const float dx = fx - float(x0);
            const float *p00 = in + (size_t(y0) * id.w + x0) * C;
            const float *p01 = in + (size_t(y0) * id.w + x1) * C;
            const float *p10 = in + (size_t(y1) * id.w + x0) * C;
            const float *p11 = in + (size_t(y1) * id.w + x1) * C;
            float *d = out + (size_t(y) * od.w + x) * C;
            for (int c = 0; c < C; ++c) {
                d[c] = p00[c] * (1 - dy) * (1 - dx) + p01[c] * (1 - dy) * dx + p10[c] * dy * (1 - dx)
                    + p11[c] * dy * dx;
            }
        }
    }
}

// Scatters instead of gathering: each input pixel adds its weighted kernel to the output around
// it. Weights are ordered [cout][kh][kw][cin].
void transposeConvBias(const float *in, FxDims id, const float *weights, const float *bias, int kh, int kw,
                       int strideH, int strideW, int padTop, int padLeft, float *out, FxDims od)
{
    const int cout = od.c, cin = id.c;
    // The bias goes in first and once per output, because a varying number of input pixels adds to
    // each one. With kernel 3, stride 2 and no padding, input 0 covers outputs 0 to 2 and input 1
    // covers 2 to 4, so output 2 receives both.
    for (int i = 0; i < od.h * od.w; ++i)
        for (int o = 0; o < cout; ++o)
            out[size_t(i) * cout + o] = bias ? bias[o] : 0.f;
    for (int iy = 0; iy < id.h; ++iy) {
        for (int ix = 0; ix < id.w; ++ix) {
            const float *s = in + (size_t(iy) * id.w + ix) * cin;
            for (int ky = 0; ky < kh; ++ky) {
                const int oy = iy * strideH - padTop + ky;
                // Contributions that fall into the padding are dropped, which crops the output to
                // od.
                if (oy < 0 || oy >= od.h)
                    continue;
                for (int kx = 0; kx < kw; ++kx) {
                    const int ox = ix * strideW - padLeft + kx;
                    if (ox < 0 || ox >= od.w)
                        continue;
                    float *d = out + (size_t(oy) * od.w + ox) * cout;
                    for (int o = 0; o < cout; ++o) {
                        const float *wt = weights + ((size_t(o) * kh + ky) * kw + kx) * cin;
                        float sum = 0.f;
                        for (int c = 0; c < cin; ++c)
                            sum += s[c] * wt[c];
                        d[o] += sum;
                    }
                }
            }
        }
    }
}

// Writes the output densely in order while stepping through the input. A negative stride walks
// backwards: begin 3, stride -1 and size 4 read 3, 2, 1, 0. begin and outShape must already be
// resolved so that every index is inside inShape.
void stridedSlice(const float *in, const int inShape[4], const int begin[4], const int stride[4],
                  const int outShape[4], float *out)
{
    size_t o = 0;
    for (int a = 0; a < outShape[0]; ++a) {
        const int ia = begin[0] + a * stride[0];
        for (int b = 0; b < outShape[1]; ++b) {
            const int ib = begin[1] + b * stride[1];
            for (int c = 0; c < outShape[2]; ++c) {
                const int ic = begin[2] + c * stride[2];
                const size_t base = ((size_t(ia) * inShape[1] + ib) * inShape[2] + ic) * inShape[3];
                for (int d = 0; d < outShape[3]; ++d)
                    out[o++] = in[base + size_t(begin[3] + d * stride[3])];
            }
        }
    }
}

// Finds a rotated crop around the subset points and writes the row-major matrix from output pixels
// to landmark coordinates. Each landmark starts with x and y, stride floats apart. count must be
// at least 1, since the clamps need a non-empty range.
void landmarksToTransformMatrix(const float *landmarks, int stride, int count, int left, int right,
                                float targetRotation, const std::vector<int> &subset, int outW, int outH,
                                float scaleX, float scaleY, float *m)
{
    auto at = [&](int i) { return std::pair<float, float>(landmarks[size_t(i) * stride], landmarks[size_t(i) * stride + 1]); };
    const auto [lx, ly] = at(std::clamp(left, 0, count - 1));
    const auto [rx, ry] = at(std::clamp(right, 0, count - 1));
    // Turning the points by this angle brings the left-to-right line to targetRotation. For left
    // (10, 10), right (10, 30) and target 0 it is -90 degrees, and the points become (10, -10) and
    // (30, -10), a level line.
    const float rotation = targetRotation - std::atan2(ry - ly, rx - lx);
    const float c = std::cos(rotation), s = std::sin(rotation);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // The box is measured in the turned coordinates, so it fits the points along the crop's own
    // axes.
    for (int i : subset) {
        const auto [x, y] = at(std::clamp(i, 0, count - 1));
        const float u = c * x - s * y, v = s * x + c * y;
        minX = std::min(minX, u);
        maxX = std::max(maxX, u);
        minY = std::min(minY, v);
        maxY = std::max(maxY, v);
    }
    // Without this the infinite bounds would produce NaN. A zero box makes every output pixel map
    // to the origin.
    if (subset.empty())
        minX = minY = maxX = maxY = 0;
    const float cropW = maxX - minX, cropH = maxY - minY;
    const float mu = (minX + maxX) / 2, mv = (minY + maxY) / 2;
    // The crop centre turned back into the frame.
    const float cx = c * mu + s * mv, cy = -s * mu + c * mv;
    // frame = shift(centre) * rotate(-rotation) * scale * shift(-out / 2) applied to output pixels.
    const float sx = scaleX * cropW / float(outW), sy = scaleY * cropH / float(outH);
    // Uses the opposite angle because the matrix goes from the upright crop back to the tilted
    // frame. sx is frame units per output pixel: a box 100 wide, scaleX 1.5 and outW 50 give 3.
    const float rc = std::cos(-rotation), rs = std::sin(-rotation);
    const float hx = -float(outW) / 2, hy = -float(outH) / 2;
    const float m00 = rc * sx, m01 = -rs * sy, m10 = rs * sx, m11 = rc * sy;
    // The shifts land in elements 3 and 7, where the two functions below read them. They include
    // the half-size offset, so the output centre maps exactly to (cx, cy).
    const float out[16] = {m00, m01, 0, cx + m00 * hx + m01 * hy,
                           m10, m11, 0, cy + m10 * hx + m11 * hy,
                           0,   0,   1, 0,
                           0,   0,   0, 1};
    std::memcpy(m, out, sizeof(out));
}

// For each output pixel, m tells where to sample the input. The half-pixel correction turns a
// mapping of pixel centres into one of indices: a pure scale of 2 gives tx = 1 - 0.5 = 0.5, so
// output 0 samples midway between inputs 0 and 1.
void transformTensorBilinear(const float *in, FxDims id, const float *m, float *out, FxDims od)
{
    // Pixel centres: T -> S(-0.5) * T * A(+0.5).
    const float tx = m[3] + m[0] * 0.5f + m[1] * 0.5f - 0.5f;
    const float ty = m[7] + m[4] * 0.5f + m[5] * 0.5f - 0.5f;
    const int C = od.c;
    // The bounds test is needed even after the range check below: when u is exactly id.w - 1, x0 +
    // 1 lies past the row. It reads as 0 and has weight 0.
    auto read = [&](int y, int x, int c) {
        return (y < 0 || x < 0 || y >= id.h || x >= id.w) ? 0.f : in[(size_t(y) * id.w + x) * id.c + c];
    };
    for (int y = 0; y < od.h; ++y) {
        for (int x = 0; x < od.w; ++x) {
            const float u = m[0] * float(x) + m[1] * float(y) + tx;
            const float v = m[4] * float(x) + m[5] * float(y) + ty;
            float *d = out + (size_t(y) * od.w + x) * C;
            // Samples outside the span of input pixel centres become zero in all channels rather
            // than repeating the edge.
            if (u < 0 || u > float(id.w - 1) || v < 0 || v > float(id.h - 1)) {
                std::memset(d, 0, sizeof(float) * size_t(C));
                continue;
            }
            const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            const float fx = u - float(x0), fy = v - float(y0);
            for (int c = 0; c < C; ++c) {
                const float upper = (1 - fx) * read(y0, x0, c) + fx * read(y0, x0 + 1, c);
                const float lower = (1 - fx) * read(y0 + 1, x0, c) + fx * read(y0 + 1, x0 + 1, c);
                d[c] = fy * lower + (1 - fy) * upper;
            }
        }
    }
}

// Applies the x and y part of m and copies further values, such as a depth, unchanged. dims must
// be at least 2. Both coordinates are read before either is written, so out may be the same buffer
// as in.
void transformLandmarks(const float *in, int count, int dims, const float *m, float *out)
{
    for (int i = 0; i < count; ++i) {
        const float x = in[size_t(i) * dims], y = in[size_t(i) * dims + 1];
        out[size_t(i) * dims] = m[0] * x + m[1] * y + m[3];
        out[size_t(i) * dims + 1] = m[4] * x + m[5] * y + m[7];
        for (int k = 2; k < dims; ++k)
            out[size_t(i) * dims + k] = in[size_t(i) * dims + k];
    }
}

} // namespace fxops

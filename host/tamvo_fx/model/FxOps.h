#pragma once

#include "FxTflite.h"

#include <vector>

// Float kernels of the operators the face models use. Tensors are single
// images in NHWC order (batch 1), described by their height, width and
// channel count.

struct FxDims {
    int h = 1, w = 1, c = 1;
    int count() const { return h * w * c; }
    bool operator==(const FxDims &) const = default;
};

// Convolution weights rearranged for the matrix product: the reduction runs
// over (kernel row, kernel column, input channel) and output channels are
// grouped in panels of kPanel, zero-filled past the last channel.
struct FxPackedConv {
    static constexpr int kPanel = 16;
    int cout = 0, kh = 0, kw = 0, cin = 0;
    std::vector<float> panels; // [cout / kPanel rounded up][kh * kw * cin][kPanel]
    std::vector<float> bias;   // cout rounded up to kPanel, zero-filled
};

struct FxConvParams {
    int strideH = 1, strideW = 1;
    int dilationH = 1, dilationW = 1;
    int padTop = 0, padLeft = 0;
    FxActivation act = FxActivation::None;
};

namespace fxops {

// Padding before the first row/column for SAME (TFLite's rule); 0 for VALID.
int padBefore(FxPadding padding, int in, int kernel, int stride, int dilation, int out);
// Output size of a convolution or pool along one axis.
int outSize(FxPadding padding, int in, int kernel, int stride, int dilation);

float activate(float v, FxActivation act);

// weights: [cout][kh][kw][cin]; bias may be null.
FxPackedConv packConv(const float *weights, const float *bias, int cout, int kh, int kw, int cin);

// scratch grows as needed for the unfolded input of kernels larger than 1x1.
void conv2d(const float *in, FxDims id, const FxPackedConv &w, const FxConvParams &p, float *out, FxDims od,
            std::vector<float> &scratch);

// weights: [kh][kw][c * multiplier]; bias may be null.
void depthwiseConv2d(const float *in, FxDims id, const float *weights, const float *bias, int kh, int kw,
                     int multiplier, const FxConvParams &p, float *out, FxDims od);

// alpha holds one value per channel, repeated along the pixels.
void prelu(const float *in, const float *alpha, int pixels, int channels, float *out);

enum class Binary { Add, Mul };
// a and b broadcast against each other: each dimension equal or 1.
void binary(Binary op, const float *a, FxDims ad, const float *b, FxDims bd, float *out, FxDims od, FxActivation act);

// Max or average over windows; average counts only the pixels inside the image.
void pool2d(bool isMax, const float *in, FxDims id, int fh, int fw, const FxConvParams &p, float *out, FxDims od);

// pads[0..5] = rows before/after, columns before/after, channels before/after; zero filled.
void pad(const float *in, FxDims id, const int pads[6], float *out, FxDims od);

void relu(const float *in, int n, float *out);
void relu6(const float *in, int n, float *out);
void hardSwish(const float *in, int n, float *out);
void logistic(const float *in, int n, float *out);

void resizeBilinear(const float *in, FxDims id, float *out, FxDims od, bool alignCorners, bool halfPixelCenters);

// Transposed convolution with bias: weights [cout][kh][kw][cin].
void transposeConvBias(const float *in, FxDims id, const float *weights, const float *bias, int kh, int kw,
                       int strideH, int strideW, int padTop, int padLeft, float *out, FxDims od);

// Strided slice of a 4-D tensor: begin, end and strides per axis (already
// resolved against the masks), strides positive.
void stridedSlice(const float *in, const int inShape[4], const int begin[4], const int stride[4],
                  const int outShape[4], float *out);

// The face-mesh models' region operators (landmark sets in model pixels).
// A 4x4 row-major matrix that maps the output grid of a crop onto the input:
// the crop is the box of the subset's points in the frame turned so that the
// line from `left` to `right` lies at targetRotation, scaled by (scaleX, scaleY).
void landmarksToTransformMatrix(const float *landmarks, int stride, int count, int left, int right,
                                float targetRotation, const std::vector<int> &subset, int outW, int outH,
                                float scaleX, float scaleY, float *matrix16);
// Samples the input through the matrix (pixel centres aligned); outside gives 0.
void transformTensorBilinear(const float *in, FxDims id, const float *matrix16, float *out, FxDims od);
// Maps each point (x, y[, z]) through the matrix; z is kept.
void transformLandmarks(const float *in, int count, int dims, const float *matrix16, float *out);

} // namespace fxops

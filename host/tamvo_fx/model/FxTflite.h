#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reader of the .tflite flatbuffer: the tensors, buffers and operators of the
// first subgraph, with the options of the operators the face models use.
// Every offset is bounds-checked: a damaged file gives an error, never a read
// outside the bytes.

enum class FxTensorType : int {
    Float32 = 0,
    Float16 = 1,
    Int32 = 2,
    UInt8 = 3,
    Int64 = 4,
    Int8 = 9,
};

enum class FxOpCode : int {
    Add = 0,
    AveragePool2D = 1,
    Concatenation = 2,
    Conv2D = 3,
    DepthwiseConv2D = 4,
    Dequantize = 6,
    Logistic = 14,
    MaxPool2D = 17,
    Mul = 18,
    Relu = 19,
    Relu6 = 21,
    Reshape = 22,
    ResizeBilinear = 23,
    Custom = 32,
    StridedSlice = 45,
    Pad = 34,
    Prelu = 54,
    HardSwish = 117,
};

enum class FxActivation : int { None = 0, Relu = 1, ReluN1To1 = 2, Relu6 = 3, Tanh = 4 };
enum class FxPadding : int { Same = 0, Valid = 1 };

struct FxTfliteTensor {
    std::vector<int> shape;
    int type = 0;
    std::string name;
    // Constant data inside the model bytes (empty for activations).
    const uint8_t *data = nullptr;
    size_t size = 0;
};

struct FxOpOptions {
    FxPadding padding = FxPadding::Same;
    int strideW = 1, strideH = 1;
    int dilationW = 1, dilationH = 1;
    int depthMultiplier = 1;
    int filterW = 0, filterH = 0;
    FxActivation activation = FxActivation::None;
    int axis = 0;
    bool alignCorners = false;
    bool halfPixelCenters = false;
    std::vector<int> newShape;
    int beginMask = 0, endMask = 0, ellipsisMask = 0, newAxisMask = 0, shrinkAxisMask = 0;
};

struct FxTfliteOp {
    int code = -1;           // builtin operator code (FxOpCode values)
    std::string custom;      // custom operator name when code is Custom
    std::vector<int> inputs; // tensor indices, -1 for an omitted optional input
    std::vector<int> outputs;
    FxOpOptions options;
    std::vector<uint8_t> customOptions;
};

class FxTfliteModel {
public:
    // Parses the bytes; the model keeps them alive (constant tensors point into them).
    static std::shared_ptr<FxTfliteModel> parse(std::vector<uint8_t> bytes, std::string *error);
    static std::shared_ptr<FxTfliteModel> load(const std::string &path, std::string *error);

    std::vector<FxTfliteTensor> tensors;
    std::vector<FxTfliteOp> ops;
    std::vector<int> inputs;
    std::vector<int> outputs;

private:
    std::vector<uint8_t> m_bytes;
};

// Number of elements of a shape (1 for a scalar); -1 when a dimension is negative or it overflows.
int64_t fxElementCount(const std::vector<int> &shape);
// IEEE half to float.
float fxHalfToFloat(uint16_t h);

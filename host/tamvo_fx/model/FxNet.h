#pragma once

#include "FxOps.h"
#include "FxTflite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Runs a .tflite model of float activations on the CPU. Loading checks every
// operator's shapes and options and prepares its weights; running walks the
// prepared steps over buffers allocated once. Not thread-safe: one run at a time.
class FxNet {
public:
    static std::unique_ptr<FxNet> load(const std::string &path, std::string *error);
    static std::unique_ptr<FxNet> fromModel(std::shared_ptr<FxTfliteModel> model, std::string *error);

    int inputCount() const { return int(m_inputs.size()); }
    int outputCount() const { return int(m_outputs.size()); }
    // Shapes as the model declares them (NHWC, batch first).
    const std::vector<int> &inputShape(int i) const;
    const std::vector<int> &outputShape(int i) const;
    const std::string &outputName(int i) const;
    float *input(int i);
    const float *output(int i) const;
    int64_t outputSize(int i) const;

    void run();

private:
    FxNet() = default;
    bool prepare(std::string *error);

    struct Tensor {
        std::vector<int> shape;
        FxDims dims;
        int64_t count = 0;
        bool constant = false;
        std::vector<float> values; // constants and model inputs/outputs
        std::vector<int> ints;     // int32 constants (sizes, paddings)
        int slot = -1;             // shared activation buffer
        float *data = nullptr;
    };

    std::shared_ptr<FxTfliteModel> m_model;
    std::vector<Tensor> m_tensors;
    std::vector<std::vector<float>> m_slots;
    std::vector<std::function<void()>> m_steps;
    std::vector<int> m_inputs, m_outputs;
    std::vector<FxPackedConv> m_packed;
    std::vector<float> m_scratch;
};

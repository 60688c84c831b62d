// libFuzzer target for the .tflite reader: a damaged model gives an error,
// never a read outside its bytes; whatever parses holds consistent tensors.

#include "FxTflite.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "tflite_fuzz: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string error;
    const auto model = FxTfliteModel::parse(std::vector<uint8_t>(data, data + size), &error);
    if (!model)
        return 0;
    const auto checkIndex = [&](int index, bool optional) {
        if (index == -1 && optional)
            return;
        if (index < 0 || size_t(index) >= model->tensors.size())
            fail("a tensor index out of range");
    };
    for (const FxTfliteTensor &tensor : model->tensors) {
        (void)fxElementCount(tensor.shape);
        if (tensor.data) {
            // Constant data lies inside the model's bytes: touching it is fine.
            volatile uint8_t sum = 0;
            for (size_t i = 0; i < tensor.size; i += 4096)
                sum = sum + tensor.data[i];
            if (tensor.size)
                sum = sum + tensor.data[tensor.size - 1];
        }
    }
    for (const FxTfliteOp &op : model->ops) {
        for (int i : op.inputs)
            checkIndex(i, true);
        for (int o : op.outputs)
            checkIndex(o, false);
    }
    for (int i : model->inputs)
        checkIndex(i, false);
    for (int o : model->outputs)
        checkIndex(o, false);
    return 0;
}

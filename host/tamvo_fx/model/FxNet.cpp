/*
 * Turns a parsed TFLite model into a list of closures that run() executes in order. prepare()
 * copies and converts the constants, places computed tensors in shared buffers, checks the
 * operators' shapes and appends a step for each operator that remains. The steps hold raw pointers
 * into m_tensors, m_slots and m_packed, so those containers must not reallocate after the pointers
 * are taken. A caller fills input(), calls run() and reads output(). run() checks nothing itself:
 * a model that fails a check in prepare() yields no net.
 */
#include "FxNet.h"

#include "FxFlexbuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Aligns the shape to the right: {1, 10, 20, 3} gives h 10, w 20, c 3, and {5, 3} sets only w 5
// and c 3. Four axes are accepted only with a leading 1. *ok is only ever cleared, so the caller
// sets it to true first and can pass the same flag through several calls.
FxDims dimsOf(const std::vector<int> &shape, bool *ok)
{
    FxDims d;
    const int r = int(shape.size());
    if (r > 4 || (r == 4 && shape[0] != 1)) {
        *ok = false;
        return d;
    }
    if (r >= 1)
        d.c = shape[r - 1];
    if (r >= 2)
        d.w = shape[r - 2];
    if (r >= 3)
        d.h = shape[r - 3];
    return d;
}

// On each axis an operand must match the output or have size 1, in which case its value is
// repeated. Operands of 1x1x8 and 16x16x8 fit an output of 16x16x8.
bool broadcastable(FxDims a, FxDims b, FxDims o)
{
    auto one = [](int x, int y, int z) { return (x == z || x == 1) && (y == z || y == 1); };
    return one(a.h, b.h, o.h) && one(a.w, b.w, o.w) && one(a.c, b.c, o.c);
}

} // namespace

std::unique_ptr<FxNet> FxNet::load(const std::string &path, std::string *error)
{
    auto model = FxTfliteModel::load(path, error);
    if (!model)
        return nullptr;
    return fromModel(std::move(model), error);
}

std::unique_ptr<FxNet> FxNet::fromModel(std::shared_ptr<FxTfliteModel> model, std::string *error)
{
    std::unique_ptr<FxNet> net(new FxNet);
    net->m_model = std::move(model);
    // Buffer sizes come from the model's shapes, so running out of memory is treated as a load
    // error like the others and the half-built net is dropped.
    try {
        if (!net->prepare(error))
            return nullptr;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = "model too large";
        return nullptr;
    }
    return net;
}

const std::vector<int> &FxNet::inputShape(int i) const { return m_tensors[m_inputs[i]].shape; }
const std::vector<int> &FxNet::outputShape(int i) const { return m_tensors[m_outputs[i]].shape; }
const std::string &FxNet::outputName(int i) const { return m_model->tensors[m_outputs[i]].name; }
// The pointer stays the same for the net's life, and no other tensor shares an input's buffer. The
// index is not checked, here or in the other accessors.
float *FxNet::input(int i) { return m_tensors[m_inputs[i]].data; }
const float *FxNet::output(int i) const { return m_tensors[m_outputs[i]].data; }
int64_t FxNet::outputSize(int i) const { return m_tensors[m_outputs[i]].count; }

// The order is part of the memory plan: buffers are reused, so a step run early or late could read
// another tensor's values. For the same reason two threads must not run one net at the same time.
void FxNet::run()
{
    for (auto &step : m_steps)
        step();
}

bool FxNet::prepare(std::string *error)
{
    const FxTfliteModel &m = *m_model;
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };

    m_tensors.resize(m.tensors.size());
    for (size_t i = 0; i < m.tensors.size(); ++i) {
        const auto &src = m.tensors[i];
        Tensor &t = m_tensors[i];
        t.shape = src.shape;
        t.count = fxElementCount(src.shape);
        // The result is ignored on purpose: convolution weights such as {16, 3, 3, 8} are valid
        // though their first axis is not 1. The operator loop repeats the test for the tensors
        // where it matters.
        bool ok = true;
        t.dims = dimsOf(src.shape, &ok);
        // The face models' largest tensors hold a few hundred thousand values.
        if (t.count > (int64_t(1) << 26))
            return fail("tensor too large: " + src.name);
        if (!src.data)
            continue;
        t.constant = true;
        const auto type = FxTensorType(src.type);
        // Types other than the three handled below are also measured at 4 bytes here, and are
        // refused after the size test.
        const size_t elem = type == FxTensorType::Float16 ? 2 : 4;
        if (src.size < size_t(t.count) * elem)
            return fail("constant tensor shorter than its shape: " + src.name);
        if (type == FxTensorType::Float32) {
            t.values.resize(size_t(t.count));
            std::memcpy(t.values.data(), src.data, size_t(t.count) * 4);
        } else if (type == FxTensorType::Float16) {
            t.values.resize(size_t(t.count));
            for (int64_t k = 0; k < t.count; ++k) {
                // Copied byte by byte through memcpy because the data need not be aligned for a
                // 16-bit read.
                uint16_t h;
                std::memcpy(&h, src.data + 2 * k, 2);
                t.values[size_t(k)] = fxHalfToFloat(h);
            }
        } else if (type == FxTensorType::Int32) {
            t.ints.resize(size_t(t.count));
            std::memcpy(t.ints.data(), src.data, size_t(t.count) * 4);
        } else {
            return fail("unsupported constant type in " + src.name);
        }
        // Int32 constants keep their numbers in ints and leave data null. An operator that wants
        // floats therefore rejects them through its test of data, while those that take paddings,
        // sizes or slice bounds read ints.
        t.data = t.values.empty() ? nullptr : t.values.data();
    }

    // Constant dequantisation (fp16 weights) is done once, here.
    std::vector<bool> skip(m.ops.size(), false);
    for (size_t k = 0; k < m.ops.size(); ++k) {
        const auto &op = m.ops[k];
        if (FxOpCode(op.code) != FxOpCode::Dequantize)
            continue;
        if (op.inputs.size() != 1 || op.outputs.size() != 1 || op.inputs[0] < 0)
            return fail("bad DEQUANTIZE");
        Tensor &in = m_tensors[op.inputs[0]];
        Tensor &out = m_tensors[op.outputs[0]];
        // Only constants can be converted at load time, and the input must already have its
        // values, so chained conversions work only in operator order.
        if (!in.constant || in.values.empty() || in.count != out.count)
            return fail("DEQUANTIZE of a computed tensor is not supported");
        out.constant = true;
        out.values = in.values;
        // Points at this tensor's own copy. From here on it counts as a constant: it gets no
        // shared buffer, and the operator gets no step.
        out.data = out.values.data();
        skip[k] = true;
    }

    for (int i : m.inputs) {
        if (m_tensors[i].constant || m.tensors[i].type != int(FxTensorType::Float32))
            return fail("model input is not a float tensor");
    }

    // Liveness of computed tensors, then buffers shared between tensors whose lives do not overlap.
    std::vector<int> lastUse(m_tensors.size(), -1);
    // Later operators overwrite earlier ones, so lastUse ends up as the index of the last operator
    // that reads the tensor. It stays -1 for a tensor nobody reads.
    for (size_t k = 0; k < m.ops.size(); ++k) {
        if (skip[k])
            continue;
        for (int t : m.ops[k].inputs)
            if (t >= 0)
                lastUse[t] = int(k);
    }
    // INT_MAX never equals an operator's index, so the buffers of model outputs and inputs are
    // never released for reuse.
    for (int t : m.outputs)
        lastUse[t] = INT_MAX;
    for (int t : m.inputs)
        lastUse[t] = INT_MAX;

    std::vector<int64_t> slotSize;
    std::vector<bool> slotFree;
    // Takes the free buffer nearest in size, or opens a new one. With free buffers of 100 and
    // 1000, a tensor of 900 takes the second; one of 1200 takes it too and enlarges it to 1200.
    // Only sizes are planned here, so growth can't invalidate a pointer. A tensor that already has
    // a slot keeps it.
    auto allocate = [&](int t) {
        Tensor &x = m_tensors[t];
        if (x.constant || x.slot >= 0)
            return;
        int best = -1;
        for (size_t s = 0; s < slotSize.size(); ++s) {
            if (!slotFree[s])
                continue;
            if (best < 0 || std::abs(slotSize[s] - x.count) < std::abs(slotSize[best] - x.count))
                best = int(s);
        }
        if (best < 0) {
            best = int(slotSize.size());
            slotSize.push_back(0);
            slotFree.push_back(false);
        }
        slotFree[best] = false;
        slotSize[best] = std::max(slotSize[best], x.count);
        x.slot = best;
    };
    for (int t : m.inputs)
        allocate(t);
    for (size_t k = 0; k < m.ops.size(); ++k) {
        if (skip[k])
            continue;
        // Outputs get their buffers before the inputs are released, so an operator never writes
        // over what it is still reading. The kernels and the memcpy of RESHAPE depend on this
        // order.
        for (int t : m.ops[k].outputs)
            allocate(t);
        for (int t : m.ops[k].inputs)
            if (t >= 0 && !m_tensors[t].constant && lastUse[t] == int(k) && m_tensors[t].slot >= 0)
                slotFree[m_tensors[t].slot] = true;
    }
    // Allocated once all sizes are final. The minimum of one element gives an empty tensor a
    // non-null pointer too, because null means "never computed" in the checks below.
    m_slots.resize(slotSize.size());
    for (size_t s = 0; s < slotSize.size(); ++s)
        m_slots[s].assign(size_t(std::max<int64_t>(slotSize[s], 1)), 0.f);
    for (auto &t : m_tensors)
        if (!t.constant && t.slot >= 0)
            t.data = m_slots[t.slot].data();
    for (int t : m.outputs)
        if (!m_tensors[t].data)
            return fail("model output is never computed");

    m_inputs = m.inputs;
    m_outputs = m.outputs;

    // Packed weights live in m_packed; reserve so the pointers taken below stay valid.
    size_t convCount = 0;
    for (const auto &op : m.ops)
        if (FxOpCode(op.code) == FxOpCode::Conv2D)
            ++convCount;
    m_packed.reserve(convCount);

    for (size_t k = 0; k < m.ops.size(); ++k) {
        if (skip[k])
            continue;
        const auto &op = m.ops[k];
        const auto &o = op.options;
        // Gives null both for an input that is not listed and for one marked absent with a
        // negative index, as an optional bias may be.
        auto tensorAt = [&](size_t i) -> Tensor * {
            if (i >= op.inputs.size() || op.inputs[i] < 0)
                return nullptr;
            return &m_tensors[op.inputs[i]];
        };
        if (op.outputs.empty() || op.inputs.empty() || !tensorAt(0))
            return fail("operator without input or output");
        Tensor *in = tensorAt(0);
        Tensor *out = &m_tensors[op.outputs[0]];
        // A constant output is refused because the step would overwrite values that other
        // operators rely on.
        if (!in->data || !out->data || out->constant)
            return fail("operator reads a tensor that is never computed");
        bool ok = true;
        dimsOf(in->shape, &ok);
        dimsOf(out->shape, &ok);
        if (!ok)
            return fail("batch sizes other than 1 are not supported");
        const FxDims id = in->dims, od = out->dims;
        // The steps below capture these pointers and dims by value. They outlive this loop, so
        // they must not refer to its local variables.
        float *ip = in->data, *opd = out->data;
        const std::string where = " (operator " + std::to_string(k) + ")";

        switch (FxOpCode(op.code)) {
        case FxOpCode::Conv2D: {
            Tensor *w = tensorAt(1), *b = tensorAt(2);
            if (!w || !w->data || !w->constant || w->shape.size() != 4
                || (b && (!b->data || !b->constant || b->count != w->shape[0])))
                return fail("CONV_2D weights" + where);
            // The weights are laid out as {outputs, height, width, inputs}. The last axis has to
            // equal the whole id.c, so grouped convolutions are refused.
            const int cout = w->shape[0], kh = w->shape[1], kw = w->shape[2], cin = w->shape[3];
            if (cin != id.c || cout != od.c || o.strideH < 1 || o.strideW < 1 || o.dilationH < 1 || o.dilationW < 1
                || od.h != fxops::outSize(o.padding, id.h, kh, o.strideH, o.dilationH)
                || od.w != fxops::outSize(o.padding, id.w, kw, o.strideW, o.dilationW))
                return fail("CONV_2D shapes" + where);
            FxConvParams p{o.strideH, o.strideW, o.dilationH, o.dilationW,
                           fxops::padBefore(o.padding, id.h, kh, o.strideH, o.dilationH, od.h),
                           fxops::padBefore(o.padding, id.w, kw, o.strideW, o.dilationW, od.w), o.activation};
            // The packed copy replaces w->data at run time, and pc points into m_packed, which is
            // why its capacity was reserved beforehand.
            m_packed.push_back(fxops::packConv(w->data, b ? b->data : nullptr, cout, kh, kw, cin));
            const FxPackedConv *pc = &m_packed.back();
            // Captures this for m_scratch, which the convolutions share, so the net must stay at
            // its address; fromModel() hands it out behind a unique_ptr.
            m_steps.push_back([=, this] { fxops::conv2d(ip, id, *pc, p, opd, od, m_scratch); });
            break;
        }
        case FxOpCode::DepthwiseConv2D: {
            Tensor *w = tensorAt(1), *b = tensorAt(2);
            if (!w || !w->data || !w->constant || w->shape.size() != 4 || w->shape[0] != 1
                || (b && (!b->data || !b->constant || b->count != od.c)))
                return fail("DEPTHWISE_CONV_2D weights" + where);
            const int kh = w->shape[1], kw = w->shape[2];
            // Here the first axis of the weights is 1 and the last one counts outputs. od.c must
            // be a multiple of id.c: 32 in and 64 out give mult = 2. The test for zero comes first
            // because the remainder would divide by it.
            if (w->shape[3] != od.c || id.c == 0 || od.c % id.c != 0 || o.strideH < 1 || o.strideW < 1
                || o.dilationH < 1 || o.dilationW < 1
                || od.h != fxops::outSize(o.padding, id.h, kh, o.strideH, o.dilationH)
                || od.w != fxops::outSize(o.padding, id.w, kw, o.strideW, o.dilationW))
                return fail("DEPTHWISE_CONV_2D shapes" + where);
            FxConvParams p{o.strideH, o.strideW, o.dilationH, o.dilationW,
                           fxops::padBefore(o.padding, id.h, kh, o.strideH, o.dilationH, od.h),
                           fxops::padBefore(o.padding, id.w, kw, o.strideW, o.dilationW, od.w), o.activation};
            const float *wp = w->data, *bp = b ? b->data : nullptr;
            const int mult = od.c / id.c;
            m_steps.push_back([=] { fxops::depthwiseConv2d(ip, id, wp, bp, kh, kw, mult, p, opd, od); });
            break;
        }
        case FxOpCode::Prelu: {
            Tensor *a = tensorAt(1);
            // There must be exactly od.c slopes, whatever the shape they are stored in; a separate
            // slope for each position is not supported.
            if (!a || !a->data || !a->constant || a->count != od.c || id != od)
                return fail("PRELU" + where);
            const float *ap = a->data;
            m_steps.push_back([=] { fxops::prelu(ip, ap, od.h * od.w, od.c, opd); });
            break;
        }
        case FxOpCode::Add:
        case FxOpCode::Mul: {
            Tensor *b = tensorAt(1);
            bool bOk = true;
            if (b)
                dimsOf(b->shape, &bOk);
            // The second operand may be a constant or a computed tensor, since both have data by
            // now. An Int32 constant has none and fails here.
            if (!b || !b->data || !bOk || !broadcastable(id, b->dims, od))
                return fail("ADD/MUL shapes" + where);
            const auto kind = FxOpCode(op.code) == FxOpCode::Add ? fxops::Binary::Add : fxops::Binary::Mul;
            const float *bp = b->data;
            const FxDims bd = b->dims;
            const auto act = o.activation;
            m_steps.push_back([=] { fxops::binary(kind, ip, id, bp, bd, opd, od, act); });
            break;
        }
        case FxOpCode::MaxPool2D:
        case FxOpCode::AveragePool2D: {
            // A pool has no weight tensor, so the window comes from the options, and its dilation
            // is fixed at 1.
            if (id.c != od.c || o.filterH < 1 || o.filterW < 1 || o.strideH < 1 || o.strideW < 1
                || od.h != fxops::outSize(o.padding, id.h, o.filterH, o.strideH, 1)
                || od.w != fxops::outSize(o.padding, id.w, o.filterW, o.strideW, 1))
                return fail("POOL_2D shapes" + where);
            FxConvParams p{o.strideH, o.strideW, 1, 1,
                           fxops::padBefore(o.padding, id.h, o.filterH, o.strideH, 1, od.h),
                           fxops::padBefore(o.padding, id.w, o.filterW, o.strideW, 1, od.w), o.activation};
            const bool isMax = FxOpCode(op.code) == FxOpCode::MaxPool2D;
            const int fh = o.filterH, fw = o.filterW;
            m_steps.push_back([=] { fxops::pool2d(isMax, ip, id, fh, fw, p, opd, od); });
            break;
        }
        case FxOpCode::Pad: {
            Tensor *pads = tensorAt(1);
            // Paddings are pairs of before and after for four axes. The first pair must be zero,
            // as the batch can't grow, and the other six go to pp in the order h, w, c. With {0,0,
            // 0,0, 0,0, 0,16}, an input with c 16 must have an output with c 32.
            if (!pads || pads->ints.size() != 8 || in->shape.size() != 4 || pads->ints[0] != 0 || pads->ints[1] != 0)
                return fail("PAD paddings" + where);
            int pp[6];
            for (int i = 0; i < 6; ++i) {
                pp[i] = pads->ints[2 + i];
                if (pp[i] < 0)
                    return fail("PAD paddings" + where);
            }
            if (od.h != id.h + pp[0] + pp[1] || od.w != id.w + pp[2] + pp[3] || od.c != id.c + pp[4] + pp[5])
                return fail("PAD shapes" + where);
            // The capture copies the array pp itself, not a pointer to it, so the step stays valid
            // after this block.
            m_steps.push_back([=] { fxops::pad(ip, id, pp, opd, od); });
            break;
        }
        case FxOpCode::Relu:
        case FxOpCode::Relu6:
        case FxOpCode::HardSwish:
        case FxOpCode::Logistic: {
            // Only the number of values has to agree, because these functions treat the tensor as
            // a flat array.
            if (in->count != out->count)
                return fail("elementwise shapes" + where);
            const int n = int(out->count);
            switch (FxOpCode(op.code)) {
            case FxOpCode::Relu:
                m_steps.push_back([=] { fxops::relu(ip, n, opd); });
                break;
            case FxOpCode::Relu6:
                m_steps.push_back([=] { fxops::relu6(ip, n, opd); });
                break;
            case FxOpCode::HardSwish:
                m_steps.push_back([=] { fxops::hardSwish(ip, n, opd); });
                break;
            default:
                m_steps.push_back([=] { fxops::logistic(ip, n, opd); });
                break;
            }
            break;
        }
        case FxOpCode::ResizeBilinear: {
            Tensor *size = tensorAt(1);
            // ints is filled only for constants, so a size computed at run time is refused. The
            // constant must also repeat the size already recorded in the output's shape.
            if (!size || size->ints.size() != 2 || size->ints[0] != od.h || size->ints[1] != od.w || id.c != od.c
                || id.h < 1 || id.w < 1)
                return fail("RESIZE_BILINEAR" + where);
            const bool ac = o.alignCorners, hp = o.halfPixelCenters;
            m_steps.push_back([=] { fxops::resizeBilinear(ip, id, opd, od, ac, hp); });
            break;
        }
        case FxOpCode::Reshape: {
            if (in->count != out->count)
                return fail("RESHAPE sizes" + where);
            const size_t n = size_t(out->count);
            // A copy is needed although the values don't change, because input and output lie in
            // different buffers. The target shape given as a second input is not read; the
            // output's own shape counts.
            m_steps.push_back([=] { std::memcpy(opd, ip, n * sizeof(float)); });
            break;
        }
        case FxOpCode::StridedSlice: {
            Tensor *b = tensorAt(1), *e = tensorAt(2), *st = tensorAt(3);
            const size_t rank = in->shape.size();
            if (!b || !e || !st || rank == 0 || rank > 4 || b->ints.size() != rank || e->ints.size() != rank
                || st->ints.size() != rank || o.ellipsisMask || o.newAxisMask || o.shrinkAxisMask)
                return fail("STRIDED_SLICE" + where);
            // Work in four axes, leading ones of size 1.
            int inShape[4] = {1, 1, 1, 1}, begin[4] = {0, 0, 0, 0}, stride[4] = {1, 1, 1, 1}, outShape[4] = {1, 1, 1, 1};
            int64_t count = 1;
            for (size_t a = 0; a < rank; ++a) {
                // Axes are aligned to the right: for rank 3, axis 0 goes to place 1, and place 0
                // keeps size 1.
                const int k = int(4 - rank + a), dim = in->shape[a];
                int s0 = b->ints[a], s1 = e->ints[a];
                const int sd = st->ints[a];
                if (sd <= 0)
                    return fail("STRIDED_SLICE stride" + where);
                // The order matters: a mask bit replaces the bound first, then negative bounds
                // count from the end, and the clamp comes last, so an oversized end simply means
                // the whole axis.
                if (o.beginMask & (1 << a))
                    s0 = 0;
                if (o.endMask & (1 << a))
                    s1 = dim;
                if (s0 < 0)
                    s0 += dim;
                if (s1 < 0)
                    s1 += dim;
                s0 = std::clamp(s0, 0, dim);
                s1 = std::clamp(s1, 0, dim);
                inShape[k] = dim;
                begin[k] = s0;
                stride[k] = sd;
                // Rounds up so that a partial last stride still counts. With size 10, begin 1, end
                // -1 and stride 3, the end becomes 9 and (9 - 1 + 2) / 3 = 3, the elements 1, 4
                // and 7. An end at or before the begin gives none.
                outShape[k] = s1 > s0 ? (s1 - s0 + sd - 1) / sd : 0;
                count *= outShape[k];
            }
            if (count != out->count)
                return fail("STRIDED_SLICE shapes" + where);
            m_steps.push_back([=] { fxops::stridedSlice(ip, inShape, begin, stride, outShape, opd); });
            break;
        }
        case FxOpCode::Custom: {
            if (op.custom == "Landmarks2TransformMatrix") {
                const auto opts = fxReadFlexMap(op.customOptions);
                if (!opts || in->shape.size() != 3 || in->shape[2] < 2 || out->count != 16)
                    return fail("Landmarks2TransformMatrix" + where);
                // The defaults below lie outside the valid range, so a missing index, size or
                // scale fails the test of valid. Only the target rotation may be left out; it is
                // then 0.
                auto num = [&](const char *key, double dflt) {
                    const auto it = opts->find(key);
                    return it == opts->end() || it->second.isVector ? dflt : it->second.number;
                };
                const auto subsetIt = opts->find("subset_idxs");
                std::vector<int> subset;
                // The shape is {1, landmarks, values per landmark}, so stride is the distance from
                // one landmark to the next.
                const int count = in->shape[1], stride = in->shape[2];
                if (subsetIt != opts->end())
                    for (double v : subsetIt->second.vector)
                        subset.push_back(int(v));
                const int left = int(num("left_rotation_idx", -1)), right = int(num("right_rotation_idx", -1));
                const int ow = int(num("output_width", 0)), oh = int(num("output_height", 0));
                const float sx = float(num("scale_x", 0)), sy = float(num("scale_y", 0));
                const float target = float(num("target_rotation_radians", 0));
                // All indices are checked against count here because the step gets them as they
                // are. An empty subset is refused too.
                bool valid = !subset.empty() && left >= 0 && left < count && right >= 0 && right < count && ow > 0
                    && oh > 0 && sx > 0 && sy > 0;
                for (int i : subset)
                    valid = valid && i >= 0 && i < count;
                if (!valid)
                    return fail("Landmarks2TransformMatrix options" + where);
                m_steps.push_back([=] {
                    fxops::landmarksToTransformMatrix(ip, stride, count, left, right, target, subset, ow, oh, sx, sy, opd);
                });
                break;
            }
            if (op.custom == "TransformTensorBilinear") {
                Tensor *mat = tensorAt(1);
                // The matrix holds 16 values and need not be constant: it may be computed by an
                // earlier step, so the closure keeps its address and reads the values during
                // run().
                if (!mat || !mat->data || mat->count != 16 || in->shape.size() != 4 || out->shape.size() != 4
                    || id.c != od.c)
                    return fail("TransformTensorBilinear" + where);
                const float *mp = mat->data;
                m_steps.push_back([=] { fxops::transformTensorBilinear(ip, id, mp, opd, od); });
                break;
            }
            if (op.custom == "TransformLandmarks") {
                Tensor *mat = tensorAt(1);
                if (!mat || !mat->data || mat->count != 16 || in->shape.size() != 3 || in->count != out->count
                    || in->shape[2] < 2)
                    return fail("TransformLandmarks" + where);
                const float *mp = mat->data;
                // Landmarks may carry more than two values: {1, 10, 3} means 10 landmarks of 3
                // values each, and two is the minimum.
                const int count = in->shape[1], dims = in->shape[2];
                m_steps.push_back([=] { fxops::transformLandmarks(ip, count, dims, mp, opd); });
                break;
            }
            if (op.custom != "Convolution2DTransposeBias")
                return fail("unsupported custom operator " + op.custom);
            Tensor *w = tensorAt(1), *b = tensorAt(2);
            // The weights are {outputs, height, width, inputs}, as for CONV_2D. The options are
            // not a FlexBuffers map here but three raw 32-bit integers, hence the minimum of 12
            // bytes before the memcpy.
            if (!w || !w->data || !w->constant || w->shape.size() != 4 || w->shape[3] != id.c || w->shape[0] != od.c
                || (b && (!b->data || !b->constant || b->count != od.c)) || op.customOptions.size() < 12)
                return fail("Convolution2DTransposeBias weights" + where);
            int params[3];
            std::memcpy(params, op.customOptions.data(), 12);
            // The stride for the width is stored before the one for the height, the reverse of the
            // kernel's order in the weights.
            const int kh = w->shape[1], kw = w->shape[2], sw = params[1], sh = params[2];
            if (sw < 1 || sh < 1 || kh < 1 || kw < 1)
                return fail("Convolution2DTransposeBias options" + where);
            // Padding as for the forward convolution that this one inverts (1 = same).
            const int pt = params[0] == 1 ? std::max((id.h - 1) * sh + kh - od.h, 0) / 2 : 0;
            // Half of the overhang is cut off in front, and an odd remainder falls at the end. For
            // width 8, stride 2, kernel 4 and output 16, the overhang is 7 * 2 + 4 - 16 = 2, so pl
            // = 1.
            const int pl = params[0] == 1 ? std::max((id.w - 1) * sw + kw - od.w, 0) / 2 : 0;
            // With height 8, stride 2 and kernel 3, "same" padding expects 8 * 2 = 16 rows,
            // otherwise 7 * 2 + 3 = 17.
            const int expectH = params[0] == 1 ? id.h * sh : (id.h - 1) * sh + kh;
            const int expectW = params[0] == 1 ? id.w * sw : (id.w - 1) * sw + kw;
            if (od.h != expectH || od.w != expectW)
                return fail("Convolution2DTransposeBias shapes" + where);
            const float *wp = w->data, *bp = b ? b->data : nullptr;
            m_steps.push_back([=] { fxops::transposeConvBias(ip, id, wp, bp, kh, kw, sh, sw, pt, pl, opd, od); });
            break;
        }
        default:
            // An unknown operator stops the load, so the list of steps never has a silent gap.
            return fail("unsupported operator " + std::to_string(op.code) + where);
        }
    }
    return true;
}

/*
 * Turns the bytes of a .tflite file into an FxTfliteModel. `load` reads the file and hands the
 * bytes to `parse`, which stores them in the model and then walks the tables through `Flat`.
 * Buffers and operator codes are collected before tensors and operators, because those refer to
 * them by index. `Flat` remembers the first bad offset in `ok` and returns zeros afterwards, so
 * the walk carries on without a check at each read and `parse` tests the flag at its end.
 */
#include "FxTflite.h"

#include <cstring>
#include <fstream>
#include <limits>

namespace {

// Field slots of the tflite tables we read (their order in the schema).
namespace ModelF { enum { Version = 0, OperatorCodes = 1, Subgraphs = 2, Description = 3, Buffers = 4 }; }
namespace OpCodeF { enum { DeprecatedBuiltin = 0, Custom = 1, Version = 2, Builtin = 3 }; }
namespace SubgraphF { enum { Tensors = 0, Inputs = 1, Outputs = 2, Operators = 3 }; }
namespace TensorF { enum { Shape = 0, Type = 1, Buffer = 2, Name = 3 }; }
namespace BufferF { enum { Data = 0 }; }
namespace OperatorF { enum { OpcodeIndex = 0, Inputs = 1, Outputs = 2, OptionsType = 3, Options = 4, CustomOptions = 5 }; }

// A bounds-checked view of flatbuffer bytes. Any bad offset clears `ok` and
// reads give zero/absent from then on.
class Flat {
public:
    Flat(const uint8_t *d, size_t n) : m_d(d), m_n(n) {}
    bool ok = true;

    template <typename T>
    T scalar(size_t pos)
    {
        // `pos > m_n` comes first so that the unsigned subtraction cannot wrap. With 10 bytes and
        // a 4-byte type, position 6 is the last one accepted.
        if (!ok || pos > m_n || m_n - pos < sizeof(T)) {
            ok = false;
            return T{};
        }
        // Copied rather than cast, since a position taken from the file may not be aligned for T.
        T v;
        std::memcpy(&v, m_d + pos, sizeof(T));
        return v;
    }

    // Returns the table position or 0 when absent/invalid (0 is never a table).
    size_t root()
    {
        return follow(0);
    }

    // Offsets are relative to the place they are stored at and unsigned, so a target lies after
    // its offset. A stored 0 means absent and leaves `ok` set, while a target at or past the end
    // clears it.
    size_t follow(size_t pos)
    {
        const uint32_t off = scalar<uint32_t>(pos);
        if (!ok || off == 0)
            return 0;
        const size_t target = pos + off;
        if (target >= m_n) {
            ok = false;
            return 0;
        }
        return target;
    }

    // Position of a table field, or 0 when the field is absent.
    size_t field(size_t table, int slot)
    {
        // Table 0 counts as a table with no fields, so lookups can be chained without testing each
        // step.
        if (!table || !ok)
            return 0;
        // A table starts with a signed distance to its vtable, which is subtracted and may point
        // either way; hence the 64-bit arithmetic and the test for a negative result.
        const int32_t soff = scalar<int32_t>(table);
        const int64_t vt = int64_t(table) - soff;
        if (!ok || vt < 0 || size_t(vt) >= m_n) {
            ok = false;
            return 0;
        }
        const uint16_t vtSize = scalar<uint16_t>(size_t(vt));
        // The vtable opens with two 16-bit sizes, then holds one 16-bit entry per slot. Slot 3 is
        // at byte 10 and needs a vtable of at least 12 bytes; a shorter one simply lacks the
        // field, which is no error.
        const size_t entry = 4 + size_t(slot) * 2;
        if (entry + 2 > vtSize)
            return 0;
        const uint16_t fo = scalar<uint16_t>(size_t(vt) + entry);
        if (!fo)
            return 0;
        return table + fo;
    }

    // The default is returned for an absent field; a field that is present but runs past the end
    // gives 0 and clears `ok`.
    template <typename T>
    T fieldScalar(size_t table, int slot, T dflt)
    {
        const size_t p = field(table, slot);
        return p ? scalar<T>(p) : dflt;
    }

    size_t fieldTable(size_t table, int slot)
    {
        const size_t p = field(table, slot);
        return p ? follow(p) : 0;
    }

    // Vector field: returns (position of first element, length); length 0 when absent.
    std::pair<size_t, uint32_t> fieldVector(size_t table, int slot, size_t elemSize)
    {
        const size_t p = field(table, slot);
        if (!p)
            return {0, 0};
        const size_t v = follow(p);
        if (!v)
            return {0, 0};
        const uint32_t len = scalar<uint32_t>(v);
        // Dividing the remaining bytes avoids overflow in length times element size. In a 100-byte
        // file with the vector at 60, at most (100 - 60 - 4) / 4 = 9 four-byte elements fit. The
        // `ok` test must stay first: it proves the length itself was readable, so the subtraction
        // cannot wrap.
        if (!ok || (m_n - v - 4) / elemSize < len) {
            ok = false;
            return {0, 0};
        }
        return {v + 4, len};
    }

    std::vector<int> intVector(size_t table, int slot)
    {
        auto [p, n] = fieldVector(table, slot, 4);
        std::vector<int> out;
        // The length was already checked against the file size, so a damaged count cannot ask for
        // a huge reservation.
        out.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(scalar<int32_t>(p + 4 * i));
        return out;
    }

    std::string string(size_t table, int slot)
    {
        auto [p, n] = fieldVector(table, slot, 1);
        if (!n)
            return {};
        return std::string(reinterpret_cast<const char *>(m_d + p), n);
    }

    // Table elements of a vector of tables.
    std::vector<size_t> tables(size_t table, int slot)
    {
        auto [p, n] = fieldVector(table, slot, 4);
        std::vector<size_t> out;
        out.reserve(n);
        // Null entries are kept as 0 so that positions in the list still match the indices used
        // elsewhere in the file. A bad offset ends the loop early.
        for (uint32_t i = 0; i < n && ok; ++i)
            out.push_back(follow(p + 4 * i));
        return out;
    }

    // No bounds check here: pass a position that `fieldVector` returned with a non-zero length.
    const uint8_t *at(size_t pos) const { return m_d + pos; }

private:
    const uint8_t *m_d;
    size_t m_n;
};

// The operator code decides how the slots are read, so the same slot number means different things
// per case. Without an options table the defaults of FxOpOptions stay; with one, an absent stride,
// dilation or filter size reads as 1.
void readOptions(Flat &f, size_t opts, int code, FxOpOptions &o)
{
    if (!opts)
        return;
    auto act = [&](int slot) { return FxActivation(f.fieldScalar<int8_t>(opts, slot, 0)); };
    switch (FxOpCode(code)) {
    case FxOpCode::Conv2D:
        o.padding = FxPadding(f.fieldScalar<int8_t>(opts, 0, 0));
        o.strideW = f.fieldScalar<int32_t>(opts, 1, 1);
        o.strideH = f.fieldScalar<int32_t>(opts, 2, 1);
        o.activation = act(3);
        o.dilationW = f.fieldScalar<int32_t>(opts, 4, 1);
        o.dilationH = f.fieldScalar<int32_t>(opts, 5, 1);
        break;
    case FxOpCode::DepthwiseConv2D:
        o.padding = FxPadding(f.fieldScalar<int8_t>(opts, 0, 0));
        o.strideW = f.fieldScalar<int32_t>(opts, 1, 1);
        o.strideH = f.fieldScalar<int32_t>(opts, 2, 1);
        // The multiplier takes slot 3, which moves the activation and dilations one slot up
        // compared with Conv2D.
        o.depthMultiplier = f.fieldScalar<int32_t>(opts, 3, 1);
        o.activation = act(4);
        o.dilationW = f.fieldScalar<int32_t>(opts, 5, 1);
        o.dilationH = f.fieldScalar<int32_t>(opts, 6, 1);
        break;
    case FxOpCode::AveragePool2D:
    case FxOpCode::MaxPool2D:
        o.padding = FxPadding(f.fieldScalar<int8_t>(opts, 0, 0));
        o.strideW = f.fieldScalar<int32_t>(opts, 1, 1);
        o.strideH = f.fieldScalar<int32_t>(opts, 2, 1);
        o.filterW = f.fieldScalar<int32_t>(opts, 3, 1);
        o.filterH = f.fieldScalar<int32_t>(opts, 4, 1);
        o.activation = act(5);
        break;
    case FxOpCode::Concatenation:
        o.axis = f.fieldScalar<int32_t>(opts, 0, 0);
        o.activation = act(1);
        break;
    case FxOpCode::Add:
    case FxOpCode::Mul:
        o.activation = act(0);
        break;
    case FxOpCode::Reshape:
        o.newShape = f.intVector(opts, 0);
        break;
    case FxOpCode::StridedSlice:
        o.beginMask = f.fieldScalar<int32_t>(opts, 0, 0);
        o.endMask = f.fieldScalar<int32_t>(opts, 1, 0);
        o.ellipsisMask = f.fieldScalar<int32_t>(opts, 2, 0);
        o.newAxisMask = f.fieldScalar<int32_t>(opts, 3, 0);
        o.shrinkAxisMask = f.fieldScalar<int32_t>(opts, 4, 0);
        break;
    case FxOpCode::ResizeBilinear:
        o.alignCorners = f.fieldScalar<uint8_t>(opts, 2, 0) != 0;
        o.halfPixelCenters = f.fieldScalar<uint8_t>(opts, 3, 0) != 0;
        break;
    default:
        break;
    }
}

} // namespace

int64_t fxElementCount(const std::vector<int> &shape)
{
    // A limit of 2^40 elements, far below the int64_t range. For {2^20, 2^20, 2} the product
    // reaches 2^40 after two dimensions, and the third is refused because 2^40 > 2^40 / 2.
    constexpr int64_t kMax = int64_t(1) << 40;
    int64_t n = 1;
    for (int d : shape) {
        if (d < 0)
            return -1;
        // Checked before multiplying: the product itself must not overflow.
        if (d != 0 && n > kMax / d)
            return -1;
        n *= d;
    }
    return n;
}

float fxHalfToFloat(uint16_t h)
{
    // Moves the sign from bit 15 to bit 31.
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exp = (h >> 10) & 0x1f;
    uint32_t mant = h & 0x3ff;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else {
            // Subnormal half: normalise it.
            exp = 127 - 15 + 1;
            // Each shift doubles the mantissa and lowers the exponent until the implicit leading
            // bit appears at 0x400. For h = 0x0001 that takes ten shifts, from 113 to 103, which
            // gives 2^(103 - 127) = 2^-24.
            while (!(mant & 0x400)) {
                mant <<= 1;
                --exp;
            }
            mant &= 0x3ff;
            bits = sign | (exp << 23) | (mant << 13);
        }
    } else if (exp == 0x1f) {
        // Infinity and NaN: the exponent becomes all ones, and the kept mantissa bits tell the two
        // apart.
        bits = sign | 0x7f800000u | (mant << 13);
    } else {
        // Changes the exponent bias from 15 to 127. 0x3C00 has exponent 15, which becomes 127, so
        // the result is 1.0.
        bits = sign | ((exp + 127 - 15) << 23) | (mant << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::shared_ptr<FxTfliteModel> FxTfliteModel::load(const std::string &path, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(std::move(bytes), error);
}

std::shared_ptr<FxTfliteModel> FxTfliteModel::parse(std::vector<uint8_t> bytes, std::string *error)
{
    auto fail = [&](const std::string &why) -> std::shared_ptr<FxTfliteModel> {
        if (error)
            *error = why;
        return nullptr;
    };
    // The identifier sits at bytes 4 to 7, behind the root offset; the size test must come first
    // for the comparison to stay inside the bytes.
    if (bytes.size() < 8 || std::memcmp(bytes.data() + 4, "TFL3", 4) != 0)
        return fail("not a tflite file");

    auto model = std::shared_ptr<FxTfliteModel>(new FxTfliteModel);
    // Must happen before any pointer is taken: `Flat` and the tensors' `data` point into m_bytes,
    // so it must not be changed afterwards.
    model->m_bytes = std::move(bytes);
    Flat f(model->m_bytes.data(), model->m_bytes.size());

    const size_t root = f.root();
    if (!root)
        return fail("no root table");

    struct Buf {
        const uint8_t *data = nullptr;
        size_t size = 0;
    };
    std::vector<Buf> buffers;
    for (size_t b : f.tables(root, ModelF::Buffers)) {
        auto [p, n] = f.fieldVector(b, BufferF::Data, 1);
        buffers.push_back({n ? f.at(p) : nullptr, n});
    }

    std::vector<std::pair<int, std::string>> codes;
    for (size_t c : f.tables(root, ModelF::OperatorCodes)) {
        const int deprecated = f.fieldScalar<int8_t>(c, OpCodeF::DeprecatedBuiltin, 0);
        const int builtin = f.fieldScalar<int32_t>(c, OpCodeF::Builtin, 0);
        // The older field is a single signed byte, the newer one 32 bits wide, and an absent one
        // reads as 0. The larger value is therefore the code: 3 and 0 give 3, 127 and 150 give
        // 150.
        codes.push_back({std::max(deprecated, builtin), f.string(c, OpCodeF::Custom)});
    }

    const auto subgraphs = f.tables(root, ModelF::Subgraphs);
    // Damage met in the buffers or operator codes also ends here, because `tables` returns an
    // empty list once `ok` is cleared.
    if (subgraphs.empty() || !subgraphs[0])
        return fail("no subgraph");
    const size_t sg = subgraphs[0];

    for (size_t t : f.tables(sg, SubgraphF::Tensors)) {
        FxTfliteTensor tensor;
        tensor.shape = f.intVector(t, TensorF::Shape);
        tensor.type = f.fieldScalar<int8_t>(t, TensorF::Type, 0);
        tensor.name = f.string(t, TensorF::Name);
        const uint32_t buf = f.fieldScalar<uint32_t>(t, TensorF::Buffer, 0);
        // Index 0 is accepted even when the file has no buffers; the tensor then keeps its null
        // data.
        if (buf >= buffers.size() && buf != 0)
            return fail("tensor buffer index out of range");
        if (buf < buffers.size()) {
            tensor.data = buffers[buf].data;
            tensor.size = buffers[buf].size;
        }
        if (fxElementCount(tensor.shape) < 0)
            return fail("bad tensor shape");
        model->tensors.push_back(std::move(tensor));
    }
    const int tensorCount = int(model->tensors.size());
    auto checkIndices = [&](const std::vector<int> &v, bool optional) {
        for (int i : v)
            if (i >= tensorCount || i < (optional ? -1 : 0))
                return false;
        return true;
    };

    model->inputs = f.intVector(sg, SubgraphF::Inputs);
    model->outputs = f.intVector(sg, SubgraphF::Outputs);
    if (!checkIndices(model->inputs, false) || !checkIndices(model->outputs, false))
        return fail("bad subgraph input/output index");

    for (size_t o : f.tables(sg, SubgraphF::Operators)) {
        FxTfliteOp op;
        // This is an index into the list of operator codes, not the builtin code itself.
        const uint32_t ci = f.fieldScalar<uint32_t>(o, OperatorF::OpcodeIndex, 0);
        if (ci >= codes.size())
            return fail("operator code index out of range");
        op.code = codes[ci].first;
        op.custom = codes[ci].second;
        op.inputs = f.intVector(o, OperatorF::Inputs);
        op.outputs = f.intVector(o, OperatorF::Outputs);
        // Only operator inputs may hold -1, the mark of an omitted optional input.
        if (!checkIndices(op.inputs, true) || !checkIndices(op.outputs, false))
            return fail("bad operator tensor index");
        readOptions(f, f.fieldTable(o, OperatorF::Options), op.code, op.options);
        auto [cp, cn] = f.fieldVector(o, OperatorF::CustomOptions, 1);
        if (cn)
            op.customOptions.assign(f.at(cp), f.at(cp) + cn);
        model->ops.push_back(std::move(op));
    }
    // Damage inside the tensor or operator loops shows up as defaults and short lists that can
    // pass the checks above, so the model may be returned only after this test.
    if (!f.ok)
        return fail("damaged flatbuffer");
    return model;
}

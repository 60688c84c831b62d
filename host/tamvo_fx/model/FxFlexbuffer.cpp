/*
 * Decodes a FlexBuffers map of numbers and number vectors, starting from the root description in
 * the buffer's last bytes. fxReadFlexMap() locates the key and value arrays, then pairs them by
 * index through Reader::key() and Reader::value(). Reader has a sticky ok flag: a bad read clears
 * it and returns a harmless 0, and nothing sets it again. Callers may therefore chain several
 * reads and test ok afterwards, but must test it before they trust a length or return the map.
 */
#include "FxFlexbuffer.h"

#include <cstring>

namespace {

// FlexBuffers value types.
enum Type {
    Int = 1,
    UInt = 2,
    Float = 3,
    Key = 4,
    String = 5,
    IndirectInt = 6,
    IndirectUInt = 7,
    IndirectFloat = 8,
    Map = 9,
    Vector = 10,
    VectorInt = 11,
    VectorUInt = 12,
    VectorFloat = 13,
    VectorInt2 = 16,
    VectorFloat4 = 24,
    Bool = 26,
};

class Reader {
public:
    Reader(const uint8_t *d, size_t n) : m_d(d), m_n(n) {}
    bool ok = true;

    bool inside(int64_t pos, int64_t len) const { return pos >= 0 && len >= 0 && pos + len <= int64_t(m_n); }

    // Widths other than 1, 2, 4 and 8 are refused along with positions outside the buffer; both
    // would make the memcpy below invalid.
    uint64_t readUInt(int64_t pos, int width)
    {
        if (!inside(pos, width) || (width != 1 && width != 2 && width != 4 && width != 8)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        std::memcpy(&v, m_d + pos, size_t(width)); // little-endian host
        return v;
    }

    int64_t readInt(int64_t pos, int width)
    {
        const uint64_t u = readUInt(pos, width);
        if (width == 8)
            return int64_t(u);
        const int bits = width * 8;
        const uint64_t sign = uint64_t(1) << (bits - 1);
        // Extends the sign of a narrow integer. For width 1 and byte 0xFE, 0xFE ^ 0x80 is 0x7E
        // (126), and 126 - 128 gives -2.
        return int64_t((u ^ sign) - sign);
    }

    double readFloat(int64_t pos, int width)
    {
        if (width == 4) {
            const uint32_t u = uint32_t(readUInt(pos, 4));
            float f;
            std::memcpy(&f, &u, 4);
            return f;
        }
        if (width == 8) {
            const uint64_t u = readUInt(pos, 8);
            double d;
            std::memcpy(&d, &u, 8);
            return d;
        }
        ok = false;
        return 0;
    }

    // Offsets are unsigned and point backwards from the place where they are stored. A target
    // equal to the buffer's size passes here, since the later read checks its own length.
    int64_t indirect(int64_t pos, int width)
    {
        const int64_t target = pos - int64_t(readUInt(pos, width));
        if (!inside(target, 0))
            ok = false;
        return target;
    }

    // A scalar stored at pos with the given widths and type.
    double scalar(int64_t pos, int parentWidth, int type, int byteWidth)
    {
        // Plain values lie in the slot itself and have the parent's width. Indirect ones keep an
        // offset of that width in the slot, and the number it leads to has its own byteWidth.
        // Types that are not numbers, such as strings, give 0 without clearing ok.
        switch (type) {
        case Int:
            return double(readInt(pos, parentWidth));
        case UInt:
        case Bool:
            return double(readUInt(pos, parentWidth));
        case Float:
            return readFloat(pos, parentWidth);
        case IndirectInt:
            return double(readInt(indirect(pos, parentWidth), byteWidth));
        case IndirectUInt:
            return double(readUInt(indirect(pos, parentWidth), byteWidth));
        case IndirectFloat:
            return readFloat(indirect(pos, parentWidth), byteWidth);
        default:
            return 0;
        }
    }

    FxFlexValue value(int64_t pos, int parentWidth, uint8_t packed)
    {
        FxFlexValue v;
        // The packed byte holds the type in its upper six bits and the width's exponent in the
        // lower two: 43 is type 10 (Vector) with width 1 << 3 = 8.
        const int type = packed >> 2;
        const int byteWidth = 1 << (packed & 3);
        if (type == VectorInt || type == VectorUInt || type == VectorFloat || type == Vector
            || (type >= VectorInt2 && type <= VectorFloat4)) {
            v.isVector = true;
            const int64_t target = indirect(pos, parentWidth);
            int64_t len;
            int elemType;
            if (type >= VectorInt2) {
                // Types 16 to 24 encode length and element type together and store no length. Type
                // 21 gives 2 + 5 / 3 = 3 elements of type 1 + 5 % 3 = 3, Float.
                len = 2 + (type - VectorInt2) / 3;
                elemType = Int + (type - VectorInt2) % 3;
            } else {
                // The length sits just before the first element, in the same width as the
                // elements.
                len = int64_t(readUInt(target - byteWidth, byteWidth));
                elemType = type == Vector ? 0 : Int + (type - VectorInt);
            }
            if (!ok || !inside(target, len * byteWidth))
                return ok = false, v;
            for (int64_t i = 0; i < len && ok; ++i) {
                int t = elemType, bw = byteWidth;
                if (type == Vector) {
                    // An untyped vector has one packed type byte per element, placed after the
                    // last element; typed vectors have none.
                    const uint8_t p = uint8_t(readUInt(target + len * byteWidth + i, 1));
                    t = p >> 2;
                    bw = 1 << (p & 3);
                }
                v.vector.push_back(scalar(target + i * byteWidth, byteWidth, t, bw));
            }
            return v;
        }
        v.number = scalar(pos, parentWidth, type, byteWidth);
        return v;
    }

    // Keys are zero-terminated; reading also ends at the buffer's end, so a missing terminator
    // can't lead outside it.
    std::string key(int64_t pos, int width)
    {
        const int64_t s = indirect(pos, width);
        std::string out;
        for (int64_t p = s; ok && inside(p, 1) && m_d[p]; ++p)
            out.push_back(char(m_d[p]));
        return out;
    }

private:
    const uint8_t *m_d;
    size_t m_n;
};

} // namespace

std::optional<std::map<std::string, FxFlexValue>> fxReadFlexMap(const std::vector<uint8_t> &bytes)
{
    if (bytes.size() < 3)
        return std::nullopt;
    Reader r(bytes.data(), bytes.size());
    // The buffer ends with the root's slot, its packed type and the slot's width in bytes, hence
    // the minimum of three bytes and the reading from the back.
    const int rootWidth = bytes.back();
    const uint8_t rootPacked = bytes[bytes.size() - 2];
    const int64_t rootPos = int64_t(bytes.size()) - 2 - rootWidth;
    if ((rootPacked >> 2) != Map || !r.inside(rootPos, rootWidth))
        return std::nullopt;
    const int bw = 1 << (rootPacked & 3);
    const int64_t values = r.indirect(rootPos, rootWidth);
    const int64_t len = int64_t(r.readUInt(values - bw, bw));
    // Three fields precede the values: the offset to the keys, the width of the keys and the
    // length, found at 3, 2 and 1 times bw before them.
    const int64_t keysField = values - 3 * bw;
    const int64_t keys = r.indirect(keysField, bw);
    const int keysWidth = int(r.readUInt(values - 2 * bw, bw));
    if (!r.ok || len < 0 || len > 4096 || !r.inside(values, len * bw + len)
        || int64_t(r.readUInt(keys - keysWidth, keysWidth)) != len || !r.inside(keys, len * keysWidth))
        return std::nullopt;
    std::map<std::string, FxFlexValue> out;
    // The n-th key belongs to the n-th value, which is why both lengths had to agree above. A
    // repeated key keeps its last value.
    for (int64_t i = 0; i < len && r.ok; ++i) {
        const std::string k = r.key(keys + i * keysWidth, keysWidth);
        const uint8_t packed = uint8_t(r.readUInt(values + len * bw + i, 1));
        out[k] = r.value(values + i * bw, bw, packed);
    }
    if (!r.ok)
        return std::nullopt;
    return out;
}

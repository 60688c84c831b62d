/*
 * Turns QVariant values into a compact tagged byte format and back, and builds method calls and
 * replies on top of it. Writing appends one tag and its payload per value, recursing into lists
 * and maps. Reading walks the same layout through a bounds-checked cursor and fails as a whole on
 * the first bad byte. Numbers are little-endian, and some are padded to a boundary counted from
 * the start of the message, so writer and reader must agree on where the message begins. Calls and
 * results are several values laid end to end in one buffer.
 */
#include "StandardCodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <limits>

// This file depends on QtCore only: the fuzz target compiles it on its own.

namespace tamvo {

namespace {

// These numbers are the bytes on the wire, shared by writer and reader, so changing one breaks the
// exchange with an end that uses the old value. 5 is not used, and a message holding it as a tag
// is refused.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt32 = 3,
    TagInt64 = 4,
    TagFloat64 = 6,
    TagString = 7,
    TagUint8List = 8,
    TagInt32List = 9,
    TagInt64List = 10,
    TagFloat64List = 11,
    TagList = 12,
    TagMap = 13,
    TagFloat32List = 14,
};

// Lists and maps nested deeper than this are refused when reading, so a
// hostile message cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// A size takes at most four bytes on the wire, which makes 4294967295 the largest count.
constexpr qint64 kMaxSize = std::numeric_limits<quint32>::max();

// ---- writing ------------------------------------------------------------

void putByte(QByteArray &out, quint8 b) { out.append(char(b)); }

// Writes the bytes in little-endian order whatever the host's order is. It adds no padding;
// callers that need it call putAlignment first.
template <typename T>
void putScalar(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    qToLittleEndian<T>(v, buf);
    out.append(buf, sizeof(T));
}

// Small sizes take one byte, and 254 and 255 announce a wider number. So 253 is one byte, 300 is
// 254, 0x2C, 0x01, and 65536 is 255 followed by four bytes. Callers check fitsSize first, since
// the last cast would cut a larger count.
void putSize(QByteArray &out, qsizetype n)
{
    if (n < 254) {
        putByte(out, quint8(n));
    } else if (n <= 0xffff) {
        putByte(out, 254);
        putScalar<quint16>(out, quint16(n));
    } else {
        putByte(out, 255);
        putScalar<quint32>(out, quint32(n));
    }
}

// Pads with zeros so the next byte sits at a multiple of `alignment` from
// the start of the message.
void putAlignment(QByteArray &out, qsizetype alignment)
{
    // With 9 bytes written and an alignment of 8, mod is 1 and seven zeros bring the next byte to
    // offset 16.
    const qsizetype mod = out.size() % alignment;
    if (mod)
        out.append(alignment - mod, '\0');
}

// Writes tag, size, padding and then the raw elements, the order readTypedList expects. Three
// qint64 in an empty buffer put the tag at 0, the size at 1, zeros at 2 to 7 and the data at 8 to
// 31.
template <typename T>
void putTypedList(QByteArray &out, quint8 tag, const QList<T> &list)
{
    putByte(out, tag);
    putSize(out, list.size());
    // Must come before the empty check: the reader aligns even when the size is zero, so leaving
    // out the padding would shift the values that follow.
    putAlignment(out, sizeof(T));
    if (list.isEmpty())
        return; // an empty list has no data pointer to copy from
    const qsizetype at = out.size();
    // Grows the buffer once and converts straight into it, instead of appending element by
    // element.
    out.resize(at + list.size() * qsizetype(sizeof(T)));
    qToLittleEndian<T>(list.constData(), list.size(), out.data() + at);
}

bool fitsSize(qsizetype n) { return qint64(n) <= kMaxSize; }

// Reads the variant's storage without a check or conversion, so the caller must already have
// matched typeId() to T.
template <typename T>
const T &as(const QVariant &v) { return *static_cast<const T *>(v.constData()); }

void writeValue(QByteArray &out, const QVariant &value);

void writeString(QByteArray &out, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    // Text too long for the size field becomes null, so that exactly one value is still written in
    // its place.
    if (!fitsSize(utf8.size())) {
        putByte(out, TagNull);
        return;
    }
    putByte(out, TagString);
    putSize(out, utf8.size());
    out.append(utf8);
}

// Writes exactly one value on every path. Containers rely on this, because their count is already
// in the buffer when their items are written. A value too large for the size field breaks out of
// the switch and ends as null.
void writeValue(QByteArray &out, const QVariant &value)
{
    const int type = value.typeId();
    switch (type) {
    case QMetaType::Bool:
        putByte(out, as<bool>(value) ? TagTrue : TagFalse);
        return;
    case QMetaType::Int:
        putByte(out, TagInt32);
        putScalar<qint32>(out, as<int>(value));
        return;
    case QMetaType::UInt:
        putByte(out, TagInt64);
        putScalar<qint64>(out, as<uint>(value));
        return;
    case QMetaType::LongLong:
        putByte(out, TagInt64);
        putScalar<qint64>(out, as<qlonglong>(value));
        return;
    case QMetaType::ULongLong:
        // Values past INT64_MAX wrap: the wire has no unsigned 64-bit kind.
        putByte(out, TagInt64);
        putScalar<qint64>(out, qint64(as<qulonglong>(value)));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        putByte(out, TagFloat64);
        // The padding goes between tag and number: a lone double has its tag at 0, zeros at 1 to 7
        // and the number at 8 to 15.
        putAlignment(out, 8);
        putScalar<double>(out, type == QMetaType::Float ? double(as<float>(value))
                                                        : as<double>(value));
        return;
    case QMetaType::QString:
        writeString(out, as<QString>(value));
        return;
    case QMetaType::QByteArray: {
        const QByteArray &bytes = as<QByteArray>(value);
        if (!fitsSize(bytes.size()))
            break;
        putByte(out, TagUint8List);
        putSize(out, bytes.size());
        out.append(bytes);
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList &list = as<QVariantList>(value);
        if (!fitsSize(list.size()))
            break;
        putByte(out, TagList);
        putSize(out, list.size());
        for (const QVariant &item : list)
            writeValue(out, item);
        return;
    }
    case QMetaType::QStringList: {
        const QStringList &list = as<QStringList>(value);
        if (!fitsSize(list.size()))
            break;
        putByte(out, TagList);
        putSize(out, list.size());
        // Goes straight to writeString, so no QVariant is built per item; the receiver sees an
        // ordinary list.
        for (const QString &item : list)
            writeString(out, item);
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap &map = as<QVariantMap>(value);
        if (!fitsSize(map.size()))
            break;
        putByte(out, TagMap);
        putSize(out, map.size());
        // QVariantMap iterates in key order, so its entries go out sorted by key.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeString(out, it.key());
            writeValue(out, it.value());
        }
        return;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash &map = as<QVariantHash>(value);
        if (!fitsSize(map.size()))
            break;
        putByte(out, TagMap);
        putSize(out, map.size());
        // A hash has no fixed order, so equal hashes may encode to different bytes.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeString(out, it.key());
            writeValue(out, it.value());
        }
        return;
    }
    default:
        // The ids of these types come from qMetaTypeId at run time, so they cannot be case labels.
        if (type == qMetaTypeId<QList<qint32>>()) {
            const auto &list = as<QList<qint32>>(value);
            if (fitsSize(list.size()))
                return putTypedList(out, TagInt32List, list);
        } else if (type == qMetaTypeId<QList<qint64>>()) {
            const auto &list = as<QList<qint64>>(value);
            if (fitsSize(list.size()))
                return putTypedList(out, TagInt64List, list);
        } else if (type == qMetaTypeId<QList<double>>()) {
            const auto &list = as<QList<double>>(value);
            if (fitsSize(list.size()))
                return putTypedList(out, TagFloat64List, list);
        } else if (type == qMetaTypeId<QList<float>>()) {
            const auto &list = as<QList<float>>(value);
            if (fitsSize(list.size()))
                return putTypedList(out, TagFloat32List, list);
        } else if (type == qMetaTypeId<EncodableMap>()) {
            const auto &map = as<EncodableMap>(value);
            if (fitsSize(map.size())) {
                putByte(out, TagMap);
                putSize(out, map.size());
                // Pairs keep their stored order, and duplicate keys are sent as they are.
                for (const auto &[k, v] : map) {
                    writeValue(out, k);
                    writeValue(out, v);
                }
                return;
            }
        }
        break;
    }
    // Null, and every kind the wire cannot carry.
    putByte(out, TagNull);
}

// ---- reading ------------------------------------------------------------

// Every read checks the bytes it needs against what is left before touching
// or allocating anything.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader. It takes the whole message and a start
    // position, not a slice, so that align counts from the message start as the writer did.
    // StandardCodec::read checks the range of pos.
    Reader(const QByteArray &in, qsizetype pos)
        : m_data(reinterpret_cast<const uchar *>(in.constData())), m_size(in.size()), m_pos(pos)
    {
    }

    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }

    bool byte(quint8 *b)
    {
        if (remaining() < 1)
            return false;
        *b = m_data[m_pos++];
        return true;
    }

    template <typename T>
    bool scalar(T *v)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return false;
        *v = qFromLittleEndian<T>(m_data + m_pos);
        m_pos += sizeof(T);
        return true;
    }

    // Reads what putSize writes. Longer forms than needed are accepted too: 254, 5, 0 reads as 5.
    bool size(qint64 *n)
    {
        quint8 b;
        if (!byte(&b))
            return false;
        if (b < 254) {
            *n = b;
        } else if (b == 254) {
            quint16 v;
            if (!scalar(&v))
                return false;
            *n = v;
        } else {
            quint32 v;
            if (!scalar(&v))
                return false;
            *n = v;
        }
        return true;
    }

    // Skips the writer's padding without looking at it, so the skipped bytes need not be zero.
    bool align(qsizetype alignment)
    {
        const qsizetype mod = m_pos % alignment;
        if (!mod)
            return true;
        const qsizetype skip = alignment - mod;
        if (remaining() < skip)
            return false;
        m_pos += skip;
        return true;
    }

    // The next n bytes, or nullptr when fewer are left.
    const uchar *take(qint64 n)
    {
        // Compared as 64-bit before the cast below, so a large count is refused rather than cut
        // where qsizetype is narrower.
        if (n < 0 || n > remaining())
            return nullptr;
        const uchar *p = m_data + m_pos;
        m_pos += qsizetype(n);
        return p;
    }

private:
    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_pos;
};

template <typename T>
bool readTypedList(Reader &r, QVariant *value)
{
    qint64 n;
    if (!r.size(&n) || !r.align(sizeof(T)))
        return false;
    // n < 2^32 and sizeof(T) <= 8, so the product cannot overflow.
    const uchar *p = r.take(n * qint64(sizeof(T)));
    if (!p)
        return false;
    QList<T> list;
    // An empty list has nothing to convert, but it still becomes a typed QList<T> and not a null
    // value.
    if (n > 0) {
        list.resize(qsizetype(n));
        qFromLittleEndian<T>(p, n, list.data());
    }
    *value = QVariant::fromValue(std::move(list));
    return true;
}

// Invalid UTF-8 makes the whole message malformed rather than being replaced
// silently, so text is never altered on the way across.
bool readString(Reader &r, QString *s)
{
    qint64 n;
    if (!r.size(&n))
        return false;
    const uchar *p = r.take(n);
    if (!p)
        return false;
    // The difference matters to callers: encodeResult sends a null message as null and an empty
    // one as text.
    if (n == 0) {
        *s = QStringLiteral(""); // empty, not null
        return true;
    }
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // chunk. ConvertInitialBom keeps a leading byte order mark as a character, where the decoder
    // would otherwise drop it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *s = decoder.decode(QByteArrayView(p, qsizetype(n)));
    return !decoder.hasError();
}

// Reads one value, recursing for lists and maps; depth is the number of containers around it. On
// failure the reader may stand in the middle of a value, so callers give up on the message.
bool readValue(Reader &r, QVariant *value, int depth)
{
    quint8 tag;
    if (!r.byte(&tag))
        return false;
    switch (tag) {
    case TagNull:
        *value = QVariant();
        return true;
    case TagTrue:
    case TagFalse:
        *value = QVariant(tag == TagTrue);
        return true;
    case TagInt32: {
        qint32 v;
        if (!r.scalar(&v))
            return false;
        *value = QVariant(int(v));
        return true;
    }
    case TagInt64: {
        qint64 v;
        if (!r.scalar(&v))
            return false;
        *value = QVariant::fromValue<qint64>(v);
        return true;
    }
    case TagFloat64: {
        double v;
        // The tag has been consumed by now, so the alignment counts from the byte after it,
        // matching the writer.
        if (!r.align(8) || !r.scalar(&v))
            return false;
        *value = QVariant(v);
        return true;
    }
    case TagString: {
        QString s;
        if (!readString(r, &s))
            return false;
        *value = QVariant(std::move(s));
        return true;
    }
    case TagUint8List: {
        qint64 n;
        if (!r.size(&n))
            return false;
        // The bytes are copied into the QByteArray below, so the value does not depend on the
        // input buffer.
        const uchar *p = r.take(n);
        if (!p)
            return false;
        *value = QVariant(QByteArray(reinterpret_cast<const char *>(p), qsizetype(n)));
        return true;
    }
    case TagInt32List:
        return readTypedList<qint32>(r, value);
    case TagInt64List:
        return readTypedList<qint64>(r, value);
    case TagFloat64List:
        return readTypedList<double>(r, value);
    case TagFloat32List:
        return readTypedList<float>(r, value);
    case TagList: {
        qint64 n;
        // The outermost list has depth 0, so 64 nested containers are read and a 65th is refused.
        if (depth >= kMaxDepth || !r.size(&n))
            return false;
        // Each item takes at least one byte.
        if (n > r.remaining())
            return false;
        QVariantList list;
        // The check above bounds this allocation: a message of a few bytes that claims four
        // billion items has already been refused.
        list.reserve(qsizetype(n));
        for (qint64 i = 0; i < n; ++i) {
            QVariant item;
            if (!readValue(r, &item, depth + 1))
                return false;
            list.append(std::move(item));
        }
        *value = QVariant(std::move(list));
        return true;
    }
    case TagMap: {
        qint64 n;
        if (depth >= kMaxDepth || !r.size(&n))
            return false;
        // Each entry takes at least two bytes.
        if (n > r.remaining() / 2)
            return false;
        EncodableMap entries;
        entries.reserve(qsizetype(n));
        // Starts true, so an empty map comes back as a QVariantMap.
        bool textKeys = true;
        for (qint64 i = 0; i < n; ++i) {
            QVariant k, v;
            if (!readValue(r, &k, depth + 1) || !readValue(r, &v, depth + 1))
                return false;
            // One key of another kind is enough: the keys "a" and 1 together give an EncodableMap.
            textKeys = textKeys && k.typeId() == QMetaType::QString;
            entries.append({std::move(k), std::move(v)});
        }
        if (textKeys) {
            QVariantMap map;
            // A repeated text key keeps its last value here, while an EncodableMap keeps each
            // pair.
            for (const auto &[k, v] : std::as_const(entries))
                map.insert(as<QString>(k), v);
            *value = QVariant(std::move(map));
        } else {
            *value = QVariant::fromValue(std::move(entries));
        }
        return true;
    }
    default:
        // An unknown tag gives no hint of its length, so it cannot be skipped and the whole
        // message fails.
        return false;
    }
}

} // namespace

// ---- StandardCodec --------------------------------------------------------

QByteArray StandardCodec::encode(const QVariant &value)
{
    QByteArray out;
    write(out, value);
    return out;
}

std::optional<QVariant> StandardCodec::decode(const QByteArray &bytes)
{
    qsizetype pos = 0;
    QVariant value;
    // Bytes left over after the value are a failure too. A decoded null is a filled optional
    // holding an invalid QVariant, which keeps it apart from nullopt.
    if (!read(bytes, &pos, &value) || pos != bytes.size())
        return std::nullopt;
    return value;
}

void StandardCodec::write(QByteArray &out, const QVariant &value)
{
    writeValue(out, value);
}

// Reads one value at *pos and moves *pos past it, so calls can be chained over one buffer. Both
// outputs are left untouched on failure.
bool StandardCodec::read(const QByteArray &in, qsizetype *pos, QVariant *value)
{
    if (!pos || !value || *pos < 0 || *pos > in.size())
        return false;
    Reader r(in, *pos);
    QVariant v;
    if (!readValue(r, &v, 0))
        return false;
    *pos = r.pos();
    *value = std::move(v);
    return true;
}

// ---- MethodResult -----------------------------------------------------------

MethodResult MethodResult::success(const QVariant &value)
{
    MethodResult r;
    r.kind = Kind::Success;
    r.value = value;
    return r;
}

MethodResult MethodResult::error(const QString &code, const QString &message,
                                 const QVariant &details)
{
    MethodResult r;
    r.kind = Kind::Error;
    r.code = code;
    r.message = message;
    r.details = details;
    return r;
}

MethodResult MethodResult::notImplemented()
{
    return MethodResult();
}

// ---- StandardMethodCodec ----------------------------------------------------

namespace {

// The first byte of a non-empty reply. These are not value tags: 1 here means an error, not true.
constexpr quint8 kEnvelopeSuccess = 0;
constexpr quint8 kEnvelopeError = 1;

MethodResult malformedReply()
{
    return MethodResult::error(QStringLiteral("malformed-reply"),
                               QStringLiteral("The reply could not be decoded."));
}

} // namespace

QByteArray StandardMethodCodec::encodeCall(const MethodCall &call)
{
    QByteArray out;
    // Method and arguments follow each other without a count. "ping" with null arguments is 7, 4,
    // the four letters and 0, seven bytes in all.
    writeString(out, call.method);
    StandardCodec::write(out, call.arguments);
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeCall(const QByteArray &bytes)
{
    qsizetype pos = 0;
    QVariant method, arguments;
    if (!StandardCodec::read(bytes, &pos, &method) || method.typeId() != QMetaType::QString)
        return std::nullopt;
    // The second read continues where the first stopped, and it must end exactly at the last byte.
    if (!StandardCodec::read(bytes, &pos, &arguments) || pos != bytes.size())
        return std::nullopt;
    return MethodCall{as<QString>(method), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult &result)
{
    QByteArray out;
    switch (result.kind) {
    case MethodResult::Kind::Success:
        // The envelope shares the buffer with the value and counts towards its alignment: a
        // double's tag sits at 1, zeros at 2 to 7 and the number at 8.
        putByte(out, kEnvelopeSuccess);
        StandardCodec::write(out, result.value);
        break;
    case MethodResult::Kind::Error:
        putByte(out, kEnvelopeError);
        writeString(out, result.code);
        // Sent as null rather than as empty text, so decodeResult gives back a null QString.
        if (result.message.isNull())
            putByte(out, TagNull);
        else
            writeString(out, result.message);
        StandardCodec::write(out, result.details);
        break;
    case MethodResult::Kind::NotImplemented:
        break; // the empty reply
    }
    return out;
}

MethodResult StandardMethodCodec::decodeResult(const QByteArray &bytes)
{
    // Also the answer a messenger gives for a channel without a handler. It must come first, since
    // the envelope is read from byte 0.
    if (bytes.isEmpty())
        return MethodResult::notImplemented();

    // Skips the envelope by position; cutting it off would shift the alignment of the values
    // behind it.
    qsizetype pos = 1;
    const quint8 envelope = quint8(bytes.at(0));
    if (envelope == kEnvelopeSuccess) {
        QVariant value;
        if (!StandardCodec::read(bytes, &pos, &value) || pos != bytes.size())
            return malformedReply();
        return MethodResult::success(value);
    }
    if (envelope == kEnvelopeError) {
        QVariant code, message, details;
        if (!StandardCodec::read(bytes, &pos, &code) || code.typeId() != QMetaType::QString)
            return malformedReply();
        // The message may be null or text, whereas the code above must be text.
        if (!StandardCodec::read(bytes, &pos, &message)
            || (message.isValid() && message.typeId() != QMetaType::QString))
            return malformedReply();
        if (!StandardCodec::read(bytes, &pos, &details) || pos != bytes.size())
            return malformedReply();
        return MethodResult::error(as<QString>(code),
                                   message.isValid() ? as<QString>(message) : QString(),
                                   details);
    }
    // Any other first byte is reported as an error result, so the caller still gets an answer.
    return malformedReply();
}

} // namespace tamvo

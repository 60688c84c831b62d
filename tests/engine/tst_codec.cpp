/*
 * Checks that values, method calls and replies survive encoding and decoding, that their bytes
 * have a fixed layout, and that bad bytes are refused. Test functions with a matching _data
 * function take their rows from it; the rest spell their cases out. Values are built by the small
 * helpers at the top and compared through identical(), because QVariant's own equality is too
 * loose here: it converts between number kinds. Expected bytes are written out in hex, so a
 * mistake shared by encoder and decoder still shows. Nothing is kept between tests; the bytes,
 * values and positions are local to each function.
 */
#include "support/TestEnv.h"

#include "engine/channel/StandardCodec.h"

#include <QDate>
#include <QUrl>

#include <cmath>
#include <limits>

using namespace tamvo;

namespace {

// Equality that also demands the same kinds all the way down, treats NaN as
// equal to NaN and tells -0.0 from 0.0.
bool sameDouble(double a, double b)
{
    // NaN never equals itself, so it has to be settled before the == below; one NaN against a
    // number is a difference.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // -0.0 == 0.0 holds, so the sign bit is what tells them apart.
    return a == b && std::signbit(a) == std::signbit(b);
}

bool identical(const QVariant &a, const QVariant &b, QString *why);

// Serves float and double lists alike: widening a float to double is exact and keeps its sign, so
// sameDouble gives the right answer for both.
template <typename T>
bool sameFloats(const QList<T> &a, const QList<T> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameDouble(double(a[i]), double(b[i])))
            return false;
    }
    return true;
}

// Walks both values in step and stops at the first difference, describing it in *why. On success
// *why is left as it was. It must not be null, since the failing paths write to it unchecked.
bool identical(const QVariant &a, const QVariant &b, QString *why)
{
    // Checked first because QVariant's == converts between numbers: int 7 and qint64 7 would pass
    // as equal, and a codec that changed the width would go unnoticed. Past this point the
    // branches need to look at the type of a alone.
    if (a.typeId() != b.typeId()) {
        *why = QStringLiteral("kind %1 vs %2").arg(a.metaType().name(), b.metaType().name());
        return false;
    }
    const int type = a.typeId();
    bool ok = true;
    // Doubles and float lists cannot go to the general == at the end, which would reject NaN
    // against NaN and accept -0.0 for 0.0.
    if (type == QMetaType::Double) {
        ok = sameDouble(a.toDouble(), b.toDouble());
    } else if (type == qMetaTypeId<QList<double>>()) {
        ok = sameFloats(a.value<QList<double>>(), b.value<QList<double>>());
    } else if (type == qMetaTypeId<QList<float>>()) {
        ok = sameFloats(a.value<QList<float>>(), b.value<QList<float>>());
    } else if (type == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size()) {
            *why = QStringLiteral("list sizes %1 vs %2").arg(la.size()).arg(lb.size());
            return false;
        }
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!identical(la[i], lb[i], why)) {
                // Each level puts its own step in front while the recursion unwinds, so the path
                // reads from the outside in: "[1] {a} values differ: 1 vs 2" is key a of the map
                // at index 1.
                why->prepend(QStringLiteral("[%1] ").arg(i));
                return false;
            }
        }
    } else if (type == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // QMap hands out its keys sorted, so equal lists mean equal key sets, and the lookup by
        // key in the loop below cannot miss.
        if (ma.keys() != mb.keys()) {
            *why = QStringLiteral("map keys differ");
            return false;
        }
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            if (!identical(it.value(), mb.value(it.key()), why)) {
                why->prepend(QStringLiteral("{%1} ").arg(it.key()));
                return false;
            }
        }
    } else if (type == qMetaTypeId<EncodableMap>()) {
        const auto ma = a.value<EncodableMap>(), mb = b.value<EncodableMap>();
        if (ma.size() != mb.size()) {
            *why = QStringLiteral("map sizes differ");
            return false;
        }
        // Compared by position, not looked up by key: the order of the entries counts, and a key
        // may itself be a list or a map, so it goes through identical() too.
        for (qsizetype i = 0; i < ma.size(); ++i) {
            if (!identical(ma[i].first, mb[i].first, why) || !identical(ma[i].second, mb[i].second, why)) {
                why->prepend(QStringLiteral("entry %1 ").arg(i));
                return false;
            }
        }
    } else {
        ok = a == b;
    }
    // Containers have returned with their own text by now; a false ok comes from a single value or
    // a typed number list.
    if (!ok)
        *why = QStringLiteral("values differ: %1 vs %2").arg(a.toString(), b.toString());
    return ok;
}

// A macro rather than a function, because QVERIFY2 returns from the function it stands in: here
// the test itself ends, where a helper would merely return to it. Braced lists with commas need
// parentheses around them, as in QVariant(QVariantMap{...}), or the preprocessor splits them into
// extra arguments.
#define COMPARE_IDENTICAL(actual, expected)                                        \
    do {                                                                           \
        QString why_;                                                              \
        QVERIFY2(identical(actual, expected, &why_), qPrintable(why_));            \
    } while (false)

// Names the 64-bit kind outright, so v64(7) and a plain 7 are different values to identical().
QVariant v64(qint64 v) { return QVariant::fromValue<qint64>(v); }

template <typename T>
QVariant typed(QList<T> list) { return QVariant::fromValue(std::move(list)); }

QVariant encodableMap(EncodableMap map) { return QVariant::fromValue(std::move(map)); }

QString repeated(char c, int n) { return QString(n, QLatin1Char(c)); }

// Steps by 7 modulo 256: index 37 gives 259, stored as 3. As 7 is odd, 256 bytes in a row hold
// each byte value exactly once, which the "all byte values" row relies on.
QByteArray byteRun(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7);
    return b;
}

// depth counts the lists themselves, the innermost {1} included: nestedLists(2) is {{1}}. The
// depth limit rows depend on this count.
QVariant nestedLists(int depth)
{
    QVariant v = QVariantList{1};
    for (int i = 1; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// Counted like nestedLists: the map holding "leaf" is the first level, so 64 gives 63 maps wrapped
// around it.
QVariant nestedMaps(int depth)
{
    QVariant v = QVariantMap{{"leaf", true}};
    for (int i = 1; i < depth; ++i)
        v = QVariantMap{{"m", v}};
    return v;
}

// One of everything, for the truncation table.
QVariant richValue()
{
    // The 300-character text is there for its size: over 253, it takes three bytes (fe 2c 01), so
    // some cuts fall inside the size itself. The int key in "byKey" brings in a map that is not
    // keyed by text.
    return QVariantMap{
        {"name", QStringLiteral("Jo\u00e3o \U0001F600")},
        {"int", 42},
        {"long", v64(Q_INT64_C(1) << 40)},
        {"ratio", 0.25},
        {"ok", true},
        {"none", QVariant()},
        {"bytes", QByteArray("\x01\x02\x03", 3)},
        {"i32", typed(QList<qint32>{1, -2})},
        {"i64", typed(QList<qint64>{3})},
        {"f64", typed(QList<double>{1.5})},
        {"f32", typed(QList<float>{2.5f})},
        {"list", QVariantList{1, QStringLiteral("x"), QVariantList{}}},
        {"long text", repeated('t', 300)},
        {"byKey", encodableMap({{1, QStringLiteral("one")}})},
    };
}

// The string pieces at the call sites are joined by the compiler before this runs; they are split
// to show tag, size, padding and payload apart.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

} // namespace

// Qt Test pairs each test with the _data slot of the same name and runs the test once per row. The
// column names and types declared there must match the QFETCH lines in the test.
class tst_Codec : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void wireForm_data();
    void wireForm();
    void malformed_data();
    void malformed();
    void readAdvancesOverConcatenatedValues();

    void methodCall();
    void malformedCall_data();
    void malformedCall();
    void resultEnvelopes_data();
    void resultEnvelopes();
    void resultWireForm();
    void malformedReply_data();
    void malformedReply();
};

void tst_Codec::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    // "same" rows must come back in the very kind they went in; "becomes" rows are for kinds the
    // format does not keep and name the kind that returns instead.
    auto same = [](const char *name, const QVariant &v) { QTest::newRow(name) << v << v; };
    auto becomes = [](const char *name, const QVariant &v, const QVariant &e) {
        QTest::newRow(name) << v << e;
    };

    same("null", QVariant());
    becomes("nullptr", QVariant::fromValue(nullptr), QVariant());
    same("true", true);
    same("false", false);

    same("int 0", 0);
    same("int32 min", std::numeric_limits<qint32>::min());
    same("int32 max", std::numeric_limits<qint32>::max());
    // Width follows the kind, not the size of the number: a qint64 that would fit 32 bits still
    // returns as qint64, here and in the -2^31 row.
    same("small qint64 stays qint64", v64(7));
    same("qint64 2^31", v64(Q_INT64_C(2147483648)));
    same("qint64 -2^31-1", v64(Q_INT64_C(-2147483649)));
    same("qint64 -2^31", v64(std::numeric_limits<qint32>::min()));
    same("int64 min", v64(std::numeric_limits<qint64>::min()));
    same("int64 max", v64(std::numeric_limits<qint64>::max()));
    // 4000000000 is above the int32 maximum of 2147483647. Unsigned kinds return as qint64, even
    // when the value is as small as the 5 below.
    becomes("uint", QVariant(4000000000u), v64(4000000000));
    becomes("quint64", QVariant::fromValue<quint64>(5), v64(5));

    same("double", 0.1);
    same("NaN", std::numeric_limits<double>::quiet_NaN());
    same("+inf", std::numeric_limits<double>::infinity());
    same("-inf", -std::numeric_limits<double>::infinity());
    same("-0.0", -0.0);
    same("denormal", std::numeric_limits<double>::denorm_min());
    // 1.5 has an exact binary form, so widening it to double leaves nothing to round.
    becomes("float", QVariant(1.5f), QVariant(1.5));

    same("empty string", QStringLiteral(""));
    same("accents", QStringLiteral("Ol\u00e1, S\u00e3o Jo\u00e3o \u00e7\u00e9"));
    same("emoji", QStringLiteral("\U0001F600\U0001F468\u200D\U0001F469\u200D\U0001F467"));
    same("leading BOM kept", QStringLiteral("\uFEFFx"));
    // The length is passed because the text would otherwise end at its nul.
    same("nul inside", QString::fromUtf8("a\0b", 3));
    // Sizes on both sides of the points where the size field grows: one byte up to 253, fe and two
    // bytes from 254 to 65535, ff and four bytes from 65536.
    for (int n : {253, 254, 255, 65535, 65536}) {
        QTest::addRow("string %d", n) << QVariant(repeated('s', n)) << QVariant(repeated('s', n));
        QTest::addRow("bytes %d", n) << QVariant(byteRun(n)) << QVariant(byteRun(n));
        QVariantList list(n, QVariant(true));
        QTest::addRow("list %d", n) << QVariant(list) << QVariant(list);
    }

    same("empty bytes", QByteArray());
    same("all byte values", byteRun(256));
    same("int32 list", typed(QList<qint32>{std::numeric_limits<qint32>::min(), 0, std::numeric_limits<qint32>::max()}));
    same("int64 list", typed(QList<qint64>{std::numeric_limits<qint64>::min(), 1, std::numeric_limits<qint64>::max()}));
    same("float64 list", typed(QList<double>{-0.0, std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(), 1e300}));
    same("float32 list", typed(QList<float>{-1.25f, 0.0f, std::numeric_limits<float>::infinity()}));
    same("empty int32 list", typed(QList<qint32>{}));
    same("empty int64 list", typed(QList<qint64>{}));
    same("empty float64 list", typed(QList<double>{}));
    same("empty float32 list", typed(QList<float>{}));
    // A count of 254 takes three bytes, so with the tag the elements start at offset 4 and need no
    // padding; a short int32 list starting a message needs two bytes of it.
    same("int32 list of 254", typed(QList<qint32>(254, 9)));

    // Alignment is counted from the start of the message, so values after
    // text of odd length need padding.
    same("float64 after odd string", QVariantList{QStringLiteral("abc"), 1.5});
    // The doubles meet different offsets. The list header and "a" fill 0 to 4, the first tag is at
    // 5 and its payload at 8, after two bytes of padding. The next three doubles need 6, 3 and 2.
    same("float64 after each offset",
         QVariantList{QStringLiteral("a"), 1.0, true, 2.0, QStringLiteral("bc"), 3.0, 4, 5.0});
    same("typed lists after odd string",
         QVariantList{QStringLiteral("x"), typed(QList<qint32>{1}), QStringLiteral("yz"),
                      typed(QList<qint64>{2}), true, typed(QList<double>{3.0}), false,
                      typed(QList<float>{4.0f}), QStringLiteral("w"), typed(QList<double>{})});

    same("empty list", QVariantList());
    same("empty map", QVariantMap());
    same("nested", QVariantMap{
                       {"a", QVariantList{1, v64(2), QVariantMap{{"b", QVariantList{}}}}},
                       {"c", QVariantMap{{"d", QVariantMap{{"e", QStringLiteral("f")}}}}},
                       {"", QVariant()},
                   });
    // Hashes return as maps at each level, so the nested one has to be a QVariantMap in the
    // expected value as well.
    becomes("hash", QVariantHash{{"x", 1}, {"y", QVariantHash{{"z", true}}}},
            QVariantMap{{"x", 1}, {"y", QVariantMap{{"z", true}}}});
    becomes("string list", QStringList{"a", "", "\u00e9"},
            QVariantList{QStringLiteral("a"), QStringLiteral(""), QStringLiteral("\u00e9")});
    // 300 entries push the map's count past 253 into the longer size form.
    same("map of 300", [] {
        QVariantMap m;
        for (int i = 0; i < 300; ++i)
            m.insert(QString::number(i), i);
        return QVariant(m);
    }());

    same("int keys", encodableMap({{1, QStringLiteral("one")}, {v64(2), QVariantList{2}},
                                   {-3, QVariantMap{{"k", 3}}}}));
    // A single key that is not text is enough to get an EncodableMap back, with the entries in the
    // order they were written.
    same("mixed keys keep order",
         encodableMap({{QStringLiteral("b"), 1}, {QVariant(), 2}, {QVariantList{1}, 3},
                       {QStringLiteral("a"), 4}}));
    // When the keys are all text the result is a QVariantMap, which sorts them: b, a goes in and
    // a, b comes out.
    becomes("text keys come back as QVariantMap",
            encodableMap({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}}),
            QVariantMap{{"a", 2}, {"b", 1}});
    same("empty-ish list of maps", QVariantList{QVariantMap(), encodableMap({{0, 0}})});

    // The deepest nesting that is accepted; malformed_data has the same values one level deeper,
    // which must be refused.
    same("lists 64 deep", nestedLists(64));
    same("maps 64 deep", nestedMaps(64));

    becomes("unsupported kind", QDate(2024, 1, 2), QVariant());
    // An unsupported value turns into null on its own; the map, its keys and the neighbouring "n"
    // are kept.
    becomes("unsupported inside",
            QVariantMap{{"u", QUrl("https://x")}, {"n", 1}, {"s", QVariant::fromValue<short>(3)}},
            QVariantMap{{"u", QVariant()}, {"n", 1}, {"s", QVariant()}});
}

void tst_Codec::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    const QByteArray bytes = StandardCodec::encode(value);
    // The optional separates a refusal from a decoded null: null bytes give an optional that holds
    // an invalid QVariant.
    const std::optional<QVariant> decoded = StandardCodec::decode(bytes);
    QVERIFY(decoded.has_value());
    COMPARE_IDENTICAL(*decoded, expected);
    // What decodes encodes back to the expected value's bytes.
    QCOMPARE(StandardCodec::encode(*decoded), StandardCodec::encode(expected));
}

// A round trip would still pass if encoder and decoder were wrong in the same way, so these rows
// fix the bytes themselves. Numbers are little-endian: -2 as int32 is fe ff ff ff.
void tst_Codec::wireForm_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("null") << QVariant() << hex("00");
    QTest::newRow("true") << QVariant(true) << hex("01");
    QTest::newRow("false") << QVariant(false) << hex("02");
    QTest::newRow("int32") << QVariant(-2) << hex("03feffffff");
    QTest::newRow("int64") << v64(1) << hex("040100000000000000");
    // The tag sits at offset 0 and the payload must start at a multiple of 8, hence seven zero
    // bytes between them.
    QTest::newRow("float64 aligned") << QVariant(1.0) << hex("06" "00000000000000" "000000000000f03f");
    // The size counts UTF-8 bytes, not characters: two characters, three bytes.
    QTest::newRow("string") << QVariant(QStringLiteral("h\u00e9")) << hex("0703" "68c3a9");
    // 254 is itself the marker for a 16-bit size, so it cannot stand as a one-byte size: marker
    // fe, then fe 00. In the next row ff announces 32 bits, and 65536 is 00 00 01 00.
    QTest::newRow("size 254") << QVariant(repeated('a', 254))
                              << hex("07fefe00") + QByteArray(254, 'a');
    QTest::newRow("size 65536") << QVariant(repeated('a', 65536))
                                << hex("07ff00000100") + QByteArray(65536, 'a');
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << hex("08020102");
    QTest::newRow("int32 list") << typed(QList<qint32>{1}) << hex("0901" "0000" "01000000");
    QTest::newRow("int64 list") << typed(QList<qint64>{-1})
                                << hex("0a01" "000000000000" "ffffffffffffffff");
    QTest::newRow("float64 list") << typed(QList<double>{1.0})
                                  << hex("0b01" "000000000000" "000000000000f03f");
    QTest::newRow("float32 list") << typed(QList<float>{1.0f}) << hex("0e01" "0000" "0000803f");
    // List header and string take offsets 0 to 4 and the float64 tag 5, so two bytes of padding
    // bring the payload to 8, against seven when the number stands alone.
    QTest::newRow("list, float64 after string")
        << QVariant(QVariantList{QStringLiteral("a"), 1.0})
        << hex("0c02" "070161" "06" "0000" "000000000000f03f");
    QTest::newRow("map") << QVariant(QVariantMap{{"a", true}}) << hex("0d01" "070161" "01");
    // Keys are written as full values with their own tag, which is what lets a key be an int.
    QTest::newRow("int-keyed map") << encodableMap({{7, QVariant()}}) << hex("0d01" "0307000000" "00");
}

void tst_Codec::wireForm()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(StandardCodec::encode(value).toHex(), bytes.toHex());
}

void tst_Codec::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray valid = StandardCodec::encode(richValue());
    // Guards the rows below: if the whole value did not decode, the refusal of its shortened forms
    // would prove nothing.
    QVERIFY(StandardCodec::decode(valid).has_value());
    for (qsizetype n = 0; n < valid.size(); ++n)
        QTest::addRow("truncated to %lld of %lld", qlonglong(n), qlonglong(valid.size())) << valid.left(n);

    // The size field claims 4294967295 bytes while three follow. For the int32 list the claimed
    // count also means 17179869180 bytes, more than 32 bits can hold.
    QTest::newRow("huge string") << hex("07ffffffffff") + "abc";
    QTest::newRow("huge bytes") << hex("08ffffffffff00");
    QTest::newRow("huge int32 list") << hex("09ffffffffff") + QByteArray(16, 0);
    QTest::newRow("huge int64 list") << hex("0affffffffff") + QByteArray(16, 0);
    QTest::newRow("huge float64 list") << hex("0bffffffffff") + QByteArray(16, 0);
    QTest::newRow("huge float32 list") << hex("0effffffffff") + QByteArray(16, 0);
    QTest::newRow("huge list") << hex("0cffffffffff000000");
    QTest::newRow("huge map") << hex("0dffffffffff000000");
    // The count says three and two nulls follow.
    QTest::newRow("list one short") << hex("0c03" "0000");
    QTest::newRow("map missing a value") << hex("0d01" "070161");
    QTest::newRow("int32 list one byte short") << hex("0901" "0000" "010000");

    QTest::newRow("unknown tag 5") << hex("05");
    QTest::newRow("unknown tag 15") << hex("0f");
    QTest::newRow("unknown tag 255") << hex("ff");
    QTest::newRow("unknown tag inside list") << hex("0c02" "01" "10");

    // One more level around 64 makes 65, just past what roundTrip accepts.
    QTest::newRow("lists 65 deep") << StandardCodec::encode(QVariantList{nestedLists(64)});
    QTest::newRow("maps 65 deep") << StandardCodec::encode(QVariantMap{{"x", nestedMaps(64)}});
    // Each 0c serves in turn as a list tag and as a count of 12, so two bytes open one more level:
    // without a depth limit the reader would recurse some 50000 levels.
    QTest::newRow("very deep list") << QByteArray(100000, '\x0c');

    // The first byte is a complete null; decode must still refuse, as it accepts exactly one value
    // and nothing after it.
    QTest::newRow("trailing byte") << hex("00" "00");
    QTest::newRow("trailing after int") << hex("03" "01000000" "ff");

    QTest::newRow("size escape 254 cut") << hex("07fe01");
    QTest::newRow("size escape 255 cut") << hex("07ff0100");
    QTest::newRow("size escape alone") << hex("08ff");

    // In these rows the size agrees with the bytes present, so only the text can be at fault: ff
    // never occurs in UTF-8, c0 af is an overlong slash, and ed a0 80 encodes the surrogate
    // U+D800.
    QTest::newRow("utf8 lone byte") << hex("0701ff");
    QTest::newRow("utf8 bad continuation") << hex("0702c328");
    QTest::newRow("utf8 overlong") << hex("0702c0af");
    QTest::newRow("utf8 surrogate") << hex("0703eda080");
    QTest::newRow("utf8 cut sequence") << hex("0702e282");
    QTest::newRow("utf8 bad map key") << hex("0d01" "0701ff" "00");
}

void tst_Codec::malformed()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!StandardCodec::decode(bytes).has_value());

    // The building block refuses as well and leaves the position alone.
    qsizetype pos = 0;
    QVariant value;
    // read takes one value and does not mind what follows, so it can succeed on the trailing byte
    // rows; the position is checked only where it refuses.
    if (!bytes.isEmpty() && !StandardCodec::read(bytes, &pos, &value))
        QCOMPARE(pos, 0);
}

void tst_Codec::readAdvancesOverConcatenatedValues()
{
    // The string takes offsets 0 to 4, so the tag of 2.0 is at 5 and its payload at 8. Its padding
    // depends on what stands before it, so read has to be given the whole buffer and a position,
    // not a slice.
    QByteArray bytes;
    StandardCodec::write(bytes, QStringLiteral("abc"));
    StandardCodec::write(bytes, 2.0); // aligned against the whole buffer
    StandardCodec::write(bytes, QVariantMap{{"k", 1}});

    qsizetype pos = 0;
    QVariant a, b, c, d;
    QVERIFY(StandardCodec::read(bytes, &pos, &a));
    QVERIFY(StandardCodec::read(bytes, &pos, &b));
    QVERIFY(StandardCodec::read(bytes, &pos, &c));
    QCOMPARE(pos, bytes.size());
    QVERIFY(!StandardCodec::read(bytes, &pos, &d));
    QCOMPARE(a, QVariant(QStringLiteral("abc")));
    QCOMPARE(b, QVariant(2.0));
    QCOMPARE(c, QVariant(QVariantMap{{"k", 1}}));

    // Positions outside the buffer, on either side, must be refused and not read from.
    pos = -1;
    QVERIFY(!StandardCodec::read(bytes, &pos, &d));
    pos = bytes.size() + 1;
    QVERIFY(!StandardCodec::read(bytes, &pos, &d));
}

void tst_Codec::methodCall()
{
    const QVariant args = QVariantMap{{"id", 3}, {"ratio", 0.5}, {"tags", QStringList{"a"}}};
    const QByteArray bytes = StandardMethodCodec::encodeCall({QStringLiteral("attach"), args});
    // A call is two values back to back, the method name and then the arguments: string tag, size
    // 6, and the start of "attach".
    QCOMPARE(bytes.left(4), hex("0706") + "at");

    const std::optional<MethodCall> call = StandardMethodCodec::decodeCall(bytes);
    QVERIFY(call.has_value());
    QCOMPARE(call->method, QStringLiteral("attach"));
    // The tags went in as a QStringList and are expected as a QVariantList, as in roundTrip.
    COMPARE_IDENTICAL(call->arguments,
                      QVariant(QVariantMap{{"id", 3}, {"ratio", 0.5},
                                           {"tags", QVariantList{QStringLiteral("a")}}}));

    const std::optional<MethodCall> bare = StandardMethodCodec::decodeCall(hex("0701" "6d" "00"));
    QVERIFY(bare.has_value());
    QCOMPARE(bare->method, QStringLiteral("m"));
    QVERIFY(!bare->arguments.isValid());
}

void tst_Codec::malformedCall_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // A call without arguments has to carry an explicit null, as the bare call in methodCall does;
    // leaving it out is malformed.
    QTest::newRow("no arguments") << hex("07016d");
    QTest::newRow("method not text") << hex("03" "01000000" "00");
    QTest::newRow("null method") << hex("00" "00");
    QTest::newRow("trailing byte") << hex("07016d" "00" "00");
    QTest::newRow("cut arguments") << hex("07016d" "0c02" "00");
    QTest::newRow("bad utf8 in name") << hex("0701ff" "00");
}

void tst_Codec::malformedCall()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!StandardMethodCodec::decodeCall(bytes).has_value());
}

void tst_Codec::resultEnvelopes_data()
{
    // The kind travels as an int and is cast back in resultEnvelopes. Fields a kind does not use
    // hold the defaults expected after decoding, as each row is compared in full.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QVariant>("details");

    using K = MethodResult::Kind;
    QTest::newRow("success null") << int(K::Success) << QVariant() << QString() << QString() << QVariant();
    QTest::newRow("success float64") << int(K::Success) << QVariant(2.5) << QString() << QString() << QVariant();
    QTest::newRow("success map") << int(K::Success) << QVariant(QVariantMap{{"faces", QVariantList{1, 2}}})
                                 << QString() << QString() << QVariant();
    // This row and the next differ only in a null against an empty message, which must stay
    // distinct on the way through.
    QTest::newRow("error, null message") << int(K::Error) << QVariant() << QStringLiteral("busy")
                                         << QString() << QVariant();
    QTest::newRow("error, empty message") << int(K::Error) << QVariant() << QStringLiteral("busy")
                                          << QStringLiteral("") << QVariant();
    QTest::newRow("error with details")
        << int(K::Error) << QVariant() << QStringLiteral("camera") << QStringLiteral("N\u00e3o h\u00e1 c\u00e2mera")
        << QVariant(QVariantMap{{"retry", true}, {"after", v64(1500)}});
    QTest::newRow("not implemented") << int(K::NotImplemented) << QVariant() << QString() << QString() << QVariant();
}

void tst_Codec::resultEnvelopes()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QVariant, details);

    MethodResult sent;
    switch (MethodResult::Kind(kind)) {
    case MethodResult::Kind::Success: sent = MethodResult::success(value); break;
    case MethodResult::Kind::Error: sent = MethodResult::error(code, message, details); break;
    case MethodResult::Kind::NotImplemented: sent = MethodResult::notImplemented(); break;
    }

    const QByteArray bytes = StandardMethodCodec::encodeResult(sent);
    // "Not implemented" has no envelope: it is the empty reply, and the other two kinds must never
    // encode to nothing.
    QCOMPARE(bytes.isEmpty(), sent.isNotImplemented());
    const MethodResult got = StandardMethodCodec::decodeResult(bytes);
    QCOMPARE(int(got.kind), kind);
    COMPARE_IDENTICAL(got.value, value);
    QCOMPARE(got.code, code);
    QCOMPARE(got.message, message);
    // QString's == takes null and empty as equal, so the comparison above cannot tell them apart.
    QCOMPARE(got.message.isNull(), message.isNull());
    COMPARE_IDENTICAL(got.details, details);
}

void tst_Codec::resultWireForm()
{
    // A leading 00 marks success and one value follows; 01 marks an error, followed by code,
    // message and details.
    QCOMPARE(StandardMethodCodec::encodeResult(MethodResult::success(42)).toHex(),
             hex("00" "032a000000").toHex());
    // Alignment counts from the start of the envelope.
    QCOMPARE(StandardMethodCodec::encodeResult(MethodResult::success(1.0)).toHex(),
             hex("00" "06" "000000000000" "000000000000f03f").toHex());
    // A message or details not given are still written, as nulls, so an error has three values
    // after its first byte.
    QCOMPARE(StandardMethodCodec::encodeResult(MethodResult::error("e")).toHex(),
             hex("01" "070165" "00" "00").toHex());
    QCOMPARE(StandardMethodCodec::encodeResult(MethodResult::error("e", "m", 1)).toHex(),
             hex("01" "070165" "07016d" "0301000000").toHex());
}

// Empty bytes are not among the rows, because they are a valid reply meaning "not implemented".
void tst_Codec::malformedReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown envelope") << hex("02" "00");
    QTest::newRow("success without value") << hex("00");
    QTest::newRow("success trailing byte") << hex("00" "00" "00");
    QTest::newRow("success cut value") << hex("00" "0701");
    QTest::newRow("error without code") << hex("01");
    QTest::newRow("error code not text") << hex("01" "0301000000" "00" "00");
    // The message may be null or text; here it is the value true.
    QTest::newRow("error message not text") << hex("01" "070165" "01" "00");
    QTest::newRow("error without details") << hex("01" "070165" "00");
    QTest::newRow("error trailing byte") << hex("01" "070165" "00" "00" "00");
    QTest::newRow("error bad utf8 code") << hex("01" "0701ff" "00" "00");
}

// decodeResult has no separate way to fail: unreadable bytes come back as an error result with a
// code of its own, so a caller meets them where it handles errors.
void tst_Codec::malformedReply()
{
    QFETCH(QByteArray, bytes);
    const MethodResult got = StandardMethodCodec::decodeResult(bytes);
    QVERIFY(got.isError());
    QCOMPARE(got.code, QStringLiteral("malformed-reply"));
}

TAMVO_TEST_CORE_MAIN(tst_Codec)
#include "tst_codec.moc"

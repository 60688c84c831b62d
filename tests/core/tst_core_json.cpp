// Reading values of replies and events: numbers with their default, whole
// numbers held to their range, ids as text and lists of maps.
#include "support/TestEnv.h"

#include "core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

using namespace tamvo::app;

namespace {
// A value as the JSON reader gives it from a reply's text.
QJsonValue replied(const char *json)
{
    // The parser takes only a list or a map at the top level, so the text is wrapped in brackets
    // and taken out again with at(0). Reading from text matters for long integers: the reader
    // keeps them exact, while a C++ double literal would already be rounded.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}
} // namespace

// Qt Test runs each slot once per row of the table that its _data slot fills. In the tables of
// whole numbers and amounts -7 marks "no value", so no row may use -7 as a real result.
class TestCoreJson : public QObject {
    Q_OBJECT

private slots:
    void wholeNumbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<int>("wholeInt");
        // Must equal the -7 that wholeNumbers() passes as the default.
        constexpr qint64 kAbsent = -7;
        constexpr qint64 max64 = std::numeric_limits<qint64>::max();
        constexpr qint64 min64 = std::numeric_limits<qint64>::min();
        constexpr int maxInt = std::numeric_limits<int>::max();
        constexpr int minInt = std::numeric_limits<int>::min();
        QTest::newRow("whole") << QJsonValue(42) << qint64(42) << 42;
        QTest::newRow("fraction cut toward zero") << QJsonValue(-3.9) << qint64(-3) << -3;
        // 5000000000 fits 64 bits but not an int, so whole() returns it as it is and wholeInt()
        // stops at 2147483647.
        QTest::newRow("beyond int") << QJsonValue(5e9) << qint64(5000000000) << maxInt;
        QTest::newRow("below int") << QJsonValue(-5e9) << qint64(-5000000000) << minInt;
        QTest::newRow("huge") << QJsonValue(1e300) << max64 << maxInt;
        QTest::newRow("huge negative") << QJsonValue(-1e300) << min64 << minInt;
        // The largest qint64 is 2^63 - 1, which a double cannot hold, so 2^63 is the first double
        // past the range and must be caught before a cast. -2^63 below is exactly the smallest
        // qint64 and needs no cutting.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << max64 << maxInt;
        QTest::newRow("-2^63") << QJsonValue(-9223372036854775808.0) << min64 << minInt;
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity()) << max64 << maxInt;
        // NaN compares with nothing and so cannot be held to a range; unlike infinity it counts as
        // absent.
        QTest::newRow("not a number") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << kAbsent << int(kAbsent);
        QTest::newRow("text") << QJsonValue("12") << kAbsent << int(kAbsent);
        QTest::newRow("null") << QJsonValue() << kAbsent << int(kAbsent);
        QTest::newRow("missing") << QJsonObject().value("x") << kAbsent << int(kAbsent);
        QTest::newRow("bool") << QJsonValue(true) << kAbsent << int(kAbsent);
    }
    void wholeNumbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, whole);
        QFETCH(int, wholeInt);
        QCOMPARE(Json::whole(value, -7), whole);
        QCOMPARE(Json::wholeInt(value, -7), wholeInt);
        // Without a default the result is optional. Infinity still has a value here, because it is
        // held to the range, and only NaN among the numbers has none.
        QCOMPARE(Json::whole(value).has_value(), value.isDouble() && !std::isnan(value.toDouble()));
        QCOMPARE(Json::wholeInt(value).value_or(-7), wholeInt);
    }

    void numbersTakeTheCallersDefault()
    {
        QCOMPARE(Json::number(QJsonValue(2.5), 1.0), 2.5);
        // Zero is a value and must not fall back to the default.
        QCOMPARE(Json::number(QJsonValue(0), 1.0), 0.0);
        // Text is not parsed here, even when it reads as a number; amount() does parse it.
        QCOMPARE(Json::number(QJsonValue("2.5"), 1.0), 1.0);
        QCOMPARE(Json::number(QJsonValue(), -1.0), -1.0);
    }

    void ids_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << QJsonValue(3) << "3";
        QTest::newRow("large number") << QJsonValue(1234567890123.0) << "1234567890123";
        // A six-digit format would give 1.23457e+13, and ids that differ only in later digits
        // would then read the same.
        QTest::newRow("larger number") << QJsonValue(12345678901234.0) << "12345678901234";
        // The literal is 2^53 + 1, which a double cannot hold; it is rounded to ...992 before id()
        // sees it.
        QTest::newRow("largest exact") << QJsonValue(9007199254740993.0) << "9007199254740992";
        QTest::newRow("fraction") << QJsonValue(2.5) << "2.5";
        // As the reader gives them: integer text that fits 64 bits stays exact.
        QTest::newRow("19 digits") << replied("1234567890123456789") << "1234567890123456789";
        // Doubles of this size lie 256 apart, so through a double this id and the one above would
        // become the same text.
        QTest::newRow("its neighbour") << replied("1234567890123456788") << "1234567890123456788";
        QTest::newRow("negative 19 digits") << replied("-9223372036854775808") << "-9223372036854775808";
        QTest::newRow("17 digits") << replied("12345678901234567") << "12345678901234567";
        // This is 2^64, too large for a 64-bit integer, so it is held as a double and the text
        // shows its rounded form.
        QTest::newRow("past 64 bits") << replied("18446744073709551616") << "1.8446744073709552e+19";
        QTest::newRow("fraction in a reply") << replied("2.25") << "2.25";
        QTest::newRow("text") << QJsonValue("a7f") << "a7f";
        // Text passes through unchanged; going through a number would turn "007" into "7".
        QTest::newRow("numeric text") << QJsonValue("007") << "007";
        QTest::newRow("null") << QJsonValue() << "";
        QTest::newRow("bool") << QJsonValue(true) << "";
        QTest::newRow("map") << QJsonValue(QJsonObject{{"id", 3}}) << "";
    }
    void ids()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(Json::id(value), text);
    }

    void mapsOfAList()
    {
        // The number, the text and the null are skipped, and the two maps keep their order.
        const QJsonArray list{QJsonObject{{"id", 1}}, 2, "x", QJsonValue(), QJsonObject{{"id", 3}}};
        const QList<QJsonObject> found = Json::maps(list);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).value("id").toInt(), 1);
        QCOMPARE(found.at(1).value("id").toInt(), 3);
        QVERIFY(Json::maps(QJsonObject{{"id", 1}}).isEmpty());
        QVERIFY(Json::maps(QJsonValue()).isEmpty());
    }

    void onlyMaps_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("maps") << QJsonValue(QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{}}) << 2;
        // One entry that is not a map fails the whole list, where maps() would skip it. A count of
        // -1 stands for that failure, while absent and null count as an empty list.
        QTest::newRow("a map among numbers") << QJsonValue(QJsonArray{QJsonObject{{"id", 1}}, 2}) << -1;
        QTest::newRow("a map, not a list") << QJsonValue(QJsonObject{{"id", 1}}) << -1;
        QTest::newRow("text") << QJsonValue("rows") << -1;
    }
    void onlyMaps()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        const auto found = Json::onlyMaps(value);
        QCOMPARE(found.has_value(), count >= 0);
        if (found)
            QCOMPARE(int(found->size()), count);
    }

    // Amounts of money may come as text; past 9e15 a double no longer holds
    // every whole number, so such an amount is refused, not rounded.
    void amounts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("amount");
        constexpr qint64 kNone = -7;
        QTest::newRow("number") << QJsonValue(1500) << qint64(1500);
        QTest::newRow("fraction cut toward zero") << QJsonValue(-12.9) << qint64(-12);
        QTest::newRow("numeric text") << QJsonValue(" 2500 ") << qint64(2500);
        QTest::newRow("text with a fraction") << QJsonValue("7.5") << qint64(7);
        // 9e15 is itself still taken and lies below 2^53 (9007199254740992), so it is exact.
        QTest::newRow("largest taken") << QJsonValue(9e15) << qint64(9000000000000000);
        QTest::newRow("past 9e15") << QJsonValue(9.5e15) << kNone;
        // The limit holds for the size of either sign, and for text as for numbers. whole() would
        // cut a huge value to its range; an amount gives none.
        QTest::newRow("past 9e15 as text") << QJsonValue("-1e16") << kNone;
        QTest::newRow("huge") << QJsonValue(1e300) << kNone;
        QTest::newRow("words") << QJsonValue("mil") << kNone;
        // Empty text is no amount, not an amount of zero.
        QTest::newRow("empty text") << QJsonValue("") << kNone;
        QTest::newRow("null") << QJsonValue() << kNone;
        QTest::newRow("bool") << QJsonValue(true) << kNone;
    }
    void amounts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, amount);
        QCOMPARE(Json::amount(value, -7), amount);
        QCOMPARE(Json::amount(value).has_value(), amount != -7);
    }
};

// The class is declared in this .cpp, so the moc output has to be included after it for Q_OBJECT
// to link.
TAMVO_TEST_CORE_MAIN(TestCoreJson)
#include "tst_core_json.moc"

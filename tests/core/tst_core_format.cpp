// Numbers, money, dates, percentages and safe text in the three languages.
#include "support/TestEnv.h"

#include "core/Format.h"
#include "core/I18n.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>

using namespace tamvo::app;

namespace {
// A no-break space looks like a plain one in a failure message, so the expected strings name it.
// QCOMPARE is exact, and an ordinary space in its place would fail the row.
const QChar nbsp(0x00A0);
// The zero-width space that safeText is expected to put in front of marks stacked on a symbol or a
// space.
const QChar zwsp(0x200B);
}

// Most tests here are pairs: the slot ending in _data fills a table, and Qt Test runs the slot of
// the same name once for each row. The language belongs to the shared I18n instance and outlives a
// row, so a test whose result depends on it calls useLanguage before formatting. The safeText and
// plain tests set none and run in whatever language was left behind.
class TestCoreFormat : public QObject {
    Q_OBJECT

    void useLanguage(const QString &code) { I18n::instance()->set(code); }

private slots:
    // Qt Test runs this once, before the other slots, so the zone is fixed before a date is read.
    // The expected dates below hold only at Tokyo's offset, UTC+9.
    void initTestCase()
    {
        // East of UTC, so a late UTC evening is the next local day.
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library read TZ again. Without it, a zone loaded earlier in the process
        // could stay in use.
        tzset();
    }

    // Coins are grouped in full with up to three decimals, while compact keeps three significant
    // digits and a unit: 12345 gives "12.345" and "12,3 mil" in Spanish.
    void numbers_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("coins");
        QTest::addColumn<QString>("compact");
        QTest::newRow("pt 1234") << "pt" << QJsonValue(1234) << "1.234" << QString("1,23") + nbsp + "mil";
        QTest::newRow("en 1234") << "en" << QJsonValue(1234) << "1,234" << "1.23K";
        QTest::newRow("es 1234") << "es" << QJsonValue(1234) << "1.234" << QString("1,23") + nbsp + "mil";
        // Null counts as zero, and so does text that holds no number, in the last row.
        QTest::newRow("pt null") << "pt" << QJsonValue() << "0" << "0";
        // 1234.5678 is rounded to three decimals, 1.234,568, and the compact form rounds the same
        // value to 1,23.
        QTest::newRow("pt decimals") << "pt" << QJsonValue(1234.5678) << "1.234,568" << QString("1,23") + nbsp + "mil";
        QTest::newRow("en small") << "en" << QJsonValue(999) << "999" << "999";
        QTest::newRow("pt millions") << "pt" << QJsonValue(2345678) << "2.345.678" << QString("2,35") + nbsp + "mi";
        QTest::newRow("en millions") << "en" << QJsonValue(2345678) << "2,345,678" << "2.35M";
        // Zeros after the decimal mark are dropped: "1K", not "1.00K".
        QTest::newRow("en thousand round") << "en" << QJsonValue(1000) << "1,000" << "1K";
        QTest::newRow("es 12345") << "es" << QJsonValue(12345) << "12.345" << QString("12,3") + nbsp + "mil";
        QTest::newRow("pt numeric text") << "pt" << QJsonValue("1500") << "1.500" << QString("1,5") + nbsp + "mil";
        QTest::newRow("pt other text") << "pt" << QJsonValue("muitas") << "0" << "0";
    }
    void numbers()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, value);
        QFETCH(QString, coins);
        QFETCH(QString, compact);
        useLanguage(lang);
        QCOMPARE(Format::coins(value), coins);
        QCOMPARE(Format::compact(value), compact);
    }

    // The amount is in centavos, so 123456 reads as 1.234,56. Each language has its own place for
    // the R$: before a no-break space in Portuguese, right against the number in English, after
    // the number in Spanish.
    void money_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("centavos");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt") << "pt" << QJsonValue(123456) << QString("R$") + nbsp + "1.234,56";
        QTest::newRow("en") << "en" << QJsonValue(123456) << "R$1,234.56";
        QTest::newRow("es") << "es" << QJsonValue(123456) << QString("1.234,56") + nbsp + "R$";
        QTest::newRow("pt null") << "pt" << QJsonValue() << QString("R$") + nbsp + "0,00";
        QTest::newRow("pt five centavos") << "pt" << QJsonValue(5) << QString("R$") + nbsp + "0,05";
        // The minus goes before the currency sign, not between it and the digits.
        QTest::newRow("en negative") << "en" << QJsonValue(-250) << "-R$2.50";
        // Numeric text is read as centavos too: "1500" is 15,00 and not 1.500,00.
        QTest::newRow("pt numeric text, as charged") << "pt" << QJsonValue("1500") << QString("R$") + nbsp + "15,00";
        QTest::newRow("pt text no number") << "pt" << QJsonValue("abc") << QString("R$") + nbsp + "0,00";
    }
    void money()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, centavos);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(Format::money(centavos), expected);
    }

    // Expected values are in the local time set by initTestCase. 22:30 UTC on 9 March is 07:30 on
    // the 10th in Tokyo, so a formatter that stayed in UTC would show the wrong day.
    void dates_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("pt utc evening") << "pt" << QJsonValue("2024-03-09T22:30:00Z") << "10/03/2024"
                                        << "10/03/2024 07:30";
        // Milliseconds in the input are accepted and left out of the result.
        QTest::newRow("en utc evening") << "en" << QJsonValue("2024-03-09T22:30:00.123Z") << "03/10/2024"
                                        << "03/10/2024 7:30 AM";
        // The offset in the text counts: 22:30 at -03:00 is 01:30 UTC on the 10th, which is 10:30
        // in Tokyo.
        QTest::newRow("es offset") << "es" << QJsonValue("2024-03-09T22:30:00-03:00") << "10/03/2024"
                                   << "10/03/2024 10:30";
        QTest::newRow("en afternoon") << "en" << QJsonValue("2024-12-01T06:05:00Z") << "12/01/2024"
                                      << "12/01/2024 3:05 PM";
        // A date without a time means local midnight. Read as UTC midnight, it would show 09:00
        // here.
        QTest::newRow("date only") << "pt" << QJsonValue("2024-02-29") << "29/02/2024" << "29/02/2024 00:00";
        QTest::newRow("not a date") << "pt" << QJsonValue("ontem") << "" << "";
        // 30 February is refused, not carried over into March.
        QTest::newRow("impossible date") << "pt" << QJsonValue("2024-02-30") << "" << "";
        QTest::newRow("null") << "pt" << QJsonValue() << "" << "";
        // A bare number is not taken for a timestamp.
        QTest::newRow("number") << "pt" << QJsonValue(5) << "" << "";
    }
    void dates()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, value);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        useLanguage(lang);
        QCOMPARE(Format::date(value), date);
        QCOMPARE(Format::dateTime(value), dateTime);
        // Ties parseDate to date: a value has a parsed date exactly when its formatted text is not
        // empty.
        QCOMPARE(Format::parseDate(value).has_value(), !date.isEmpty());
    }

    // The value is already a percentage, not a share of one: 0.25 shows as 0,25% and not as 25%.
    void percent_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt 12.5") << "pt" << QJsonValue(12.5) << "12,5%";
        QTest::newRow("en 12.5") << "en" << QJsonValue(12.5) << "12.5%";
        QTest::newRow("pt 10.0") << "pt" << QJsonValue(10.0) << "10%";
        QTest::newRow("es 10") << "es" << QJsonValue(10) << "10%";
        QTest::newRow("pt 0.25") << "pt" << QJsonValue(0.25) << "0,25%";
        QTest::newRow("null") << "pt" << QJsonValue() << "0%";
        QTest::newRow("no rounding") << "en" << QJsonValue(33.333333) << "33.333333%";
    }
    void percent()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        useLanguage(lang);
        QCOMPARE(Format::percent(value), expected);
    }

    // Reads typed money into centavos with the marks of the current language. A mark that doesn't
    // fit its role refuses the whole text, since guessing could change the amount a hundredfold.
    void centavosOf_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("pt typed money") << "pt" << "R$ 1.234,56" << qint64(123456);
        QTest::newRow("en typed money") << "en" << "1,234.56" << qint64(123456);
        QTest::newRow("pt whole") << "pt" << "10" << qint64(1000);
        QTest::newRow("en whole") << "en" << "10" << qint64(1000);
        QTest::newRow("es whole") << "es" << "10" << qint64(1000);
        // The comma groups thousands in English, so three digits after it make 1500 whole units,
        // or 150000 centavos. The next row has one digit after it and is refused, not read as 1.5.
        QTest::newRow("en comma groups three") << "en" << "1,500" << qint64(150000);
        QTest::newRow("en comma not grouping") << "en" << "1,5" << qint64(-1);
        QTest::newRow("pt point not grouping") << "pt" << "1.5" << qint64(-1);
        QTest::newRow("es point not grouping") << "es" << "12.50" << qint64(-1);
        QTest::newRow("pt group of four") << "pt" << "1.2345" << qint64(-1);
        QTest::newRow("pt leading group mark") << "pt" << ".500" << qint64(-1);
        QTest::newRow("pt group mark after decimal") << "pt" << "1,234.5" << qint64(-1);
        QTest::newRow("pt two decimal marks") << "pt" << "1,2,3" << qint64(-1);
        QTest::newRow("pt fraction only") << "pt" << ",5" << qint64(50);
        QTest::newRow("pt trailing decimal mark") << "pt" << "50," << qint64(5000);
        QTest::newRow("pt big grouped") << "pt" << "1.234.567,89" << qint64(123456789);
        // 12345678901234567 is above 2^53, where a double can no longer hold every whole number,
        // so the row fails if the amount passes through one.
        QTest::newRow("pt beyond a double") << "pt" << "123456789012345,67" << qint64(12345678901234567);
        // Sixteen whole digits are refused, while the row above takes fifteen.
        QTest::newRow("too many digits") << "pt" << "1234567890123456" << qint64(-1);
        QTest::newRow("lone mark") << "pt" << "," << qint64(-1);
        QTest::newRow("empty") << "pt" << "" << qint64(-1);
        QTest::newRow("letters") << "pt" << "abc" << qint64(-1);
        QTest::newRow("en two points") << "en" << "1.2.3" << qint64(-1);
        QTest::newRow("pt points group three") << "pt" << "1.200.300" << qint64(120030000);
        // 0.125 is 12.5 centavos and becomes 13; rounding halves to even would give 12.
        QTest::newRow("half rounds away") << "en" << "0.125" << qint64(13);
        QTest::newRow("R$ and a no-break space") << "pt" << "R$\u00a01.234,56" << qint64(123456);
        QTest::newRow("spaces around and between") << "pt" << " 1 234,56 " << qint64(123456);
        QTest::newRow("minus refused") << "pt" << "-5,00" << qint64(-1);
        QTest::newRow("minus after R$ refused") << "pt" << "R$ -50" << qint64(-1);
        QTest::newRow("plus refused") << "en" << "+5" << qint64(-1);
        QTest::newRow("exponent refused") << "en" << "1e9" << qint64(-1);
        QTest::newRow("hexadecimal refused") << "en" << "0x10" << qint64(-1);
        QTest::newRow("R$ after the number refused") << "pt" << "5 R$" << qint64(-1);
        QTest::newRow("other currency refused") << "en" << "$5" << qint64(-1);
    }
    void centavosOf()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        useLanguage(lang);
        const auto got = Format::centavosOf(text);
        // Checked before the value, because -1 in the table only stands for no result and is not
        // an amount to compare.
        QCOMPARE(got.has_value(), expected >= 0);
        if (got)
            QCOMPARE(*got, expected);
    }

    void safeText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Ten combining acute accents in a row, far more than a letter carries in ordinary
        // writing.
        const QString marks = QString(10, QChar(0x0301));
        // The composed and the decomposed letter both come back as they were, so the text is not
        // normalized.
        QTest::newRow("accented letter") << QString("é") + "e\u0301" << QString("é") + "e\u0301";
        QTest::newRow("skin tone emoji") << QString::fromUtf8("👍🏽") << QString::fromUtf8("👍🏽");
        QTest::newRow("keycap") << QString::fromUtf8("1️⃣ #️⃣") << QString::fromUtf8("1️⃣ #️⃣");
        QTest::newRow("heart with selector") << QString::fromUtf8("❤️") << QString::fromUtf8("❤️");
        // Marks piled on a symbol get a zero-width space to sit on, in place of the symbol. None
        // of the marks is removed.
        QTest::newRow("stacked on a symbol") << "!" + marks << "!" + QString(zwsp) + marks;
        QTest::newRow("stacked on a space") << " " + marks + "x" << " " + QString(zwsp) + marks + "x";
        QTest::newRow("digit keeps its marks") << "7" + marks << "7" + marks;
        QTest::newRow("plain") << "Olá, mundo!" << "Olá, mundo!";
        // Direction controls are removed and the visible characters keep their order. Left in, the
        // override U+202E would show the text after it reversed.
        QTest::newRow("bidi controls dropped") << QString::fromUtf8("Ana \u202E00,000.01 R$\u2066x\u2069\u200F")
                                               << "Ana 00,000.01 R$x";
    }
    void safeText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(Format::safeText(input), expected);
    }

    // The plain text of a value: whole numbers without ".0" (every digit of
    // one kept as an integer), the others in their shortest form that reads
    // back the same.
    void plainValues_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QJsonValue(2.0) << "2";
        QTest::newRow("negative") << QJsonValue(-7) << "-7";
        QTest::newRow("large whole") << QJsonValue(12345678901234.0) << "12345678901234";
        // 1e15 is below 2^53 and prints in full; 1.5e18 in the next row is above it and takes the
        // exponent form.
        QTest::newRow("whole, kept as an integer") << QJsonValue(1e15) << "1000000000000000";
        QTest::newRow("past whole digits, a double") << QJsonValue(1.5e18) << "1.5e+18";
        // Parsed from JSON, because a double can't hold this id: it would come out ending in 768
        // instead of 789.
        QTest::newRow("19-digit integer of a reply")
            << QJsonDocument::fromJson(R"({"id":1234567890123456789})").object().value("id") << "1234567890123456789";
        QTest::newRow("fraction") << QJsonValue(2.5) << "2.5";
        QTest::newRow("shortest fraction") << QJsonValue(0.1) << "0.1";
        // Text passes through untouched, so "7.0" keeps the ".0" that a number would lose.
        QTest::newRow("text") << QJsonValue("7.0") << "7.0";
        QTest::newRow("bool") << QJsonValue(false) << "false";
        QTest::newRow("null") << QJsonValue() << "";
    }
    void plainValues()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(Format::plain(value), text);
    }

    void safeTextOfOtherValues()
    {
        QCOMPARE(Format::safeText(QJsonValue()), QString());
        QCOMPARE(Format::safeText(QJsonValue(42)), QString("42"));
        const QString plain = QString::fromUtf8("sem marcas");
        // Compares addresses, not characters: text with nothing to change must come back sharing
        // the same buffer, without a copy.
        QCOMPARE(Format::safeText(plain).constData(), plain.constData());
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreFormat)
#include "tst_core_format.moc"

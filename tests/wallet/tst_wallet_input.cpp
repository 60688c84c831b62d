// The payment input helpers: the digit mask, the CPF check and the dates.
#include "support/TestEnv.h"

#include "wallet/PayInput.h"

#include <QLineEdit>
#include <QtTest>

using namespace tamvo::app;

// Checks the payment form's input rules as plain functions, without a page or a service: digit
// masking, stripping to digits, conversion between Brazilian and ISO dates, the CPF check digits
// and the two-word name rule. Qt Test pairs a slot ending in _data with the slot of the same name
// and runs that slot once per row, fetching the columns by name. In the tables an empty expected
// string means that no result is wanted. One test types into a real line edit, since caret
// handling cannot be seen through the static formatter.
class TestWalletInput : public QObject {
    Q_OBJECT

private slots:
    void mask_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("expiry one") << "##/##" << "1" << "1";
        QTest::newRow("expiry two, no slash yet") << "##/##" << "12" << "12";
        QTest::newRow("expiry slash with third") << "##/##" << "123" << "12/3";
        QTest::newRow("expiry full") << "##/##" << "1234" << "12/34";
        QTest::newRow("expiry fifth dropped") << "##/##" << "12/345" << "12/34";
        QTest::newRow("expiry pasted letters") << "##/##" << "1a2b34" << "12/34";
        // A separator is written only when a digit follows it. Were "12/" kept as it is,
        // backspacing over the slash would bring it straight back and the user could not delete
        // past it.
        QTest::newRow("expiry deleting after slash") << "##/##" << "12/" << "12";
        QTest::newRow("card 16") << PayInput::cardPattern << "1234567890123456" << "1234 5678 9012 3456";
        QTest::newRow("card 19") << PayInput::cardPattern << "1234567890123456789" << "1234 5678 9012 3456 789";
        QTest::newRow("card 20th dropped") << PayInput::cardPattern << "12345678901234567890" << "1234 5678 9012 3456 789";
        QTest::newRow("cpf seven") << PayInput::cpfPattern << "1234567" << "123.456.7";
        QTest::newRow("cep") << PayInput::cepPattern << "12345678" << "12345-678";
        QTest::newRow("empty") << PayInput::datePattern << "" << "";
    }
    void mask()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(DigitsMask::format(pattern, typed), shown);
    }

    void maskOnAField()
    {
        QLineEdit field;
        new DigitsMask(QStringLiteral("##/##"), &field);
        // Five keys against four places: the fifth digit is dropped, so the text is "12/34" and
        // the caret stands at 5, after the last character.
        for (const char *key : {"1", "2", "3", "4", "5"})
            QTest::keyClicks(&field, key);
        QCOMPARE(field.text(), QString("12/34"));
        QCOMPARE(field.cursorPosition(), 5);
        // An edit in the middle still sends the caret to the end.
        field.setCursorPosition(1);
        // With the caret at 1, backspace removes the "1" and leaves "2/34". The digits 234 are
        // then laid out again as "23/4", which moves the slash and puts the caret at 4.
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), QString("23/4"));
        QCOMPARE(field.cursorPosition(), 4);
        // Programmatic text is left alone (textEdited only).
        field.setText("abc");
        QCOMPARE(field.text(), QString("abc"));
    }

    void digitsAndBrDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("br");
        QTest::newRow("cep") << "12.345-678" << "12345678" << "";
        QTest::newRow("phone") << "(11) 98-76" << "119876" << "";
        QTest::newRow("empty") << "" << "" << "";
        // The digits of the time are kept too, giving 14 of them, while brDate reads just the date
        // part and turns it round.
        QTest::newRow("iso date-time") << "1990-12-31T00:00:00Z" << "19901231000000" << "31/12/1990";
        // brDate takes ISO input only; a date already in Brazilian form gives an empty string and
        // is not passed through.
        QTest::newRow("br date") << "31/12/1990" << "31121990" << "";
        QTest::newRow("arabic digits are not ascii") << QString::fromUtf8("١٢٣") << "" << "";
    }
    void digitsAndBrDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, digits);
        QFETCH(QString, br);
        QCOMPARE(PayInput::digits(input), digits);
        QCOMPARE(PayInput::brDate(input), br);
    }

    void isoDate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("iso"); // empty: none
        QTest::newRow("plain") << "31/12/1990" << "1990-12-31";
        QTest::newRow("leap day") << "29/02/2000" << "2000-02-29";
        QTest::newRow("no leap day") << "29/02/2001" << "";
        // 31 February must be refused, not carried over into 2 March.
        QTest::newRow("rolls over") << "31/02/2000" << "";
        QTest::newRow("month 13") << "01/13/2000" << "";
        QTest::newRow("day 00") << "00/01/2000" << "";
        QTest::newRow("1899") << "01/01/1899" << "";
        QTest::newRow("1900") << "01/01/1900" << "1900-01-01";
        QTest::newRow("short form") << "1/1/1990" << "";
        QTest::newRow("trailing space") << "31/12/1990 " << "";
        // The upper bound is the current day, inclusive, so these two rows are built from the
        // clock when the table is made.
        QTest::newRow("today") << QDate::currentDate().toString("dd/MM/yyyy")
                               << QDate::currentDate().toString("yyyy-MM-dd");
        QTest::newRow("tomorrow") << QDate::currentDate().addDays(1).toString("dd/MM/yyyy") << "";
    }
    void isoDate()
    {
        QFETCH(QString, input);
        QFETCH(QString, iso);
        const auto got = PayInput::isoDate(input);
        // No value and an empty string compare equal here, which lets the iso column use "" for a
        // refused date.
        QCOMPARE(got.value_or(QString()), iso);
    }

    void cpf_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        // The first nine digits weighted 10 down to 2 sum to 295; 295 mod 11 is 9, and 11 - 9
        // gives the first check digit 2. The first ten weighted 11 down to 2 sum to 347; 347 mod
        // 11 is 6, which gives 5.
        QTest::newRow("valid bare") << "52998224725" << true;
        QTest::newRow("valid with separators") << "529.982.247-25" << true;
        QTest::newRow("valid, second digit 0 from 10") << "111.444.777-35" << true;
        QTest::newRow("wrong first check") << "52998224735" << false;
        QTest::newRow("wrong second check") << "52998224726" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ten digits") << "5299822472" << false;
        QTest::newRow("twelve digits") << "529982247250" << false;
        // Repeated digits satisfy the arithmetic (54 * 10 mod 11 is 1, and so is 65 * 10 mod 11),
        // so they need a rule of their own.
        QTest::newRow("all equal") << "111.111.111-11" << false;
        QTest::newRow("all zeros") << "00000000000" << false;
    }
    void cpf()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QCOMPARE(PayInput::validCpf(input), valid);
    }

    // Known good numbers pass bare and masked; a change to either check
    // digit fails them.
    void cpfCheckDigits_data()
    {
        QTest::addColumn<QString>("digits");
        // 39053344705 covers the special remainder: its first sum is 221, 221 mod 11 is 1, and the
        // resulting 10 is written as 0. 00000000191 shows that leading zeros count as digits.
        for (const char *cpf : {"52998224725", "11144477735", "39053344705", "12345678909", "00000000191", "98765432100", "24681357928"})
            QTest::newRow(cpf) << QString(cpf);
    }
    void cpfCheckDigits()
    {
        QFETCH(QString, digits);
        QVERIFY(PayInput::validCpf(digits));
        QVERIFY(PayInput::validCpf(DigitsMask::format(PayInput::cpfPattern, digits)));
        for (int at : {9, 10})
            for (int step = 1; step < 10; ++step) {
                QString wrong = digits;
                // Steps 1 to 9 modulo 10 reach the nine other digits and never the original: a 5
                // with step 7 becomes 12 mod 10, which is 2.
                wrong[at] = QChar('0' + (digits.at(at).unicode() - '0' + step) % 10);
                QVERIFY2(!PayInput::validCpf(wrong), qPrintable(wrong));
            }
    }

    void twoWords()
    {
        QVERIFY(!PayInput::twoWords("ANA"));
        // Trailing spaces do not make a second word, and in the last case extra spaces around and
        // between the words do no harm.
        QVERIFY(!PayInput::twoWords("ANA   "));
        QVERIFY(!PayInput::twoWords(""));
        QVERIFY(PayInput::twoWords("  ANA    SOUZA "));
    }
};

TAMVO_TEST_MAIN(TestWalletInput)
#include "tst_wallet_input.moc"

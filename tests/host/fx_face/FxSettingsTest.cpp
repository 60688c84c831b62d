/*
 * Feeds hand-built maps to parseSettings and parseSticker and compares the decoded fields with
 * expected values. Each test gives a key an odd value, such as one out of range, of the wrong type
 * or in a list of the wrong length, and states what has to come out instead. The last test goes
 * one step further and asks the decoded look what it needs, through hasMakeup and needsFace. No
 * state is shared between the tests, so they can run in any order.
 */
#include "support/TestEnv.h"

#include "FxSettings.h"

#include <limits>

// Decoding the camera look from the "set" map.
class FxSettingsTest : public QObject {
    Q_OBJECT

    static QVariantMap map(std::initializer_list<std::pair<const char *, QVariant>> items)
    {
        // insert replaces, so a key listed twice keeps its last value.
        QVariantMap m;
        for (const auto &[k, v] : items)
            m.insert(QString::fromLatin1(k), v);
        return m;
    }

private slots:
    void numbersAndRanges()
    {
        // One case per key: 1.5 is cut to 1, -0.2 rises to 0, and -3 stops at -1 because "eyes"
        // may be negative. The text "0.5" reads as 0 although QVariant could convert it, while
        // true counts as 1.
        FxSettings s = parseSettings(map({{"smooth", 1.5}, {"whiten", -0.2}, {"sharpen", QStringLiteral("0.5")},
                                          {"slim", true}, {"eyes", -3}, {"nose", 0.25f}}));
        QCOMPARE(s.smooth, 1.f);
        QCOMPARE(s.whiten, 0.f);
        QCOMPARE(s.sharpen, 0.f);
        QCOMPARE(s.slim, 1.f);
        QCOMPARE(s.eyes, -1.f);
        QCOMPARE(s.nose, 0.25f);
        QCOMPARE(parseSettings(map({})).eyes, 0.f);
    }

    // A value that is no finite number takes its key's default, not 0.
    void notFiniteTakesTheKeysDefault_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }
    void notFiniteTakesTheKeysDefault()
    {
        QFETCH(double, value);
        const FxSettings neutral = parseSettings(map({}));
        const FxSettings s = parseSettings(map({{"smooth", value}, {"eyes", value}, {"bgImgA", value},
                                                {"budget", value}, {"lip", QVariantList{value, 1, 0, 1}}}));
        QCOMPARE(s.smooth, 0.f);
        QCOMPARE(s.eyes, neutral.eyes);
        QCOMPARE(s.bgImgA, neutral.bgImgA);
        QCOMPARE(s.budget, neutral.budget);
        QCOMPARE(s.lip, (FxSettings::Colour{0, 1, 0, 1}));
    }

    void colourLists()
    {
        // "lip" has no fourth entry, so that component becomes 0. "blush" has one too many and the
        // 7 is ignored. The text in "shadow" zeroes its own component only. "liner" arrives as a
        // typed list of doubles, which has to decode just like a QVariantList.
        FxSettings s = parseSettings(map({{"lip", QVariantList{1, 0, 0}},
                                          {"blush", QVariantList{0.9, 0.1, 0.2, 0.5, 7}},
                                          {"shadow", QVariantList{1, QStringLiteral("x"), 0, 0.5}},
                                          {"liner", QVariant::fromValue(QList<double>{0.1, 0.2, 0.3, 0.4})}}));
        QCOMPARE(s.lip, (FxSettings::Colour{1, 0, 0, 0}));
        QCOMPARE(s.blush, (FxSettings::Colour{0.9f, 0.1f, 0.2f, 0.5f}));
        QCOMPARE(s.shadow, (FxSettings::Colour{1, 0, 0, 0.5f}));
        QCOMPARE(s.liner, (FxSettings::Colour{0.1f, 0.2f, 0.3f, 0.4f}));
    }

    void filter_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("present");
        // The filter is taken only at exactly 20 entries: one fewer or one more leaves it unset
        // instead of padding or cutting it.
        QTest::newRow("19") << 19 << false;
        QTest::newRow("20") << 20 << true;
        QTest::newRow("21") << 21 << false;
    }
    void filter()
    {
        QFETCH(int, length);
        QFETCH(bool, present);
        QVariantList f;
        // Each entry holds its own index, so a shifted copy would show up. Entry 3 is text and has
        // to read as 0, not 3, without rejecting the list.
        for (int i = 0; i < length; ++i)
            f << (i == 3 ? QVariant(QStringLiteral("text")) : QVariant(i));
        const FxSettings s = parseSettings(map({{"filter", f}}));
        QCOMPARE(s.filter.has_value(), present);
        if (present) {
            QCOMPARE((*s.filter)[3], 0.f);
            QCOMPARE((*s.filter)[19], 19.f);
        }
    }

    void modesAndPhoto()
    {
        // The fraction is dropped, not rounded: 2.7 gives 2.
        QCOMPARE(parseSettings(map({{"bg", 2.7}})).bg, 2);
        QCOMPARE(parseSettings(map({{"browShape", 7}})).browShape, 7);
        QCOMPARE(parseSettings(map({{"bgImgA", 0}})).bgImgA, 0.05f);
        QCOMPARE(parseSettings(map({{"bgImgA", 100}})).bgImgA, 20.f);
        // The default lies strictly between the limits 0.05 and 20, so a missing key can be told
        // from a clamped one.
        QCOMPARE(parseSettings(map({})).bgImgA, 0.5625f);
        // An explicit 0 is a value of its own and must not fall back to the default of 22.
        QCOMPARE(parseSettings(map({{"budget", 0}})).budget, 0.f);
        QCOMPARE(parseSettings(map({})).budget, 22.f);
        QCOMPARE(parseSettings(map({{"bgImg", 5}})).bgImg, QString());
        QCOMPARE(parseSettings(map({{"bgImg", QStringLiteral("photo")}})).bgImg, QStringLiteral("photo"));
    }

    void stickers()
    {
        // The anchor is matched by case, so "Screen" does not count as "screen". The numbers lie
        // outside their ranges: 100 becomes 40, 0.1 becomes 0.2 and 0 becomes 0.05.
        QVariantMap sticker = map({{"img", QStringLiteral("cat")}, {"anchor", QStringLiteral("Screen")}, {"n", 100},
                                   {"p", 0.1}, {"a", 0}});
        // The 3 is no map and is dropped, which leaves the real sticker at index 0.
        const FxSettings s = parseSettings(map({{"stickers", QVariantList{3, sticker}}}));
        QCOMPARE(s.stickers.size(), size_t(1));
        const FxSticker &k = s.stickers[0];
        QCOMPARE(k.img, QStringLiteral("cat"));
        QVERIFY(!k.screen);
        QCOMPARE(k.count, 40);
        QCOMPARE(k.period, 0.2f);
        QCOMPARE(k.aspect, 0.05f);
        QCOMPARE(parseSticker(map({{"n", -2}, {"img", 4}})).count, 1);
        QCOMPARE(parseSticker(map({{"img", 4}})).img, QString());
        QVERIFY(parseSticker(map({{"anchor", QStringLiteral("screen")}})).screen);
    }

    void neutralAndNeeds()
    {
        // An argument that is no map has to act like an empty one, defaults included.
        for (const QVariant &arg : {QVariant(), QVariant(5), QVariant(QStringLiteral("x"))}) {
            const FxSettings s = parseSettings(arg);
            QVERIFY(!s.hasMakeup());
            QVERIFY(!s.needsFace());
            QCOMPARE(s.bgImgA, 0.5625f);
        }
        QVERIFY(!parseSettings(map({{"sharpen", 0.5}, {"bg", 1}, {"filter", QVariantList(20, 1)}})).needsFace());
        QVERIFY(parseSettings(map({{"gloss", 0.2}})).needsFace());
        QVERIFY(parseSettings(map({{"iris", QVariantList{0, 0, 1, 0.5}}})).hasMakeup());
        // A negative strength is an effect too, so a check for values above 0 would miss it.
        QVERIFY(parseSettings(map({{"eyes", -0.5}})).needsFace());
        const QVariantMap screen = map({{"anchor", QStringLiteral("screen")}});
        QVERIFY(!parseSettings(map({{"stickers", QVariantList{screen}}})).needsFace());
        // A sticker without an anchor follows the face. One of these is enough, even behind a
        // screen sticker.
        QVERIFY(parseSettings(map({{"stickers", QVariantList{screen, QVariantMap()}}})).needsFace());
    }
};

TAMVO_TEST_CORE_MAIN(FxSettingsTest)
#include "FxSettingsTest.moc"

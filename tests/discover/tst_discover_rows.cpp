// The rows and tiles of discovery, drawn from maps with missing or odd keys,
// and the pure parts they share (distances, list maps, the level bar).
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "discover/LiveCard.h"
#include "discover/MyLevel.h"
#include "profile/PersonRow.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"

#include <QJsonArray>
#include <QtTest/QtTest>

using namespace tamvo::app;

// Checks the pure helpers of discovery against tables of values, and its rows and tiles by
// building them straight from JSON maps. QtTest runs a slot once for each row of the `_data` slot
// of the same name, and the slot fetches the columns by name and type. Widgets are looked up by
// object name with `findChild`, so a renamed object fails here even when it looks the same on
// screen. The slots share no state: each builds its own rows, maps and widgets.
class TestDiscoverRows : public QObject {
    Q_OBJECT

private slots:
    // An absent value and a string both give an empty text, so the row shows no distance. Numbers
    // below 1, negative ones included, share one wording, and from 1 on the value is rounded to
    // whole kilometres.
    void distance_data()
    {
        QTest::addColumn<QJsonValue>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("not a number") << QJsonValue("3") << QString();
        QTest::newRow("zero") << QJsonValue(0) << QString("Menos de 1 km");
        QTest::newRow("negative") << QJsonValue(-4) << QString("Menos de 1 km");
        // 0.99 would round to 1, so the test for less than one must look at the raw value before
        // rounding.
        QTest::newRow("just under one") << QJsonValue(0.99) << QString("Menos de 1 km");
        QTest::newRow("one") << QJsonValue(1) << QString("1 km");
        QTest::newRow("half up") << QJsonValue(1.5) << QString("2 km");
        QTest::newRow("under half") << QJsonValue(2.49) << QString("2 km");
        // This row pins halves going up: rounding to the even number would also turn 1.5 into 2,
        // but would turn 12.5 into 12.
        QTest::newRow("twelve and a half") << QJsonValue(12.5) << QString("13 km");
    }
    void distance()
    {
        QFETCH(QJsonValue, km);
        QFETCH(QString, text);
        QCOMPARE(distanceText(km), text);
    }

    // The line joins its parts with a middle dot: the extra text if there is one, the handle, the
    // followers, then the videos if there are some. Followers are shown even at 0, and only a
    // count of 1 takes the singular.
    void summary_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("line");
        QTest::newRow("one follower, no videos") << QJsonObject{{"username", "luna"}, {"followers", 1}} << QString()
                                                 << QString("@luna · 1 seguidor");
        QTest::newRow("absent counts") << QJsonObject{{"username", "caio"}} << QString() << QString("@caio · 0 seguidores");
        // Counts sent as strings are not converted: "9" followers reads as 0, and "2" videos drops
        // that part.
        QTest::newRow("count not a number") << QJsonObject{{"username", "x"}, {"followers", "9"}, {"videos", "2"}}
                                            << QString() << QString("@x · 0 seguidores");
        QTest::newRow("one video") << QJsonObject{{"username", "bia"}, {"followers", 2}, {"videos", 1}} << QString()
                                   << QString("@bia · 2 seguidores · 1 vídeo");
        QTest::newRow("no handle, distance first") << QJsonObject{{"followers", 0}, {"videos", 3}} << QString("3 km")
                                                   << QString("3 km · @ · 0 seguidores · 3 vídeos");
    }
    void summary()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QString, extra);
        QFETCH(QString, line);
        QCOMPARE(PersonRow::summaryOf(user, extra), line);
    }

    // The row picks its button from the map: none for the user's own row, a `GhostButton` when
    // already following, a `GradientButton` otherwise. Both are found through their shared type
    // `PillButton`, and the cast tells them apart.
    void followButtonFollowsTheMap()
    {
        int follows = 0;
        // `isMe` wins over `isFollowing`, so even a contradictory map gives no button.
        PersonRow me(QJsonObject{{"id", 1}, {"isMe", true}, {"isFollowing", true}}, {}, [&] { ++follows; });
        QVERIFY(!me.findChild<PillButton *>("personFollow"));
        PersonRow other(QJsonObject{{"id", 2}, {"isFollowing", true}, {"isStreamer", true}}, {}, [&] { ++follows; });
        auto *button = other.findChild<PillButton *>("personFollow");
        QVERIFY(qobject_cast<GhostButton *>(button));
        QCOMPARE(button->label(), QString("Seguindo"));
        QVERIFY(other.findChild<QWidget *>("personStreamer"));
        // The callback runs within `click()`, so the counter can be read on the next line without
        // waiting.
        button->click();
        QCOMPARE(follows, 1);
        // Only a real boolean counts as following: the string "yes" gives the button of someone
        // not followed. The id is a string here, and the callback is empty because this button is
        // not clicked.
        PersonRow stranger(QJsonObject{{"id", "7"}, {"isFollowing", "yes"}}, {}, {});
        QVERIFY(qobject_cast<GradientButton *>(stranger.findChild<PillButton *>("personFollow")));
        QVERIFY(!stranger.findChild<QWidget *>("personStreamer"));
        // No nickname: an empty name, never the handle.
        QCOMPARE(stranger.findChild<TextView *>("personName")->text(), QString());
    }

    // The two boolean columns say whether the distance pill and the title exist at all, not what
    // they read. A title of blanks counts as no title.
    void card_data()
    {
        QTest::addColumn<QJsonObject>("live");
        QTest::addColumn<bool>("distance");
        QTest::addColumn<bool>("title");
        QTest::addColumn<QString>("viewers");
        QTest::newRow("full") << QJsonObject{{"id", 1}, {"title", " Show "}, {"viewers", 342}, {"distanceKm", 0.4},
                                             {"streamer", QJsonObject{{"nickname", "Bia"}}}}
                              << true << true << QString("342");
        QTest::newRow("no distance, blank title, no viewers")
            << QJsonObject{{"id", 2}, {"title", "   "}, {"streamer", QJsonObject{{"nickname", "Caio"}}}} << false << false
            << QString("0");
        // Values of the wrong type must still give a card: the streamer is a string instead of a
        // map, and a viewers count that is text shows as 0.
        QTest::newRow("streamer not a map") << QJsonObject{{"id", 3}, {"streamer", "x"}, {"viewers", "many"}} << false
                                            << false << QString("0");
    }
    void card()
    {
        QFETCH(QJsonObject, live);
        QFETCH(bool, distance);
        QFETCH(bool, title);
        QFETCH(QString, viewers);
        LiveCard card(live, {});
        QCOMPARE(card.findChild<LivePill *>("cardDistance") != nullptr, distance);
        QCOMPARE(card.findChild<TextView *>("cardTitle") != nullptr, title);
        // The viewers pill is used without a null check because it must be there in each row, even
        // with no count.
        QCOMPARE(card.findChild<LivePill *>("cardViewers")->text(), viewers);
        QVERIFY(card.pictureAddress().isEmpty());
    }

    // Ids are compared by their text, so 1 and "1" are the same person. Adding "1", 3 and 3 to a
    // list of 1 and "2" leaves 1, "2" and 3: repeats are dropped both against the list and within
    // the new page.
    void pagingKeepsFirstSeen()
    {
        QList<QJsonObject> rows{{{"id", 1}, {"n", "a"}}, {{"id", "2"}}};
        PersonList::appendNew(rows, {{{"id", "1"}, {"n", "b"}}, {{"id", 3}}, {{"id", 3}}});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]["n"].toString(), QString("a"));
        // `patch` changes the matching row in place and returns whether it found one, so an
        // unknown id gives false.
        QVERIFY(PersonList::patch(rows, "2", {{"isFollowing", true}}));
        QCOMPARE(rows[1]["isFollowing"].toBool(), true);
        QVERIFY(!PersonList::patch(rows, "9", {{"isFollowing", true}}));
    }

    // The fraction is (coins - current) / (next - current), held between 0 and 1: 150 between 100
    // and 200 gives 0.5, 50 would give -0.5 and becomes 0, 500 would give 4 and becomes 1.
    void levelBar_data()
    {
        QTest::addColumn<qint64>("coins");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<double>("fraction");
        QTest::newRow("top level") << qint64(900) << qint64(800) << qint64(-1) << 1.0;
        QTest::newRow("halfway") << qint64(150) << qint64(100) << qint64(200) << 0.5;
        QTest::newRow("below current") << qint64(50) << qint64(100) << qint64(200) << 0.0;
        QTest::newRow("beyond next") << qint64(500) << qint64(100) << qint64(200) << 1.0;
        // The span is 0 here, so a plain division would be 0 / 0; a full bar is expected instead.
        QTest::newRow("next equals current") << qint64(100) << qint64(100) << qint64(100) << 1.0;
    }
    void levelBar()
    {
        QFETCH(qint64, coins);
        QFETCH(qint64, current);
        QFETCH(qint64, next);
        QFETCH(double, fraction);
        // A negative `next` in the table stands for no next level, since the column holds plain
        // numbers; it is passed on as an empty optional.
        QCOMPARE(MyLevel::fraction(coins, current, next < 0 ? std::nullopt : std::optional<qint64>(next)), fraction);
    }
};

TAMVO_TEST_MAIN(TestDiscoverRows)
#include "tst_discover_rows.moc"

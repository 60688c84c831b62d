// The live room's pure rules: chat lines and their merging, level tiers,
// member badges, gift icons and recipients, likes, entries and the overlay
// functions.
#include "LiveTestUtil.h"
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/Timers.h"
#include "live/Entry.h"
#include "live/GiftCatalog.h"
#include "live/GiftImage.h"
#include "live/Level.h"
#include "live/LiveChat.h"
#include "live/LiveEvent.h"
#include "live/LiveIcons.h"
#include "live/LiveOverlay.h"
#include "live/LivePeople.h"
#include "live/Likes.h"
#include "live/Member.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace tamvo::app;

using tamvo::test::json;

namespace {

// Builds a gift line of 10 coins a piece received at the given time, with the user id doubling as
// nickname. A null recipient is left out of the map, so the line has none. The gift id is a JSON
// value so that cases can pass 3 or "3". The result is dereferenced unchecked, which holds while
// the map keeps kinds that LiveEvent::from() accepts.
LiveEvent gift(const QString &user, const QJsonValue &giftId, int quantity, const QDateTime &at,
               const QJsonValue &to = QJsonValue())
{
    QJsonObject m{{"type", "gift"},
                  {"user", QJsonObject{{"id", user}, {"nickname", user}}},
                  {"gift", QJsonObject{{"id", giftId}, {"coins", 10}, {"name", "Rosa"}}},
                  {"quantity", quantity}};
    if (!to.isNull())
        m.insert("to", to);
    return *LiveEvent::from(m, at);
}

} // namespace

// Feeds small JSON records to the live room's rules and compares the plain values that come back.
// Chat cases turn a map into a LiveEvent with from() and hand it to the LiveParts functions, while
// the level, badge and entry cases read their records directly. A few cases build widgets to
// measure them, and the like, heart and entry queue cases wait on real timers. The timer scale,
// the club name and the gift catalogue are shared by the process, so a case that relies on one
// sets it first, and the timer scale goes back to 1 afterwards.
class TestLiveParts : public QObject {
    Q_OBJECT
private slots:
    // Loaded once before the cases, because several of them compare widths that depend on text.
    void initTestCase() { AppTheme::loadFonts(); }

    void eventFromMap_data()
    {
        // When built is false the test stops after checking that no event came back, so the
        // remaining columns of those rows are fillers.
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("toLevel");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("streamer");
        QTest::addColumn<bool>("hasGift");
        QTest::addColumn<bool>("hasTo");
        // The defaults of a sparse map: type "chat", quantity 1, level 0, and no gift or
        // recipient.
        QTest::addRow("only text") << R"({"text":"oi"})" << true << "" << "chat" << 1 << 0 << "" << false << false << false;
        // Number ids come out as text, 42 as "42", so they compare equal to ids sent as text.
        QTest::addRow("number ids") << R"({"id":42,"user":{"id":7},"to":{"id":9}})" << true << "42" << "chat" << 1 << 0
                                    << "7" << false << false << true;
        QTest::addRow("text ids") << R"({"id":"m-1","user":{"id":"u7"}})" << true << "m-1" << "chat" << 1 << 0 << "u7"
                                  << false << false << false;
        // Cut, not rounded: 3.9 gives 3 and 12.7 gives 12.
        QTest::addRow("fractions truncated") << R"({"type":"levelup","quantity":3.9,"level":12.7})" << true << ""
                                             << "levelup" << 3 << 12 << "" << false << false << false;
        QTest::addRow("unknown type kept") << R"({"type":"sticker"})" << true << "" << "sticker" << 1 << 0 << ""
                                           << false << false << false;
        // The flag needs the JSON value true; the text "true" leaves it off without refusing the
        // line.
        QTest::addRow("streamer text is not true") << R"({"streamer":"true"})" << true << "" << "chat" << 1 << 0 << ""
                                                   << false << false << false;
        QTest::addRow("streamer true") << R"({"streamer":true})" << true << "" << "chat" << 1 << 0 << "" << true
                                       << false << false;
        // A gift or recipient of the wrong kind is treated as absent and the line survives. A
        // user, quantity or level of the wrong kind refuses the whole line, as the rows further
        // down show.
        QTest::addRow("gift and to not maps") << R"({"gift":"rosa","to":5})" << true << "" << "chat" << 1 << 0 << ""
                                              << false << false << false;
        // Null is not a wrong kind: it falls back to the same defaults as a missing field.
        QTest::addRow("null user and quantity") << R"({"user":null,"quantity":null,"level":null})" << true << ""
                                                << "chat" << 1 << 0 << "" << false << false << false;
        QTest::addRow("user a text") << R"({"user":"ana"})" << false << "" << "" << 0 << 0 << "" << false << false
                                     << false;
        QTest::addRow("user a list") << R"({"user":[1]})" << false << "" << "" << 0 << 0 << "" << false << false << false;
        QTest::addRow("quantity a text") << R"({"quantity":"3"})" << false << "" << "" << 0 << 0 << "" << false << false
                                         << false;
        QTest::addRow("level a map") << R"({"level":{}})" << false << "" << "" << 0 << 0 << "" << false << false
                                     << false;
    }
    void eventFromMap()
    {
        QFETCH(QString, payload);
        QFETCH(bool, built);
        const auto e = LiveEvent::from(QJsonDocument::fromJson(payload.toUtf8()).object());
        QCOMPARE(e.has_value(), built);
        if (!built)
            return;
        QTEST(e->id, "id");
        QTEST(e->type, "type");
        QTEST(e->quantity, "quantity");
        QTEST(e->toLevel, "toLevel");
        QTEST(e->userId(), "userId");
        QTEST(e->streamer, "streamer");
        QTEST(e->gift.has_value(), "hasGift");
        QTEST(e->to.has_value(), "hasTo");
        // Every new line counts as one; merging is what raises the repeat.
        QCOMPARE(e->repeat, 1);
        // A nickname can come from nowhere but the user record, so a line without a user must not
        // have one.
        QVERIFY(e->nickname().isEmpty() || !e->user.isEmpty());
    }

    void eventFromNonMap() { QVERIFY(!LiveEvent::from(QJsonArray{1, 2}).has_value()); }

    void systemIdsNeverRepeat()
    {
        // Two system lines made back to back still need different ids, so the id cannot rest on
        // the text or the clock alone.
        const LiveEvent a = LiveEvent::system("um");
        const LiveEvent b = LiveEvent::system("dois");
        QVERIFY(a.id.startsWith("system-"));
        QVERIFY(a.id != b.id);
        QVERIFY(a.isSystem());
        QCOMPARE(b.text, QString("dois"));
    }

    void mergeWindow_data()
    {
        // The rows describe the second gift relative to the first, which is always gift 3,
        // quantity 1, no recipient, at t0.
        QTest::addColumn<int>("secondMs");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("merged");
        QTest::addRow("5.9 s later") << 5900 << 1 << "" << true;
        // The window is open at its end: 5900 ms still merges, exactly 6000 ms does not.
        QTest::addRow("6 s later") << 6000 << 1 << "" << false;
        // The quantity is part of what must match. A gift of 2 after a gift of 1 is a new line
        // even one second later.
        QTest::addRow("other quantity") << 1000 << 2 << "" << false;
        QTest::addRow("other recipient") << 1000 << 1 << "9" << false;
        QTest::addRow("same instant") << 0 << 1 << "" << true;
    }
    void mergeWindow()
    {
        QFETCH(int, secondMs);
        QFETCH(int, quantity);
        QFETCH(QString, to);
        QFETCH(bool, merged);
        const QDateTime t0 = QDateTime::currentDateTime();
        QList<LiveEvent> list;
        // addLiveEvent() returns true when it added a line and false when it merged the event into
        // the last one.
        QVERIFY(LiveParts::addLiveEvent(list, gift("u1", 3, 1, t0)));
        const QJsonValue toValue = to.isEmpty() ? QJsonValue() : QJsonValue(QJsonObject{{"id", to}, {"nickname", "G"}});
        QCOMPARE(LiveParts::addLiveEvent(list, gift("u1", 3, quantity, t0.addMSecs(secondMs), toValue)), !merged);
        QCOMPARE(list.size(), merged ? 1 : 2);
        QCOMPARE(list.first().repeat, merged ? 2 : 1);
        // Coins are price times quantity times repeat: 10 x 1 x 2 = 20 after a merge, and 10 for
        // the untouched first line otherwise.
        QCOMPARE(list.first().coins(), merged ? 20 : 10);
    }

    // A price and a count out of range multiply to the largest total, never
    // a wrapped or undefined one.
    void coinsHeldInRange()
    {
        // A price of 1e300 is beyond a 64-bit integer by itself, so it has to be held in range
        // before anything is multiplied.
        QJsonObject m{{"type", "gift"},
                      {"user", QJsonObject{{"id", "u1"}, {"nickname", "u1"}}},
                      {"gift", QJsonObject{{"id", 3}, {"coins", 1e300}, {"name", "Rosa"}}},
                      {"quantity", 1e12}};
        const auto line = LiveEvent::from(m);
        QVERIFY(line);
        QCOMPARE(line->coins(), std::numeric_limits<qint64>::max());
        // Here price and count both fit, but 3 x 4e18 = 1.2e19 passes the 64-bit limit of about
        // 9.2e18, so the product must be held as well.
        m["gift"] = QJsonObject{{"id", 3}, {"coins", 4e18}, {"name", "Rosa"}};
        m["quantity"] = 3;
        QCOMPARE(LiveEvent::from(m)->coins(), std::numeric_limits<qint64>::max());
    }

    void mergeOnlyAgainstLastLineAndRunStart()
    {
        const QDateTime t0 = QDateTime::currentDateTime();
        QList<LiveEvent> list;
        LiveParts::addLiveEvent(list, gift("u1", 3, 1, t0));
        // Four seconds in, this merges, and the line keeps t0 as its time instead of moving on to
        // t0 + 4 s.
        LiveParts::addLiveEvent(list, gift("u1", 3, 1, t0.addSecs(4)));
        // A run keeps the first line's time: 7 s after it starts a new line.
        QVERIFY(LiveParts::addLiveEvent(list, gift("u1", 3, 1, t0.addSecs(7))));
        QCOMPARE(list.size(), 2);
        // A chat line in between ends the run.
        LiveParts::addLiveEvent(list, *LiveEvent::from(json(R"({"text":"oi"})")));
        // The same time as the last gift line, yet it does not merge: the comparison is with the
        // last line of the list, which is now the chat line.
        QVERIFY(LiveParts::addLiveEvent(list, gift("u1", 3, 1, t0.addSecs(7))));
        // The first run, the gift at 7 s, the chat line and the gift after it.
        QCOMPARE(list.size(), 4);
        // Number and text ids of the same gift are the same gift.
        QVERIFY(!LiveParts::addLiveEvent(list, gift("u1", "3", 1, t0.addSecs(8))));
    }

    void lineBound()
    {
        // Fills the list with chat lines of ids 0 to 299, which reaches the bound without passing
        // it.
        QList<LiveEvent> list;
        for (int i = 0; i < 300; ++i)
            LiveParts::addLiveEvent(list, *LiveEvent::from(QJsonObject{{"id", i}}));
        QCOMPARE(list.size(), 300);
        LiveParts::addLiveEvent(list, gift("u1", 1, 1, QDateTime::currentDateTime()));
        QCOMPARE(list.size(), 300);
        QCOMPARE(list.first().id, QString("1"));
        // Merging into a full list removes nothing.
        QVERIFY(!LiveParts::addLiveEvent(list, gift("u1", 1, 1, QDateTime::currentDateTime())));
        QCOMPARE(list.first().id, QString("1"));
        // The merge went into the gift line at the end, so the repeat rose while the length
        // stayed.
        QCOMPARE(list.last().repeat, 2);
    }

    void gifterTiers_data()
    {
        // Gifter tiers are five levels wide, so the tier is the level divided by 5: 39 gives 7 and
        // 47 gives 9. Levels below 0 are held at tier 0 and levels above 50 at tier 10.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("nameColor");
        QTest::addRow("-3") << -3 << 0 << "#9aa3b5" << "";
        QTest::addRow("4") << 4 << 0 << "#9aa3b5" << "";
        QTest::addRow("5") << 5 << 1 << "#2ee59d" << "";
        QTest::addRow("39") << 39 << 7 << "#ff7272" << "";
        // Names take a colour from level 40 on, the same as the first colour of the tier. Below
        // that there is none, and the nickname is coloured by other rules.
        QTest::addRow("40") << 40 << 8 << "#ffa64d" << "#ffa64d";
        QTest::addRow("47") << 47 << 9 << "#ffdd70" << "#ffdd70";
        QTest::addRow("49") << 49 << 9 << "#ffdd70" << "#ffdd70";
        QTest::addRow("50") << 50 << 10 << "#ffe3a3" << "#ffe3a3";
        QTest::addRow("60") << 60 << 10 << "#ffe3a3" << "#ffe3a3";
    }
    void gifterTiers()
    {
        QFETCH(int, level);
        QTEST(GifterLevel::tierOf(level), "tier");
        QTEST(GifterLevel::colorsOf(level).first.name(), "first");
        // No colour is written as an empty text, so one column can hold both outcomes.
        const auto name = GifterLevel::nameColor(level);
        QTEST(name ? name->name() : QString(), "nameColor");
    }

    void gifterRanges_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("range");
        // Tier n runs from 5n to 5n + 4, so tier 9 is 45 to 49. Tier 0 is the exception and starts
        // at 1, since level 0 is no level to show.
        QTest::addRow("0") << 0 << QString::fromUtf8("1–4");
        QTest::addRow("1") << 1 << QString::fromUtf8("5–9");
        QTest::addRow("9") << 9 << QString::fromUtf8("45–49");
        QTest::addRow("10") << 10 << "50";
        // A tier past the last is held at the last, which is the single level 50 and so has no
        // dash.
        QTest::addRow("11") << 11 << "50";
    }
    void gifterRanges()
    {
        QFETCH(int, tier);
        QTEST(GifterLevel::rangeOf(tier), "range");
    }

    void gradients()
    {
        // Below the top, a gradient runs corner to corner. Points go from -1 to 1 on both axes
        // with the centre at 0, so (-1, -1) to (1, 1) is the diagonal.
        const TamvoGradient diag = GifterLevel::gradientOf(49);
        QCOMPARE(diag.stops.first().second.name(), QString("#ffdd70"));
        QCOMPARE(diag.stops.last().second.name(), QString("#ffb020"));
        QCOMPARE(diag.begin, QPointF(-1, -1));
        QCOMPARE(diag.end, QPointF(1, 1));
        // The top tier differs in shape as well as colour: four stops, running straight from left
        // to right.
        const TamvoGradient top = GifterLevel::gradientOf(50);
        QCOMPARE(top.stops.size(), 4);
        QCOMPARE(top.begin, QPointF(-1, 0));
        QCOMPARE(top.end, QPointF(1, 0));
        // A lit member at level 50 shares the gifter's top gradient. Unlit, the level no longer
        // matters and 3 and 50 look alike.
        QVERIFY(MemberLevel::gradientOf(50, true) == top);
        QVERIFY(MemberLevel::gradientOf(50, false) == MemberLevel::unlitGradient());
        QVERIFY(MemberLevel::gradientOf(3, false) == MemberLevel::unlitGradient());
        QCOMPARE(MemberLevel::gradientOf(12, true).stops.first().second.name(), QString("#b98bff"));
    }

    void memberTiers_data()
    {
        // Member tiers are ten levels wide, against five for gifters: 9 is still tier 0, 10 starts
        // tier 1, and from 50 on it stays at tier 5.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tier");
        QTest::addRow("0") << 0 << 0;
        QTest::addRow("9") << 9 << 0;
        QTest::addRow("10") << 10 << 1;
        QTest::addRow("49") << 49 << 4;
        QTest::addRow("50") << 50 << 5;
        QTest::addRow("75") << 75 << 5;
    }
    void memberTiers()
    {
        QFETCH(int, level);
        QTEST(MemberLevel::tierOf(level), "tier");
    }

    void perks_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<int>("entryLevel");
        QTest::addColumn<QString>("icons");
        // Joins the icon codes into one text, so a row checks which perks are listed and also
        // their order.
        const auto code = [](std::initializer_list<char16_t> icons) {
            QString s;
            for (char16_t c : icons)
                s += QChar(c);
            return s;
        };
        // The waving hand belongs to the tier that holds the entry level. Level 1 lies in tier 0,
        // while level 20 lies in tier 4 (20 / 5), so with 20 the hand moves to the tier 4 row.
        QTest::addRow("0,1") << 0 << 1 << code({LiveIcons::diamond, LiveIcons::wavingHand});
        QTest::addRow("0,20") << 0 << 20 << code({LiveIcons::diamond});
        QTest::addRow("4,20") << 4 << 20 << code({LiveIcons::diamond, LiveIcons::wavingHand});
        QTest::addRow("7,20") << 7 << 20 << code({LiveIcons::diamond, LiveIcons::sparkles});
        // Tier 8 starts at level 40, which is where names begin to take a colour.
        QTest::addRow("8,20") << 8 << 20 << code({LiveIcons::diamond, LiveIcons::coloredText});
        QTest::addRow("9,20") << 9 << 20 << code({LiveIcons::diamond, LiveIcons::accountCircle});
        QTest::addRow("10,20") << 10 << 20 << code({LiveIcons::diamond, LiveIcons::premium});
        // Tier 0 covers levels 1 to 4, so an entry level of 0 falls in no tier and adds no perk.
        QTest::addRow("entry 0 nowhere") << 0 << 0 << code({LiveIcons::diamond});
    }
    void perks()
    {
        QFETCH(int, tier);
        QFETCH(int, entryLevel);
        QString icons;
        for (const GifterLevel::Perk &perk : GifterLevel::perksOf(tier, entryLevel))
            icons += QChar(perk.icon);
        QTEST(icons, "icons");
    }

    void levelOfAndSetTop()
    {
        // A fraction is cut to 12. A missing, null or text level reads as 0, which the badge takes
        // as nothing to draw.
        QCOMPARE(Level::levelOf(json(R"({"level":12.9})")), 12);
        QCOMPARE(Level::levelOf({}), 0);
        QCOMPARE(Level::levelOf(json(R"({"level":null})")), 0);
        QCOMPARE(Level::levelOf(json(R"({"level":"12"})")), 0);
        QList<QJsonObject> rows{QJsonObject{{"x", 1}}};
        int total = -1;
        // Without a list the call leaves the rows alone and does not run the callback, so the
        // total keeps its starting -1.
        Level::setTop(rows, json(R"({"top":"no"})"), [&](int n) { total = n; });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(total, -1);
        // With no count in the reply, the length of the list is reported as the total.
        Level::setTop(rows, json(R"({"top":[{},{},{}]})"), [&](int n) { total = n; });
        QCOMPARE(rows.size(), 3);
        QCOMPARE(total, 3);
        // A count in the reply wins over the length: one row, but 40 in total.
        Level::setTop(rows, json(R"({"top":[{}],"count":40})"), [&](int n) { total = n; });
        QCOMPARE(total, 40);
    }

    void memberBadgeRules_data()
    {
        QTest::addColumn<QString>("user");
        // "-" and "" are kept apart here because no club name and an empty one reach LiveClub as
        // different values, though both must look the same.
        QTest::addColumn<QString>("club");     // LiveClub name; "-" for none
        QTest::addColumn<bool>("alwaysHeart");
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("heart");
        // A member field that is not a map gives no record at all, so the look columns of this row
        // and the next are not read.
        QTest::addRow("member a text") << R"({"member":"gold"})" << "Luas" << false << false << true << "" << false;
        QTest::addRow("member a number") << R"({"member":3})" << "Luas" << false << false << true << "" << false;
        // Unlit has to be said outright: a record without the field counts as lit.
        QTest::addRow("no lit counts lit") << R"({"member":{"level":12}})" << "Luas" << false << true << true << "Luas"
                                           << false;
        QTest::addRow("lit false") << R"({"member":{"level":12,"lit":false}})" << "Luas" << false << true << false
                                   << "Luas" << false;
        // The heart takes the place of a missing club name, so the badge is not left with a bare
        // level.
        QTest::addRow("no club name") << R"({"member":{"level":3}})" << "-" << false << true << true << "" << true;
        QTest::addRow("empty club name") << R"({"member":{"level":3}})" << "" << false << true << true << "" << true;
        // With alwaysHeart the heart stands beside the name instead of replacing it.
        QTest::addRow("always heart") << R"({"member":{"level":3}})" << "Luas" << true << true << true << "Luas" << true;
    }
    void memberBadgeRules()
    {
        QFETCH(QString, user);
        QFETCH(QString, club);
        QFETCH(bool, alwaysHeart);
        QFETCH(bool, hasRecord);
        // Set in every row, before lookOf(), because the name belongs to the process and the
        // previous row's value would still be there.
        LiveClub::setName(club == "-" ? std::nullopt : std::optional<QString>(club));
        const auto record = Member::memberOf(QJsonDocument::fromJson(user.toUtf8()).object());
        QCOMPARE(record.has_value(), hasRecord);
        if (!record)
            return;
        // The empty first field means that no club name is given, so the look takes the one from
        // LiveClub.
        const MemberBadge::Look look = MemberBadge::lookOf(*record, {std::nullopt, false, alwaysHeart});
        QTEST(look.lit, "lit");
        QTEST(look.name, "name");
        QTEST(look.heart, "heart");
        // A given club name does not follow LiveClub, even when empty.
        QCOMPARE(MemberBadge::lookOf(*record, {QString(), false, false}).name, QString());
    }

    void levelBadgeAndAvatarSizes()
    {
        // Level 0 and below ask for no space at all, so a layout can hold the badge for everyone
        // without a gap.
        QCOMPARE(LevelBadge(0, 16).sizeHint(), QSize(0, 0));
        QCOMPARE(LevelBadge(-3, 16).sizeHint(), QSize(0, 0));
        QVERIFY(LevelBadge(49, 16).sizeHint().width() > 16);
        QCOMPARE(LevelBadge(7, 20).toolTip(), QString("Nível 7"));
        // The frame starts at 45, the first level of tier 9. It is drawn around the picture, so
        // the framed widget asks for more than the 40 of the avatar itself.
        QVERIFY(!LevelAvatar(json(R"({"level":44})"), 40).framed());
        QVERIFY(LevelAvatar(json(R"({"level":45})"), 40).framed());
        QCOMPARE(LevelAvatar(json(R"({"level":44})"), 40).sizeHint(), QSize(40, 40));
        QVERIFY(LevelAvatar(json(R"({"level":45})"), 40).sizeHint().width() > 40);
        QCOMPARE(TopGifters({QJsonObject()}, {}).sizeHint(), QSize(32, 36));
        // Four people take 72, well under four times the 32 of a single one, so the row does not
        // grow by a full avatar for each person.
        QCOMPARE(TopGifters({QJsonObject(), QJsonObject(), QJsonObject(), QJsonObject()}, {}).sizeHint(), QSize(72, 36));
        QCOMPARE(TopGifters({}, {}).sizeHint().width(), 0);
    }

    void memberBadgeFollowsClubName()
    {
        LiveClub::setName(std::optional<QString>("Luas"));
        // The empty options leave the club name unset, which ties the badge to LiveClub for the
        // rest of the case.
        MemberBadge badge(json(R"({"level":12})"), 16, {});
        const int before = badge.sizeHint().width();
        // Created after the first name is set, so it counts the change to the longer name alone.
        QSignalSpy spy(LiveClub::instance(), &LiveClub::changed);
        LiveClub::setName(QJsonValue("Fã-clube das Estrelas"));
        QCOMPARE(spy.count(), 1);
        // Nothing was called on the badge itself; it grew because its size follows the shared
        // name.
        QVERIFY(badge.sizeHint().width() > before);
        // A JSON null clears the name, and the badge turns to the heart as in the rows without a
        // club name.
        LiveClub::setName(QJsonValue());
        QVERIFY(!LiveClub::name());
        QVERIFY(badge.look().heart);
    }

    void memberLineRecord()
    {
        // With no record, one is made up from the given level, 14, and marked as lit.
        const QJsonObject own = MemberLine::badgeRecord(std::nullopt, 14);
        QCOMPARE(own.value("level").toInt(), 14);
        QCOMPARE(own.value("lit").toBool(), true);
        // An existing record wins over the level passed beside it: 2 stays 2, not 14.
        QCOMPARE(MemberLine::badgeRecord(json(R"({"level":2,"lit":false})"), 14).value("level").toInt(), 2);
    }

    void giftIcons_data()
    {
        QTest::addColumn<qint64>("coins");
        // The glyph is the icon's code as a plain number. It depends on the price band, so 0, 1
        // and 4 share one and 5 begins the next.
        QTest::addColumn<int>("glyph");
        QTest::addRow("0") << qint64(0) << 0xe545;
        QTest::addRow("1") << qint64(1) << 0xe545;
        QTest::addRow("4") << qint64(4) << 0xe545;
        QTest::addRow("5") << qint64(5) << 0xe87d;
        QTest::addRow("5000") << qint64(5000) << 0xeb9b;
        QTest::addRow("39998") << qint64(39998) << 0xe80b;
        QTest::addRow("1000000") << qint64(1000000) << 0xebd5;
    }
    void giftIcons()
    {
        QFETCH(qint64, coins);
        QFETCH(int, glyph);
        QCOMPARE(int(LiveParts::giftIcon(coins)), glyph);
    }

    void giftImageFallbacks_data()
    {
        QTest::addColumn<QString>("gift");
        QTest::addColumn<int>("kind");
        // Kinds are tried in order: a picture, then the logo, then the member heart, and the plain
        // icon when nothing else fits.
        QTest::addRow("none") << "" << int(GiftImage::Kind::icon);
        QTest::addRow("picture") << R"({"imageUrl":"https://127.0.0.1:1/g.png"})" << int(GiftImage::Kind::picture);
        // The name is matched in spite of leading spaces and capitals, and it comes before the
        // member flag, which is also set here.
        QTest::addRow("product name") << R"({"name":"  TAMVO estrela","member":true})" << int(GiftImage::Kind::logo);
        QTest::addRow("member heart") << R"({"name":"Fã","member":true})" << int(GiftImage::Kind::member);
        // As with the streamer flag, the text "true" is not the value true.
        QTest::addRow("member not true") << R"({"member":"true"})" << int(GiftImage::Kind::icon);
        QTest::addRow("empty address") << R"({"imageUrl":"","name":"Rosa"})" << int(GiftImage::Kind::icon);
        // An address that is not a web address is not used as a picture, so the gift falls back to
        // its icon.
        QTest::addRow("local path") << R"({"imageUrl":"/etc/passwd"})" << int(GiftImage::Kind::icon);
    }
    void giftImageFallbacks()
    {
        QFETCH(QString, gift);
        const std::optional<QJsonObject> record =
            gift.isEmpty() ? std::nullopt : std::optional<QJsonObject>(QJsonDocument::fromJson(gift.toUtf8()).object());
        // An address that is not the service's never loads: it fails at once.
        GiftPictures::instance()->request(GiftImage::addressOf(record));
        // The kind depends on how the request went, so it is read after the state has left
        // loading. The second half of the condition lets a picture row go on without waiting for
        // its download.
        QTRY_VERIFY(GiftPictures::instance()->stateOf(GiftImage::addressOf(record)) != GiftPictures::State::loading ||
                    GiftImage::kindOf(record) == GiftImage::Kind::picture);
        QTEST(int(GiftImage::kindOf(record)), "kind");
    }

    void giftTo_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("streamerName");
        QTest::addColumn<QString>("expected");
        QTest::addRow("no recipient") << "" << "Luna" << "Luna";
        // The match is by id, 3 against "3". The name passed in is used and the nickname on the
        // record, which differs by a star, is ignored.
        QTest::addRow("to the streamer") << R"({"id":3,"nickname":"Luna ✨"})" << "Luna" << "Luna";
        QTest::addRow("to a guest") << R"({"id":9,"nickname":"Bia"})" << "Luna" << "Bia";
        // A guest without a nickname falls back to the streamer's name, so the text has a name
        // whenever one is known.
        QTest::addRow("guest without name") << R"({"id":9})" << "Luna" << "Luna";
        QTest::addRow("no streamer name") << "" << "" << "";
    }
    void giftTo()
    {
        QFETCH(QString, to);
        QFETCH(QString, streamerName);
        QJsonObject m{{"type", "gift"}};
        if (!to.isEmpty())
            m.insert("to", QJsonDocument::fromJson(to.toUtf8()).object());
        QTEST(LiveParts::giftTo(*LiveEvent::from(m), "3", streamerName), "expected");
    }

    void giftCatalogNames()
    {
        // Empties the catalogue kept by the process, so the names below can come from the record
        // alone.
        GiftCatalog::forget();
        QVERIFY(!GiftCatalog::byId(1));
        QCOMPARE(GiftCatalog::nameOf(json(R"({"id":1,"name":"Rosa"})")), QString("Rosa"));
        QCOMPARE(GiftCatalog::nameOf(std::nullopt), QString());
        // No name on the record and no entry in the catalogue gives an empty text, the same as no
        // gift at all.
        QCOMPARE(GiftCatalog::nameOf(json(R"({"id":77})")), QString());
    }

    void nickStyle_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("color");
        // The colours are tried in order: streamer, then a gifter level of 40 or more, then
        // moderator, then plain. This row meets the first three and takes the streamer's.
        QTest::addRow("streamer and mod") << R"({"streamer":true,"mod":true,"user":{"level":45}})" << "#ffc24a";
        QTest::addRow("level 40 mod") << R"({"mod":true,"user":{"level":40}})" << "#ffa64d";
        // One level below 40 there is no level colour, so the moderator's shows.
        QTest::addRow("level 39 mod") << R"({"mod":true,"user":{"level":39}})" << "#2ee59d";
        QTest::addRow("plain") << R"({"user":{"level":12}})" << "#a8a0b4";
    }
    void nickStyle()
    {
        QFETCH(QString, line);
        const LiveFlow::TextStyle style = LiveParts::nickStyle(*LiveEvent::from(QJsonDocument::fromJson(line.toUtf8()).object()));
        QTEST(style.color.name(), "color");
        // The weight is the same in every row; rank changes the colour alone.
        QCOMPARE(style.font.weight(), QFont::ExtraBold);
    }

    void mentions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mentions");
        // A mention needs at least three characters after the sign, so "@ab" stays plain text.
        QTest::addRow("two letters") << "oi @ab" << QStringList{};
        QTest::addRow("three") << "oi @abc!" << QStringList{"@abc"};
        QTest::addRow("dots and digits") << "@a.b_1 e @Ana.Souza" << QStringList{"@a.b_1", "@Ana.Souza"};
        // The first 30 characters make the mention and the other five go on as plain text, which
        // the joined check below confirms.
        QTest::addRow("long run cut at 30") << "@" + QString(35, 'x') << QStringList{"@" + QString(30, 'x')};
        // The accented letter ends the run after "jo", and two characters are too few for a
        // mention.
        QTest::addRow("accented stops") << "@joão" << QStringList{};
    }
    void mentions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, mentions);
        QStringList found;
        QString joined;
        for (const auto &span : LiveExtras::mentionSpans(text)) {
            if (span.mention)
                found << span.text;
            joined += span.text;
        }
        QCOMPARE(found, mentions);
        // Put back together, the spans must give the text exactly, so splitting neither loses nor
        // repeats a character.
        QCOMPARE(joined, text);
    }

    void likeBatching()
    {
        // Shortens the app's timers to a twentieth, so the batch goes out soon; the last line puts
        // the scale back for later cases.
        Timers::setScale(0.05);
        QList<int> sent;
        LikeSender sender([&](int n) { sent << n; });
        for (int i = 0; i < 10; ++i)
            sender.add();
        QCOMPARE(sender.pending(), 10);
        // Ten quick likes leave as one call with 10, not as ten calls.
        QTRY_COMPARE(sent, QList<int>{10});
        sender.add();
        QCOMPARE(sender.pending(), 1);
        // flush() sends what is pending at once instead of waiting for the timer.
        sender.flush();
        QCOMPARE(sent, (QList<int>{10, 1}));
        // Sent but not yet seen coming back: 10 + 1 = 11.
        QCOMPARE(sender.unechoed(), 11);
        // Echoes use up the own likes first.
        QCOMPARE(sender.othersIn(4), 0);
        // The echo of 4 left 7 own likes outstanding. Of these 9, 7 are used up and 2 belong to
        // others; after that a count of 5 is all from others.
        QCOMPARE(sender.othersIn(9), 2);
        QCOMPARE(sender.othersIn(5), 5);
        sender.add();
        // Disposing drops the pending like. The wait gives the shortened timer ample time to fire,
        // and still nothing is sent.
        sender.dispose();
        QTest::qWait(100);
        QCOMPARE(sent.size(), 2);
        Timers::setScale(1);
    }

    void heartBursts()
    {
        QWidget host;
        host.resize(200, 400);
        // The host is the parent and deletes the layer. It is shown before the bursts because a
        // hidden layer adds nothing.
        auto *hearts = new FloatingHearts(&host);
        host.show();
        hearts->burst(-2);
        QCOMPARE(hearts->count(), 0);
        QElapsedTimer clock;
        clock.start();
        // A burst is held to six hearts: the first appears at once and the others follow one step
        // apart.
        hearts->burst(9);
        QCOMPARE(hearts->count(), 1);
        QTRY_COMPARE(hearts->count(), 6);
        // Six hearts have five steps between them; the 20 ms allow for timers that fire slightly
        // early.
        QVERIFY(clock.elapsed() >= 5 * FloatingHearts::stepMs - 20);
        // Three more steps pass to show that no seventh heart of the nine asked for is on its way.
        QTest::qWait(3 * FloatingHearts::stepMs);
        QCOMPARE(hearts->count(), 6);
        // At the cap further hearts are skipped.
        for (int i = 0; i < 4; ++i)
            hearts->burst(6);
        // The six hearts and four more bursts of six ask for more than the layer holds, so the
        // count stops at maxHearts.
        QTRY_COMPARE(hearts->count(), FloatingHearts::maxHearts);
        hearts->burst(3);
        QCOMPARE(hearts->count(), FloatingHearts::maxHearts);
        // Hearts leave by themselves when their flight ends, with no call to clear them.
        QTRY_COMPARE_WITH_TIMEOUT(hearts->count(), 0, 4000);
        // A layer off screen adds nothing.
        host.hide();
        hearts->burst(3);
        QCOMPARE(hearts->count(), 0);
    }

    void heartMotion()
    {
        // The first argument is the progress from 0 to 1. At the end a heart has risen 260,
        // negative because y grows downwards.
        QCOMPARE(FloatingHearts::offsetAt(1, 0).y(), -260.0);
        QCOMPARE(FloatingHearts::opacityAt(0.5), 1.0);
        // Compared with a tolerance, since 0.85 has no exact binary form and the result may miss
        // 0.5 by a rounding step.
        QVERIFY(qAbs(FloatingHearts::opacityAt(0.85) - 0.5) < 1e-9);
        // A heart starts at half its size and has reached its own scale, 1.2 in the next check, by
        // 0.3 of the way.
        QCOMPARE(FloatingHearts::sizeAt(0, 1), 0.5);
        QCOMPARE(FloatingHearts::sizeAt(0.3, 1.2), 1.2);
        QCOMPARE(GiftPlusBadge::scaleAt(0), 0.7);
        QCOMPARE(GiftPlusBadge::scaleAt(0.2), 1.0);
        QCOMPARE(GiftPlusBadge::opacityAt(0.9), 0.5);
    }

    void entryShowTimes_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("ms");
        // A record without a user counts as a low level and gets the shorter time.
        QTest::addRow("no user") << "{}" << 2800;
        QTest::addRow("level 34") << R"({"user":{"level":34}})" << 2800;
        // The longer time starts at exactly 35; 34 still has 2800 ms.
        QTest::addRow("level 35") << R"({"user":{"level":35}})" << 3600;
    }
    void entryShowTimes()
    {
        QFETCH(QString, record);
        QTEST(EntryQueue::showTimeOf(QJsonDocument::fromJson(record.toUtf8()).object()), "ms");
    }

    void entryColours()
    {
        // A member below gifter level 25 takes the member tier's colours.
        QCOMPARE(EntryBanner::colorsOf(json(R"({"user":{"level":24,"member":{"level":12}}})")).first.name(),
                 QString("#b98bff"));
        // At exactly 25 the gifter colours win, although the member record is still there.
        QCOMPARE(EntryBanner::colorsOf(json(R"({"user":{"level":25,"member":{"level":12}}})")).first.name(),
                 QString("#d86bff"));
        // No user at all gives the colours of gifter tier 0.
        QCOMPARE(EntryBanner::colorsOf(json("{}")).first.name(), QString("#9aa3b5"));
    }

    void entryQueueBound()
    {
        Timers::setScale(0.02);
        QList<QString> shown;
        // The callback receives the record to show, or nothing once the queue has run dry, noted
        // here as "none".
        EntryQueue queue([&](const std::optional<QJsonObject> &r) { shown << (r ? r->value("id").toString() : "none"); });
        for (int i = 0; i < 7; ++i)
            queue.add(QJsonObject{{"id", QString::number(i)}});
        // "0" on show; of the six waiting the two oldest were dropped.
        QCOMPARE(queue.pendingCount(), EntryQueue::maxPending);
        // Entries 1 and 2 made room for 5 and 6. The rest come in the order they arrived, followed
        // by one call with nothing.
        QTRY_COMPARE_WITH_TIMEOUT(shown, (QList<QString>{"0", "3", "4", "5", "6", "none"}), 3000);
        QVERIFY(!queue.busy());
        // An idle queue shows a new entry within add() itself, so the result can be read at once.
        queue.add(QJsonObject{{"id", "7"}});
        QCOMPARE(shown.last(), QString("7"));
        // clear() also ends the entry on show. Otherwise "8" would have to wait behind "7" instead
        // of appearing straight away.
        queue.clear();
        QVERIFY(!queue.busy());
        queue.add(QJsonObject{{"id", "8"}});
        QCOMPARE(shown.last(), QString("8"));
        Timers::setScale(1);
    }

    void liveDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // -1 stands for a stream without a start time, which shows as zero.
        QTest::addRow("none") << qint64(-1) << "00:00";
        QTest::addRow("7:05") << qint64(425) << "07:05";
        QTest::addRow("59:59") << qint64(3599) << "59:59";
        // The hours appear from 3600 seconds on; one second earlier the text is still minutes and
        // seconds.
        QTest::addRow("1 h") << qint64(3600) << "01:00:00";
        QTest::addRow("1:02:03") << qint64(3723) << "01:02:03";
        // Hours are not folded into days and may take more than two digits.
        QTest::addRow("100 h") << qint64(360000) << "100:00:00";
    }
    void liveDuration()
    {
        QFETCH(qint64, seconds);
        const QDateTime now = QDateTime::currentDateTime();
        // The start is counted back from the same instant that is passed as the end, so time spent
        // in the test cannot shift the result.
        const std::optional<QDateTime> start = seconds < 0 ? std::nullopt : std::optional<QDateTime>(now.addSecs(-seconds));
        QTEST(LiveParts::liveDuration(start, now), "text");
    }

    void stageHeight_data()
    {
        QTest::addColumn<qreal>("window");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("footer");
        QTest::addColumn<qreal>("limit");
        // The free height is the window less the top inset, the footer and 20. The stage takes up
        // to 0.58 of it: 1000 - 20 = 980, which gives 568.4.
        QTest::addRow("1000") << 1000.0 << 0.0 << 0.0 << 0.58 * 980;
        // A second limit keeps 290 for the rest of the page. Of 580 free, 0.58 would be 336.4, but
        // 580 - 290 = 290 is smaller and wins.
        QTest::addRow("600") << 600.0 << 0.0 << 0.0 << 290.0;
        QTest::addRow("footer 26") << 1000.0 << 0.0 << 26.0 << 0.58 * 954;
        QTest::addRow("insets") << 1000.0 << 40.0 << 0.0 << 0.58 * 940;
        // Here 230 is free, less than the 290 to be kept, so the limit would be negative and is
        // held at 0.
        QTest::addRow("short window laid as 0") << 250.0 << 0.0 << 0.0 << 0.0;
    }
    void stageHeight()
    {
        QFETCH(qreal, window);
        QFETCH(qreal, top);
        QFETCH(qreal, footer);
        WindowInsets insets;
        insets.viewTop = top;
        QTEST(stageMaxHeight(window, insets, footer), "limit");
    }

    void keyboardLift_data()
    {
        QTest::addColumn<qreal>("keyboard");
        QTest::addColumn<qreal>("safeBottom");
        QTest::addColumn<qreal>("lift");
        QTest::addRow("no keyboard") << 0.0 << 0.0 << 0.0;
        // With the 12 passed by the test, the lift is the keyboard less the safe area less 4: 300
        // - 0 - 4 = 296, and 300 - 34 - 4 = 262 in the next row.
        QTest::addRow("300") << 300.0 << 0.0 << 296.0;
        QTest::addRow("safe area") << 300.0 << 34.0 << 262.0;
        // 2 - 4 would push the content down, so the lift is held at 0.
        QTest::addRow("small keyboard") << 2.0 << 0.0 << 0.0;
    }
    void keyboardLift()
    {
        QFETCH(qreal, keyboard);
        QFETCH(qreal, safeBottom);
        QTEST(LiveParts::keyboardLift(keyboard, safeBottom, 12), "lift");
    }

    void liftedHeight()
    {
        // Without a lift the height comes back as it was, whatever the other arguments say.
        QCOMPARE(LiveParts::liftedHeight(500, 0, 800, 300, 0, 110), 500.0);
        QCOMPARE(LiveParts::liftedHeight(500, 296, 800, 300, 0, 110), 382.0);
        // The third argument falls by 300 but the result by just 232, from 382 to 150, so a lower
        // bound has taken over.
        QCOMPARE(LiveParts::liftedHeight(500, 296, 500, 300, 0, 110), 150.0);
    }

    void swipes_data()
    {
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("direction");
        // Distance alone is enough here. The sign of the movement gives the direction, 1 for right
        // and -1 for left.
        QTest::addRow("slow 60 right") << 60.0 << 0.0 << 1;
        // Half the distance still counts when it is fast enough.
        QTest::addRow("flick 30 at 500") << 30.0 << 500.0 << 1;
        // Neither long nor fast enough, so it is no swipe, although it is longer than the flick
        // above.
        QTest::addRow("40 at 300") << 40.0 << 300.0 << 0;
        QTest::addRow("left 60") << -60.0 << 0.0 << -1;
        // The velocity limit works on the left side as well, with a movement of just 10.
        QTest::addRow("left flick") << -10.0 << -450.0 << -1;
    }
    void swipes()
    {
        QFETCH(qreal, distance);
        QFETCH(qreal, velocity);
        QTEST(LiveParts::swipeDirection(distance, velocity), "direction");
    }

    void clearLevels()
    {
        // The state moves one step in the direction of the swipe, and an empty result means that
        // nothing changes.
        QCOMPARE(LiveParts::clearAfter(0, 1), std::optional<int>(1));
        // 1 is the last step on that side, so a further swipe does nothing.
        QCOMPARE(LiveParts::clearAfter(1, 1), std::nullopt);
        QCOMPARE(LiveParts::clearAfter(1, -1), std::optional<int>(0));
        // From 0 the other way leads to -1, so the steps lie on both sides of the normal view.
        QCOMPARE(LiveParts::clearAfter(0, -1), std::optional<int>(-1));
        // Direction 0 is a movement that was no swipe, and it leaves the state alone.
        QCOMPARE(LiveParts::clearAfter(-1, 0), std::nullopt);
    }
};

TAMVO_TEST_MAIN(TestLiveParts)
#include "tst_live_parts.moc"

// The battle stage over records as the service sends them: the clock against
// the service's time and a skewed local clock, the layouts for two, three and
// four broadcasts, the bars and colours, the result spring, and a joint
// broadcast without a score.
#include "support/SeenByUser.h"
#include "support/TestEnv.h"

#include "core/Timers.h"
#include "guests/BattleStage.h"
#include "guests/GuestTile.h"
#include "ui/Theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

using namespace tamvo::app;

namespace {

// The records' now and endsAt are both counted from this fixed instant, so the expected clock
// texts do not depend on when the test runs.
const QDateTime kServiceNow = QDateTime::fromString("2026-05-01T20:00:00Z", Qt::ISODate);

QJsonObject stageMember(const QString &id, int team, qint64 score, const QJsonValue &place = QJsonValue())
{
    // The id must be numeric text, since the other numbers derive from it: "3" gives slot 2,
    // streamer id 13 and fan id 300. Different fan ids keep the members' fans from being merged
    // into one.
    QJsonObject m{{"liveId", id},
                  {"slot", id.toInt() - 1},
                  {"team", team},
                  {"status", "ACCEPTED"},
                  {"score", double(score)},
                  {"streamer", QJsonObject{{"id", id.toInt() + 10}, {"nickname", "Live " + id}}},
                  {"top", QJsonArray{QJsonObject{{"user", QJsonObject{{"id", id.toInt() * 100}, {"nickname", "Fã"}}}, {"coins", double(score)}}}}};
    // Without a place the key is left out, not written as null.
    if (!place.isNull())
        m.insert("place", place);
    m.insert("mvp", m.value("top").toArray().first());
    return m;
}

QJsonObject stageRecord(const QString &status, const QList<QJsonObject> &members, const QString &kind = "SOLO",
                        qint64 endsInSeconds = 65)
{
    // Team totals are summed from the members, so the bar and the seats agree: scores of 50 and 70
    // on team 1 give an entry of 120.
    QJsonArray list;
    QJsonArray teams;
    QMap<int, double> totals;
    for (const QJsonObject &m : members) {
        list.append(m);
        totals[m.value("team").toInt()] += m.value("score").toDouble();
    }
    for (auto it = totals.begin(); it != totals.end(); ++it)
        teams.append(QJsonObject{{"team", it.key()}, {"score", it.value()}});
    // A RESULT record names "1" as the winner whatever the places say, so a test that wants "1" to
    // lose sets that through the place.
    return {{"id", 7},
            {"status", status},
            {"mode", "BATTLE"},
            {"kind", kind},
            {"now", kServiceNow.toString(Qt::ISODateWithMs)},
            {"endsAt", kServiceNow.addSecs(endsInSeconds).toString(Qt::ISODateWithMs)},
            {"winner", status == "RESULT" ? QJsonValue("1") : QJsonValue()},
            {"teams", teams},
            {"members", list}};
}

} // namespace

// Each test, and each data row, gets a new window and stage from init(). Tests feed records
// through show() or setInputs() and then read the stage's state, and they move time by changing
// `local`, not by waiting.
class TestBattleStage : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;
    // The window owns the stage as its parent, so this pointer is valid only from init() to
    // cleanup().
    BattleStage *stage = nullptr;
    QDateTime local;

    void show(const QJsonObject &battle, const QString &me = "1", QList<QPointer<QWidget>> tiles = {})
    {
        BattleStage::Inputs in;
        in.battle = battle;
        in.myLiveId = me;
        // The video widget of the first call is reused later, as a rebuild in the app would pass
        // the same one; departedLivesLeave() relies on that identity.
        in.myVideo = stage->inputs().myVideo ? stage->inputs().myVideo : QPointer<QWidget>(new QWidget);
        in.myGuestTiles = tiles;
        in.height = 700;
        in.onTapAvatar = [](const QJsonObject &) {};
        stage->setInputs(in);
    }

private slots:
    void initTestCase() { AppTheme::loadFonts(); }
    void init()
    {
        Timers::setScale(0.01);
        window = std::make_unique<QWidget>();
        window->resize(400, 860);
        stage = new BattleStage(window.get());
        stage->resize(400, 700);
        local = kServiceNow;
        // The clock reads the member at each call, so a test can change `local` later without
        // setting the clock again.
        stage->setClock([this] { return local; });
        // isVisible() is false for a child of a hidden window, so the visibility checks need the
        // window shown.
        window->show();
    }
    void cleanup() { window.reset(); }

    void clock_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("endsIn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gold");
        QTest::addRow("65 s") << "ACTIVE" << 65 << "1:05" << false;
        QTest::addRow("20 s") << "ACTIVE" << 20 << "0:20" << true;
        // Past its end the clock stays at 0:00 and gold, while a RESULT record, which ended just
        // as long ago, reads "Fim".
        QTest::addRow("past") << "ACTIVE" << -5 << "0:00" << true;
        QTest::addRow("result") << "RESULT" << -5 << "Fim" << true;
    }
    void clock()
    {
        QFETCH(QString, status);
        QFETCH(int, endsIn);
        // A local clock 30 s fast reads the service's time through the offset.
        local = kServiceNow.addSecs(30);
        // The local time is 20:00:30 against a `now` of 20:00:00, an offset of -30 s. An end at
        // 20:01:05 is then 65 s away; the bare local clock would give 35.
        show(stageRecord(status, {stageMember("1", 0, 10, 1), stageMember("2", 1, 5, 2)}, "SOLO", endsIn));
        QTEST(stage->clock().text, "text");
        QTEST(stage->clock().gold, "gold");
    }

    void clockWithoutEnd()
    {
        QJsonObject b = stageRecord("ACTIVE", {stageMember("1", 0, 0), stageMember("2", 1, 0)});
        // Without an end the stage falls back to the same empty text and 999 seconds as the battle
        // readers, and the gold of the last seconds must stay off.
        b.remove("endsAt");
        show(b);
        QCOMPARE(stage->clock().text, QString());
        QVERIFY(!stage->clock().gold);
        QCOMPARE(stage->secondsLeft(), 999);
    }

    void sameNowKeepsRunning()
    {
        const QJsonObject b = stageRecord("ACTIVE", {stageMember("1", 0, 0), stageMember("2", 1, 0)});
        show(b);
        QCOMPARE(stage->secondsLeft(), 65);
        local = local.addSecs(10);
        show(b); // a rebuild with the same record: the clock runs down
        QCOMPARE(stage->secondsLeft(), 55);
        QJsonObject newer = b;
        // This `now` is 20:00:02 while the local clock shows 20:00:10, so the offset becomes -8 s
        // and 65 - 2 = 63 s are left.
        newer["now"] = kServiceNow.addSecs(2).toString(Qt::ISODateWithMs);
        show(newer); // a new `now` takes a new offset
        QCOMPARE(stage->secondsLeft(), 63);
        QJsonObject unreadable = newer;
        unreadable["now"] = "later";
        local = local.addSecs(3);
        // An unreadable `now` keeps the last offset: 20:00:13 less 8 s is 20:00:05, which leaves
        // 60 s.
        show(unreadable);
        QCOMPARE(stage->secondsLeft(), 60);
    }

    void twoLives()
    {
        show(stageRecord("ACTIVE", {stageMember("1", 0, 1200), stageMember("2", 1, 300)}));
        auto *bar = stage->findChild<BattleScoreBar *>();
        TAMVO_VERIFY_SEEN(bar);
        // The bar that is not in use is hidden, not removed, so it can be looked up and read
        // without a null check.
        QVERIFY(!stage->findChild<BattleMultiScoreBar *>()->isVisible());
        // 1200 / 1500 is 0.8. The target is compared, so the check does not wait for any movement
        // of the bar.
        QCOMPARE(bar->targetShare(), 0.8);
        QVERIFY(stage->seatOf("1")->look().color == std::optional(BattleColors::red));
        QVERIFY(stage->seatOf("2")->look().color == std::optional(BattleColors::blue));
        // With two lives the bar carries the scores, so the seats show none; with four for
        // themselves each seat has its own.
        QVERIFY(!stage->seatOf("1")->look().score);
        QVERIFY(stage->findChild<BattleMvps *>("battleMvpsLeft")->isVisible());
        QCOMPARE(stage->seatOf("1")->x(), 0);
        QVERIFY(stage->seatOf("2")->x() > 190);
        // The row's height comes from the stage's width of 400, not from its height.
        QCOMPARE(stage->seatRowHeight(), int(400 * 0.89));
    }

    void oneGuestUnderItsStreamer()
    {
        QPointer<QWidget> tile = new QWidget;
        show(stageRecord("LINKED", {stageMember("1", 0, 0), stageMember("2", 1, 0)}), "1", {tile});
        // With a guest below, the row takes the smaller of the stage's width and 0.46 of the
        // window's height: 860 * 0.46 = 395.6, which is under 400 and is cut to 395.
        QCOMPARE(stage->seatRowHeight(), int(std::min(400.0, 860 * 0.46)));
        // The stage takes the tile in as its own child, so the positions below are in the stage's
        // coordinates.
        QCOMPARE(tile->parentWidget(), stage);
        QVERIFY(tile->y() > stage->seatOf("1")->geometry().bottom());
        QCOMPARE(tile->x(), 0);
    }

    // The other side's guests float over its seat, compact when two or more,
    // with their state; a third broadcast takes them off.
    void theirGuestsOverTheirSeat()
    {
        const QJsonObject two = stageRecord("ACTIVE", {stageMember("1", 0, 10), stageMember("2", 1, 20)});
        QJsonArray guests;
        // An ACTIVE guest who is away must show as "away", and a PENDING one as pending.
        guests.append(QJsonObject{{"user", QJsonObject{{"id", 31}, {"nickname", "Bia"}}}, {"status", "ACTIVE"}, {"away", true}});
        guests.append(QJsonObject{{"user", QJsonObject{{"id", 32}, {"nickname", "Caio"}}}, {"status", "PENDING"}});
        const std::optional<GuestsState> theirs = GuestsState::from(
            QJsonObject{{"liveId", "2"}, {"layout", "GRID4"}, {"host", QJsonObject{{"away", true}}}, {"guests", guests}});
        QVERIFY(theirs);
        // The inputs are built by hand because show() has no way to pass the others' guests.
        BattleStage::Inputs in;
        in.battle = two;
        in.myLiveId = "1";
        in.myVideo = new QWidget;
        in.height = 700;
        in.othersGuests.insert("2", *theirs);
        stage->setInputs(in);
        QList<GuestTile *> tiles;
        // Tiles that are not in use may still be children of the stage, so only the visible ones
        // are counted.
        for (GuestTile *t : stage->findChildren<GuestTile *>("battleTheirGuest"))
            if (t->isVisibleTo(stage))
                tiles << t;
        QCOMPARE(tiles.size(), 2);
        // The order of findChildren() says nothing about the screen, so the tiles are sorted from
        // left to right before being matched to the guests.
        std::sort(tiles.begin(), tiles.end(), [](GuestTile *a, GuestTile *b) { return a->x() < b->x(); });
        QCOMPARE(tiles[0]->seat().status, QString("away"));
        QVERIFY(tiles[1]->seat().pending);
        for (GuestTile *t : tiles) {
            QVERIFY(t->seat().compact);
            QVERIFY(stage->seatOf("2")->geometry().contains(t->geometry()));
        }
        // Their streamer is away: a compact notice in the middle of the seat.
        auto *notice = stage->seatOf("2")->findChild<PresenceNotice *>("battleSeatNotice");
        QVERIFY(notice && notice->isVisibleTo(stage));
        QVERIFY(!stage->seatOf("1")->findChild<PresenceNotice *>("battleSeatNotice")->isVisibleTo(stage));

        // The guests of "2" stay in the inputs and only the record changes, so the third broadcast
        // alone is what hides the tiles.
        in.battle = stageRecord("ACTIVE", {stageMember("1", 0, 10), stageMember("2", 1, 20), stageMember("3", 1, 5)}, "TEAMS");
        stage->setInputs(in);
        for (GuestTile *t : stage->findChildren<GuestTile *>("battleTheirGuest"))
            QVERIFY(!t->isVisibleTo(stage));
    }

    void threeInTeams()
    {
        show(stageRecord("ACTIVE", {stageMember("1", 0, 100), stageMember("2", 1, 50), stageMember("3", 1, 70)}, "TEAMS"));
        // The viewer is alone on its side and takes the full height, while the two rivals share a
        // column at half height each; the extra pixel below allows for rounding.
        QCOMPARE(stage->seatOf("1")->height(), stage->seatRowHeight());
        QCOMPARE(stage->seatOf("2")->x(), stage->seatOf("3")->x());
        QVERIFY(stage->seatOf("2")->height() < stage->seatRowHeight() / 2 + 1);
        QVERIFY(stage->findChild<BattleScoreBar *>()->isVisible());
        // The rivals count together: 100 / (100 + 50 + 70).
        QCOMPARE(stage->findChild<BattleScoreBar *>()->targetShare(), 100.0 / 220);
        QVERIFY(stage->seatOf("3")->look().color == std::optional(BattleColors::blue));
    }

    void fourEachForItself()
    {
        show(stageRecord("ACTIVE", {stageMember("1", 0, 0), stageMember("2", 1, 0), stageMember("3", 2, 1000), stageMember("4", 3, 0)}));
        auto *multi = stage->findChild<BattleMultiScoreBar *>();
        QVERIFY(multi->isVisible());
        QVERIFY(!stage->findChild<BattleMvps *>("battleMvpsLeft")->isVisible());
        // The share moves to its target over time, so it is polled. If the three lives without
        // points hold 0.1 each, 0.7 is left for the third, and 0.69 is just under that.
        QVERIFY(QTest::qWaitFor([&] { return multi->shares().value(2) > 0.69; }, 2000));
        const QList<QColor> colors{BattleColors::red, BattleColors::blue, BattleColors::green, BattleColors::purple};
        for (int i = 0; i < 4; ++i) {
            const BattleSeat::Look &look = stage->seatOf(QString::number(i + 1))->look();
            QCOMPARE(look.color, std::optional(colors[i]));
            QVERIFY(look.score.has_value());
            QCOMPARE(look.mvps->size(), 1);
        }
        // The third and fourth seats are in one column, so the four are not laid out row by row.
        QCOMPARE(stage->seatOf("3")->x(), stage->seatOf("4")->x());
    }

    void result_data()
    {
        QTest::addColumn<int>("lives");
        QTest::addColumn<QString>("text");
        // Seat 1 has place 3 in both rows. Only the number of lives differs, and that decides
        // between the plain word and the rank.
        QTest::addRow("two-sided loser") << 2 << "DERROTA";
        QTest::addRow("third of four") << 4 << "3º LUGAR";
    }
    void result()
    {
        QFETCH(int, lives);
        QList<QJsonObject> members{stageMember("1", 0, 5, 3), stageMember("2", 1, 50, 1)};
        if (lives == 4)
            members << stageMember("3", 2, 40, 2) << stageMember("4", 3, 1, 4);
        show(stageRecord("RESULT", members));
        BattleSeat *mine = stage->seatOf("1");
        QTEST(mine->resultText(), "text");
        // Read before the event loop runs again, while the result is still small; the wait below
        // then lets the spring settle at full size.
        QVERIFY(mine->resultScale() < 0.5);
        QVERIFY(QTest::qWaitFor([&] { return qFuzzyCompare(mine->resultScale(), 1.0); }, 3000));
        // Seat 2 wins by its place 1, although the record names "1" as the winner.
        QCOMPARE(stage->seatOf("2")->resultText(), QString("VITÓRIA"));
        QVERIFY(stage->seatOf("2")->findChild<QWidget *>("battleSeatMvp"));
        QVERIFY(!stage->seatOf("2")->findChild<BattleMvps *>()->isVisible());
    }

    void together()
    {
        QJsonObject b = stageRecord("LINKED", {stageMember("1", 0, 0), stageMember("2", 1, 0), stageMember("3", 2, 0)});
        b["mode"] = "TOGETHER";
        // The viewer is the second member here, so the seat at x 0 shows that the owner was moved
        // to the front and not merely listed first.
        show(b, "2");
        QVERIFY(!stage->findChild<BattleScoreBar *>()->isVisible());
        QVERIFY(!stage->findChild<BattleMultiScoreBar *>()->isVisible());
        QVERIFY(!stage->findChild<BattleMvps *>("battleMvpsLeft")->isVisible());
        QVERIFY(!stage->seatOf("1")->look().color);
        QCOMPARE(stage->seatOf("2")->x(), 0); // the owner's broadcast first
        QCOMPARE(stage->others(), (QStringList{"1", "3"}));
    }

    void departedLivesLeave()
    {
        show(stageRecord("LINKED", {stageMember("1", 0, 0), stageMember("2", 1, 0), stageMember("3", 2, 0)}));
        QVERIFY(stage->feed("2") && stage->feed("3"));
        QWidget *myVideo = stage->inputs().myVideo;
        // Live 2 is gone from the new record, so its feed and seat must go too, while the viewer's
        // seat keeps the very same video widget.
        show(stageRecord("LINKED", {stageMember("1", 0, 0), stageMember("3", 2, 0)}));
        QVERIFY(!stage->feed("2"));
        QVERIFY(!stage->seatOf("2"));
        QCOMPARE(stage->seatOf("1")->video(), myVideo);
        show(stageRecord("LINKED", {stageMember("1", 0, 0)}));
        QVERIFY(stage->seatOf("")); // a placeholder for the missing second seat
    }
};

TAMVO_TEST_MAIN(TestBattleStage)
#include "tst_battle_stage.moc"

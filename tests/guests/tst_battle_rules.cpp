// The battle record's readers: members and sides, start requests, rights,
// results and frozen lines, format names, side assignment, the stage's order,
// bar shares and clock, over records with missing and mistyped keys.
#include "support/TestEnv.h"

#include "guests/Battle.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tamvo::app;

namespace {

// Text that does not parse, or whose top level is a list, gives an empty object and no error, so
// rows that need a bare list wrap it under a key and take it out again.
QJsonObject doc(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A record of members "a", "b", "c", ... given as "liveId:status:team:place".
QJsonObject record(const QStringList &members, QJsonObject extra = {})
{
    // "b:LEFT:1:2" becomes liveId "b", status LEFT, team 1, place 2 and nickname "B". Slots count
    // from 0 in list order whatever the status, so "a" in {"a", "b"} has slot 0.
    QJsonArray list;
    int slot = 0;
    for (const QString &m : members) {
        const QStringList f = m.split(':');
        // The ACCEPTED default applies only when the part is absent. An empty part would give an
        // empty status, which is why rows that set a later part still spell ACCEPTED out.
        QJsonObject e{{"liveId", f.value(0)},
                      {"slot", slot++},
                      {"status", f.value(1, "ACCEPTED")},
                      {"streamer", QJsonObject{{"nickname", f.value(0).toUpper()}}}};
        // An empty part leaves the key out instead of writing 0. "a:ACCEPTED::1" has a place but
        // no team, while "a:ACCEPTED:0" is on team 0; split() keeps the empty part, so the place
        // stays at index 3.
        if (!f.value(2).isEmpty())
            e.insert("team", f.value(2).toInt());
        if (!f.value(3).isEmpty())
            e.insert("place", f.value(3).toInt());
        list.append(e);
    }
    // The list is inserted last, so it replaces a "members" key already in the extra fields.
    extra.insert("members", list);
    return extra;
}

// A line of another type keeps its text behind a prefix, so the comparison with the expected list
// fails and shows what was added.
QStringList texts(const QList<LiveEvent> &lines)
{
    QStringList out;
    for (const LiveEvent &e : lines)
        out.append(e.isSystem() ? e.text : QStringLiteral("not a system line: ") + e.text);
    return out;
}

} // namespace

// The functions under test take whole records and a live id, and the class holds no state, so rows
// can be added or reordered freely. Qt Test pairs a slot with the one of the same name ending in
// _data and runs it once per row. Values must follow the order and types of the columns, and QTEST
// finds the expected value by its column name.
class TestBattleRules : public QObject {
    Q_OBJECT
private slots:
    void readers_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("scoring");
        QTest::addColumn<QStringList>("invited");
        // The viewer is asked for as "7" but stored as the number 7, so leaving it out depends on
        // comparing ids as text. Live 9 is only invited: it gives a name, not an id among the
        // others.
        QTest::addRow("numbers as ids") << doc(R"({"status":"ACTIVE","members":[{"liveId":7,"status":"ACCEPTED"},
            {"liveId":"8","status":"ACCEPTED","streamer":{"nickname":"Bia"}},{"liveId":9,"status":"INVITED","streamer":{"nickname":"Cai"}}]})")
                                        << QStringList{"8"} << true << QStringList{"Cai"};
        // Scoring follows from the battle's status alone; a RESULT record counts even when its
        // member list cannot be read.
        QTest::addRow("members a text") << doc(R"({"status":"RESULT","members":"7,8"})") << QStringList{} << true << QStringList{};
        // The number, text and null entries are skipped without losing the object after them.
        QTest::addRow("entries not maps") << doc(R"({"status":"INVITED","members":[7,"x",null,{"liveId":8,"status":"ACCEPTED"}]})")
                                          << QStringList{"8"} << false << QStringList{};
        // An invited member whose streamer cannot be read still takes a place in the list, with an
        // empty name.
        QTest::addRow("streamer not a map") << doc(R"({"members":[{"liveId":8,"status":"INVITED","streamer":"Bia"}]})")
                                            << QStringList{} << false << QStringList{""};
        QTest::addRow("status a number") << doc(R"({"status":3,"members":[{"liveId":8,"status":1}]})")
                                         << QStringList{} << false << QStringList{};
    }
    void readers()
    {
        QFETCH(QJsonObject, battle);
        QTEST(battleOtherLiveIds(battle, "7"), "others");
        QTEST(battleScoring(battle), "scoring");
        QTEST(battleInvitedNames(battle), "invited");
    }

    void nullRecord()
    {
        // Both line functions append to the caller's list, so one list passed through both shows
        // that neither added anything.
        QList<LiveEvent> lines;
        QVERIFY(battleAllMembers(std::nullopt).isEmpty());
        QVERIFY(battleOtherLiveIds(std::nullopt, "7").isEmpty());
        QVERIFY(!battleScoring(std::nullopt));
        QVERIFY(battleStreamerOf(std::nullopt, "7").isEmpty());
        battleResultLine(lines, std::nullopt, "7");
        battleFrozenLines(lines, std::nullopt, std::nullopt, QJsonValue(), "7");
        QVERIFY(lines.isEmpty());
    }

    void request_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("waiting");
        // Slots are 0, 1 and 2 for a, b and c, and the rows are read as "a", so a request by slot
        // 0 is the viewer's own.
        const QJsonObject base = record({"a", "b", "c"});
        // The copy keeps one row's request out of the next. Wrapping it under "r" lets a row
        // supply a value that is not an object, as the list row does.
        auto with = [&](const char *request) {
            QJsonObject r = base;
            r.insert("request", QJsonDocument::fromJson(request).object().value("r"));
            return r;
        };
        // A slot written as text still matches: "0" is slot 0, so the request is the viewer's own,
        // and that wins over "a" being in the ready list.
        QTest::addRow("by my slot as text") << with(R"({"r":{"by":"0","ready":["a"]}})") << "mine" << QStringList{"B", "C"};
        // Slot 2 is c. With c and a both ready, only B is still awaited.
        QTest::addRow("by number, I agreed") << with(R"({"r":{"by":2,"ready":["c","a"]}})") << "accepted" << QStringList{"B"};
        // Ready entries are live ids, not slots, so 0 does not mark "a" as agreed. The viewer is
        // left out of the waiting names even then, which leaves B and C.
        QTest::addRow("ready as numbers") << with(R"({"r":{"by":1,"ready":[0]}})") << "theirs" << QStringList{"B", "C"};
        QTest::addRow("ready a text") << with(R"({"r":{"by":1,"ready":"a"}})") << "theirs" << QStringList{"B", "C"};
        // Without a requester there is no state, yet the waiting names are still worked out from
        // the members.
        QTest::addRow("no by") << with(R"({"r":{"ready":["a"]}})") << "" << QStringList{"B", "C"};
        QTest::addRow("request a list") << with(R"({"r":[{"by":1}]})") << "" << QStringList{"B", "C"};
        QTest::addRow("no request") << base << "" << QStringList{"B", "C"};
    }
    void request()
    {
        QFETCH(QJsonObject, battle);
        QTEST(battleRequest(battle, "a"), "state");
        QTEST(battleWaitingNames(battle, "a"), "waiting");
        // A live outside the record gets no state, whatever the request says.
        QCOMPARE(battleRequest(battle, "z"), QString());
    }

    void canManage_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("other");
        // With two lives either one may manage; from three on it is the host's right while the
        // host is still in.
        QTest::addRow("two lives") << record({"a", "b"}, {{"host", "a"}}) << true << true;
        QTest::addRow("three, host in") << record({"a", "b", "c"}, {{"host", "a"}}) << true << false;
        // Once the host has left, a remaining live may manage although three are still in. The
        // host's own id keeps the right.
        QTest::addRow("three, host left") << record({"a:LEFT", "b", "c", "d"}, {{"host", "a"}}) << true << true;
        QTest::addRow("host a number") << record({"5", "b", "c"}, {{"host", 5}}) << true << false;
    }
    void canManage()
    {
        QFETCH(QJsonObject, battle);
        // The host goes through battleIdText because one row stores it as the number 5 while the
        // member's id is the text "5".
        const QString host = battleIdText(battle.value("host"));
        QTEST(battleCanManage(battle, host), "host");
        QTEST(battleCanManage(battle, "b"), "other");
    }

    void result_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("lines");
        // The winner is "a" in each row that uses this, including the one where "a" loses: outcome
        // and names come from the places, and the winner key only has to be filled in.
        const QJsonObject won{{"status", "RESULT"}, {"winner", "a"}};
        QTest::addRow("win") << record({"a:ACCEPTED:0:1", "b:ACCEPTED:1:2"}, won) << "win" << QStringList{"A venceu a batalha!"};
        QTest::addRow("lose") << record({"a:ACCEPTED:0:2", "b:ACCEPTED:1:1"}, won) << "lose" << QStringList{"B venceu a batalha!"};
        // Both have place 1, so only the winner value TIE tells a draw from a shared win.
        QTest::addRow("tie") << record({"a:ACCEPTED::1", "b:ACCEPTED::1"}, {{"status", "RESULT"}, {"winner", "TIE"}}) << "tie"
                             << QStringList{"A batalha terminou empatada!"};
        // Members at place 1 are all named, with commas and "e" before the last, and the verb
        // turns plural.
        QTest::addRow("three winners") << record({"a:ACCEPTED:0:1", "b:ACCEPTED:0:1", "c:ACCEPTED:0:1", "d:ACCEPTED:1:2"}, won)
                                       << "win" << QStringList{"A, B e C venceram a batalha!"};
        // A winner who left is not named, so the line falls back to the general ending instead of
        // disappearing.
        QTest::addRow("winner left") << record({"a:ACCEPTED:0:2", "b:LEFT:1:1"}, won) << "lose" << QStringList{"A batalha terminou!"};
        // Place 1 alone is not enough: a null winner gives neither an outcome nor a line.
        QTest::addRow("winner null") << record({"a:ACCEPTED::1"}, {{"status", "RESULT"}, {"winner", QJsonValue()}}) << ""
                                     << QStringList{};
        // The viewer's own place is required. Although b has place 1, nothing is announced to a
        // viewer without one.
        QTest::addRow("no place") << record({"a", "b:ACCEPTED::1"}, won) << "" << QStringList{};
        // Unlike ids and slots, a place written as text is not accepted.
        QTest::addRow("place a text") << doc(R"({"status":"RESULT","winner":"a","members":[{"liveId":"a","status":"ACCEPTED","place":"1"}]})")
                                      << "" << QStringList{};
        QTest::addRow("still active") << record({"a:ACCEPTED::1"}, {{"status", "ACTIVE"}, {"winner", "a"}}) << "" << QStringList{};
    }
    void result()
    {
        QFETCH(QJsonObject, battle);
        QTEST(battleOutcome(battle, "a"), "outcome");
        QList<LiveEvent> lines;
        battleResultLine(lines, battle, "a");
        QTEST(texts(lines), "lines");
    }

    void frozen_data()
    {
        QTest::addColumn<QJsonObject>("before");
        QTest::addColumn<QJsonObject>("after");
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QStringList>("lines");
        // Before the change b is already frozen and c is not; afterwards c is frozen too. Only c
        // is therefore a new freeze.
        const QJsonObject b = doc(R"({"id":1,"members":[{"liveId":"a"},{"liveId":"b","frozen":true,"streamer":{"nickname":"B"}},
            {"liveId":"c","streamer":{"nickname":"C"}}]})");
        QJsonObject a = b;
        a.insert("members", doc(R"({"m":[{"liveId":"a"},{"liveId":"b","frozen":true,"streamer":{"nickname":"B"}},
            {"liveId":"c","status":"LEFT","frozen":true,"streamer":{"nickname":"C"}}]})").value("m"));
        // This differs from the record above only in its id, so an empty result can come only from
        // the change of battle.
        QJsonObject other = a;
        other.insert("id", 2);
        QTest::addRow("new freeze only") << b << a << QJsonObject{} << QStringList{"C travou e saiu da batalha."};
        QTest::addRow("no new record") << b << QJsonObject{} << QJsonObject{} << QStringList{};
        QTest::addRow("new battle id") << b << other << QJsonObject{} << QStringList{};
        // The viewer's own freeze replaces the lines drawn from the records, so C's new freeze is
        // not reported beside it.
        QTest::addRow("I froze") << b << a << QJsonObject{{"liveId", "a"}, {"frozen", true}}
                                 << QStringList{"A live travou por mais de 20 segundos e saiu da batalha."};
        // An event about another live adds no second line for the freeze the records already show.
        QTest::addRow("another froze by event") << b << a << QJsonObject{{"liveId", "c"}, {"frozen", true}}
                                                << QStringList{"C travou e saiu da batalha."};
        // Only a boolean true counts in the event. The text "true" is ignored and the records
        // decide.
        QTest::addRow("frozen a text") << b << a << QJsonObject{{"liveId", "a"}, {"frozen", "true"}}
                                       << QStringList{"C travou e saiu da batalha."};
    }
    void frozen()
    {
        QFETCH(QJsonObject, before);
        QFETCH(QJsonObject, after);
        QFETCH(QJsonObject, event);
        QList<LiveEvent> lines;
        // The column holds a plain object, so an empty one stands for having no new record.
        battleFrozenLines(lines, before, after.isEmpty() ? BattleRecord() : BattleRecord(after), event, "a");
        QTEST(texts(lines), "lines");
    }

    void formatNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("together");
        QTest::addColumn<QString>("name");
        // Size counts the viewer's live too: 2 gives one against one, and 3 gives two against one.
        QTest::addRow("teams of two") << "TEAMS" << 2 << false << "1 contra 1";
        QTest::addRow("2 vs 1") << "TEAMS" << 3 << false << "2 contra 1";
        QTest::addRow("2 vs 2") << "TEAMS" << 4 << false << "2 contra 2";
        QTest::addRow("solo four") << "SOLO" << 4 << false << "Cada um por si (4)";
        // Being together overrides the kind, as these two rows of different kinds show, and the
        // number is named only above two.
        QTest::addRow("together two") << "SOLO" << 2 << true << "Live juntos";
        QTest::addRow("together three") << "TEAMS" << 3 << true << "Live juntos com 3 lives";
    }
    void formatNames()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(bool, together);
        QTEST(battleFormatName(kind, size, together), "name");
    }

    void inviteTeams_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QList<int>>("teams");
        QTest::addColumn<bool>("fits");
        // Side 0 is the viewer's own. The result has one side per invited live, without the
        // viewer: {0, 1, 1} gives two against two.
        QTest::addRow("4 teams, none") << 4 << "TEAMS" << QList<int>{} << QList<int>{0, 1, 1} << true;
        // Picks stay first and in order, and the free places are filled after them: after a rival
        // comes a partner on 0, then the second rival on 1.
        QTest::addRow("4 teams, one against") << 4 << "TEAMS" << QList<int>{1} << QList<int>{1, 0, 1} << true;
        QTest::addRow("4 teams, two against") << 4 << "TEAMS" << QList<int>{1, 1} << QList<int>{1, 1, 0} << true;
        // The viewer plus two partners would be three on a side of two, so there is no assignment
        // at all.
        QTest::addRow("4 teams, two with me") << 4 << "TEAMS" << QList<int>{0, 0} << QList<int>{} << false;
        QTest::addRow("3 teams, one with me") << 3 << "TEAMS" << QList<int>{0} << QList<int>{0, 1} << true;
        // Three lives may split either way, with the viewer alone or with one partner, but two
        // partners would leave nobody to play against.
        QTest::addRow("3 teams, alone vs two") << 3 << "TEAMS" << QList<int>{1, 1} << QList<int>{1, 1} << true;
        QTest::addRow("3 teams, two with me") << 3 << "TEAMS" << QList<int>{0, 0} << QList<int>{} << false;
        QTest::addRow("2 solo") << 2 << "SOLO" << QList<int>{} << QList<int>{1} << true;
        QTest::addRow("4 solo, picks") << 4 << "SOLO" << QList<int>{1, 1} << QList<int>{1, 1, 1} << true;
        // Size 2 leaves one place beside the viewer, so two picks cannot fit.
        QTest::addRow("too many picks") << 2 << "SOLO" << QList<int>{1, 1} << QList<int>{} << false;
    }
    void inviteTeams()
    {
        QFETCH(int, size);
        QFETCH(QString, kind);
        QFETCH(QList<int>, chosen);
        QFETCH(bool, fits);
        const auto teams = battleInviteTeams(BattleFormat{size, kind}, chosen);
        // This check has to come before the dereference below: a mismatch ends the test here, and
        // an empty optional must not be read.
        QCOMPARE(teams.has_value(), fits);
        if (fits)
            QTEST(*teams, "teams");
    }

    void teamLine_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QJsonObject>("teams");
        QTest::addColumn<QString>("line");
        // An invited live already counts as a rival, while a declined one, further down, does not.
        QTest::addRow("alone vs two") << record({"a:ACCEPTED:0", "b:INVITED:1", "c:ACCEPTED:1"}) << QJsonObject{}
                                      << "Você sozinho contra B e C";
        // The asked sides replace those in the record, where a and d are together. Here a and b
        // are both on 1, so B becomes the partner and D a rival.
        QTest::addRow("asked teams") << record({"a:ACCEPTED:0", "b:ACCEPTED:1", "c:ACCEPTED:1", "d:ACCEPTED:0"})
                                     << QJsonObject{{"a", 1}, {"b", 1}, {"c", 0}, {"d", "0"}} << "Seu time: B · contra C e D";
        QTest::addRow("declined left out") << record({"a:ACCEPTED:0", "b:DECLINED:1", "c:ACCEPTED:1"}) << QJsonObject{}
                                           << "Você sozinho contra C";
        QTest::addRow("no rivals") << record({"a:ACCEPTED:0", "b:ACCEPTED:0"}) << QJsonObject{} << "";
        QTest::addRow("not a member") << record({"b:ACCEPTED:0", "c:ACCEPTED:1"}) << QJsonObject{} << "";
        // A member without a team counts as a rival even though the viewer is on 0, so a missing
        // side is not read as 0 here.
        QTest::addRow("sideless rivals") << record({"a:ACCEPTED:0", "b", "c:ACCEPTED:0"}) << QJsonObject{} << "Seu time: C · contra B";
    }
    void teamLine()
    {
        QFETCH(QJsonObject, battle);
        QFETCH(QJsonObject, teams);
        QFETCH(QString, line);
        // Having no line and having an empty one both compare as "", and an empty teams object
        // stands for no asked sides.
        const auto got = battleTeamLine(battle, "a", teams.isEmpty() ? std::nullopt : std::optional(teams));
        QCOMPARE(got.value_or(QString()), line);
    }

    void order_data()
    {
        QTest::addColumn<QJsonObject>("battle");
        QTest::addColumn<QString>("me");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("twoSided");
        // The viewer comes first, then the partner, then the rivals in record order: for b that is
        // b, c, then a, d.
        QTest::addRow("teams of four") << record({"a:ACCEPTED:0", "b:ACCEPTED:1", "c:ACCEPTED:1", "d:ACCEPTED:0"}, {{"kind", "TEAMS"}})
                                       << "b" << QStringList{"b", "c", "a", "d"} << true;
        QTest::addRow("solo four") << record({"a", "b", "c", "d"}, {{"kind", "SOLO"}}) << "c" << QStringList{"c", "a", "b", "d"} << false;
        // A viewer who is not a member moves nobody, so the record's order stands.
        QTest::addRow("viewer of none") << record({"a:ACCEPTED:0", "b:ACCEPTED:1", "c:ACCEPTED:1"}, {{"kind", "TEAMS"}})
                                        << "z" << QStringList{"a", "b", "c"} << true;
        QTest::addRow("teams but two left") << record({"a:ACCEPTED:0", "b:LEFT:0", "c:ACCEPTED:1"}, {{"kind", "TEAMS"}})
                                            << "c" << QStringList{"c", "a"} << true;
    }
    void order()
    {
        QFETCH(QJsonObject, battle);
        QFETCH(QString, me);
        QStringList ids;
        for (const QJsonObject &m : battleOrder(battle, me))
            ids.append(battleIdText(m.value("liveId")));
        QTEST(ids, "order");
        QTEST(battleTwoSided(battle), "twoSided");
    }

    void teamScoresAndMvps()
    {
        // A later entry for the same team replaces the earlier one, so team 1 ends at 40. Entries
        // that are not objects are skipped, and a score written as text counts as 0.
        const QJsonObject b = doc(R"({"teams":[{"team":0,"score":12.7},{"team":1},{"team":1,"score":40},"x",{"score":"9"}],
            "members":[{"top":[{"user":{"id":1,"nickname":"U1"},"coins":50},{"user":{"id":2},"coins":80},"junk"]},
                       {"top":[{"user":{"id":"1","nickname":"U1b"},"coins":40},{"user":{"id":3}}]},{"top":"none"}]})");
        const QMap<int, qint64> scores = battleTeamScores(b);
        QCOMPARE(scores.value(0), 0); // the entry without a team counts as team 0 and replaces it
        QCOMPARE(scores.value(1), 40);
        const QList<QJsonObject> top = battleMergeTop(battleAllMembers(b));
        QCOMPARE(top.size(), 3);
        // The ids 1 and "1" are the same fan, so 50 + 40 = 90 puts that fan ahead of the 80.
        QCOMPARE(top[0].value("coins").toInt(), 90);
        // The later entry's user data wins when two are merged.
        QCOMPARE(top[0].value("user").toObject().value("nickname").toString(), "U1b");
        QCOMPARE(top[1].value("coins").toInt(), 80);
        // A fan without a coins key stays in the list with 0, which makes three in all.
        QCOMPARE(top[2].value("coins").toInt(), 0);
    }

    void shares_data()
    {
        QTest::addColumn<QList<qint64>>("scores");
        QTest::addColumn<QList<double>>("shares");
        // A share under 0.1 is raised to 0.1 and the rest goes to the others: 5 of 100 becomes 0.1
        // twice, leaving 0.8.
        QTest::addRow("90 5 5") << QList<qint64>{90, 5, 5} << QList<double>{0.8, 0.1, 0.1};
        // With a total of 0 there is nothing to divide by, so the bar is split evenly.
        QTest::addRow("none scored") << QList<qint64>{0, 0, 0} << QList<double>{1 / 3.0, 1 / 3.0, 1 / 3.0};
        QTest::addRow("0 0 1000") << QList<qint64>{0, 0, 1000} << QList<double>{0.1, 0.1, 0.8};
        QTest::addRow("equal") << QList<qint64>{7, 7, 7, 7} << QList<double>{0.25, 0.25, 0.25, 0.25};
        // Both small shares rise from 0.01 to 0.1, and the remaining 0.8 is divided by score, 49
        // to 49, giving 0.4 each.
        QTest::addRow("two small, two large") << QList<qint64>{1, 1, 49, 49} << QList<double>{0.1, 0.1, 0.4, 0.4};
        QTest::addRow("empty") << QList<qint64>{} << QList<double>{};
    }
    void shares()
    {
        QFETCH(QList<qint64>, scores);
        QFETCH(QList<double>, shares);
        const QList<double> got = battleShares(scores);
        // The sizes must match before the loop, which indexes both lists by the length of one.
        QCOMPARE(got.size(), shares.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - shares[i]) < 1e-9, qPrintable(QString::number(got[i])));
    }

    void redShare_data()
    {
        QTest::addColumn<qint64>("mine");
        QTest::addColumn<qint64>("theirs");
        QTest::addColumn<double>("share");
        // 1200 / 1500 = 0.8. The casts are needed because a plain literal is an int, which Qt Test
        // does not accept for a qint64 column.
        QTest::addRow("1200 vs 300") << qint64(1200) << qint64(300) << 0.8;
        // The share is held between 0.08 and 0.92, so a side without points still shows on the
        // bar.
        QTest::addRow("10000 vs 0") << qint64(10000) << qint64(0) << 0.92;
        QTest::addRow("0 vs 10000") << qint64(0) << qint64(10000) << 0.08;
        QTest::addRow("none") << qint64(0) << qint64(0) << 0.5;
    }
    void redShare()
    {
        QFETCH(qint64, mine);
        QFETCH(qint64, theirs);
        QFETCH(double, share);
        QVERIFY(qAbs(battleRedShare(mine, theirs) - share) < 1e-9);
    }

    void clock_data()
    {
        QTest::addColumn<QJsonValue>("endsAt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("left");
        QTest::addRow("65 s") << QJsonValue("2026-01-01T12:01:05.000Z") << "1:05" << 65;
        // Fractions are cut off, not rounded: 299.9 s reads 4:59 and not 5:00.
        QTest::addRow("299.9 s") << QJsonValue("2026-01-01T12:04:59.900Z") << "4:59" << 299;
        QTest::addRow("past") << QJsonValue("2026-01-01T11:59:00Z") << "0:00" << 0;
        // Without a readable end the text is empty and 999 stands for the seconds left, so 0 keeps
        // meaning that time is up.
        QTest::addRow("missing") << QJsonValue() << "" << 999;
        QTest::addRow("unreadable") << QJsonValue("soon") << "" << 999;
        // A bare number is not taken as a count of seconds.
        QTest::addRow("a number") << QJsonValue(300) << "" << 999;
    }
    void clock()
    {
        QFETCH(QJsonValue, endsAt);
        const QJsonObject b{{"status", "ACTIVE"}, {"endsAt", endsAt}};
        const QDateTime now = QDateTime::fromString("2026-01-01T12:00:00Z", Qt::ISODate);
        QTEST(battleClockText(b, now), "text");
        QTEST(battleSecondsLeft(b, now), "left");
    }

    void resultText_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("text");
        QTest::addRow("win") << "win" << 1 << "VITÓRIA";
        QTest::addRow("tie") << "tie" << 1 << "EMPATE";
        // The column is an int, so -1 stands for having no place; a loser then gets the plain word
        // instead of a rank.
        QTest::addRow("two-sided loser") << "lose" << -1 << "DERROTA";
        QTest::addRow("third of four") << "lose" << 3 << "3º LUGAR";
    }
    void resultText()
    {
        QFETCH(QString, outcome);
        QFETCH(int, place);
        QTEST(battleResultText(outcome, place < 0 ? std::nullopt : std::optional(place)), "text");
    }

    void othersGuests()
    {
        // The first argument maps live ids to guest states and the second is a single state. While
        // the map is usable the single one is not added, so "5" is missing, and "9" drops out for
        // not being an object.
        const auto many = battleOthersGuests(doc(R"({"8":{"liveId":"8","guests":[{"user":{"id":1}}]},"9":"x"})"),
                                             doc(R"({"liveId":"5"})"));
        QCOMPARE(many.keys(), QStringList{"8"});
        QCOMPARE(many.value("8").guests.size(), 1);
        // When the first value is not a map, the single state is used under its own id, turned
        // into text.
        const auto one = battleOthersGuests(QJsonValue("x"), doc(R"({"liveId":5})"));
        QCOMPARE(one.keys(), QStringList{"5"});
        QVERIFY(battleOthersGuests(QJsonValue(), QJsonValue(3)).isEmpty());
    }

    void formatValue()
    {
        QCOMPARE(BattleFormat(), (BattleFormat{2, "SOLO"}));
        QVERIFY(!(BattleFormat{3, "SOLO"} == BattleFormat{3, "TEAMS"}));
        // Equal formats must also hash alike for the two {3, "TEAMS"} entries to fall together.
        QSet<BattleFormat> set{{3, "TEAMS"}, {3, "TEAMS"}, {4, "TEAMS"}};
        QCOMPARE(set.size(), 2);
    }
};

TAMVO_TEST_MAIN(TestBattleRules)
#include "tst_battle_rules.moc"

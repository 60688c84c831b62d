// The guest state as pushed by the service: reading a payload leniently,
// refusing one of the wrong shape, and the questions every stage asks it.
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "guests/GuestsState.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tamvo::app;

namespace {

// Text that is not a JSON object, a typo included, becomes an empty object, which from() accepts
// with defaults. A broken literal therefore does not fail here.
QJsonValue guestsJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Ids run from g1 to gn in seating order, so expected lists can be written down directly.
QJsonArray seatedGuests(int n)
{
    QJsonArray list;
    for (int i = 1; i <= n; ++i)
        list.append(QJsonObject{{"user", QJsonObject{{"id", QString("g%1").arg(i)}}}, {"status", "ACTIVE"}});
    return list;
}

QStringList idsOf(const QList<GuestInfo> &guests)
{
    QStringList out;
    for (const GuestInfo &g : guests)
        out << g.id();
    return out;
}

} // namespace

// Every case is a pure reading of JSON through GuestsState::from() or GuestInfo::read(), with no
// service or event loop. An empty result means the payload was refused; lenient cases return a
// state with defaults or bounded values.
class TestGuestsState : public QObject {
    Q_OBJECT
private slots:
    void emptyRecordTakesDefaults()
    {
        const auto s = GuestsState::from(QJsonObject());
        QVERIFY(s);
        QCOMPARE(s->liveId, QString());
        QCOMPARE(s->layout, QString("SOLO"));
        QCOMPARE(s->hostTier, QString("full"));
        QVERIFY(s->hostMic && s->hostCam && !s->hostAway && !s->hostReconnecting);
        QCOMPARE(s->max, 0);
        QCOMPARE(s->seats, 8);
        QCOMPARE(s->kbps.value("full"), 1500);
        QCOMPARE(s->kbps.value("audio"), 32);
        // There is room although max is 0 because the default layout is SOLO, which ignores the
        // limit.
        QVERIFY(s->hasRoom());
        // SOLO counts as side only with somebody seated: false here with no guests, true in the
        // SOLO row below with two.
        QVERIFY(!s->side());
        QVERIFY(s->fullScreenHost());
    }

    // The host takes one cell of a grid, so at most gridSize - 1 guests are shown: GRID4 with five
    // guests shows g1 to g3. Other layouts have grid size 0 and show everyone. hasRoom compares
    // the seated guests, not the shown ones, with max.
    void layoutQuestions_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("guests");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("gridSize");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("hasRoom");
        QTest::addColumn<bool>("side");
        QTest::addColumn<bool>("fullScreenHost");
        QTest::addColumn<bool>("talk");

        const QStringList all5{"g1", "g2", "g3", "g4", "g5"};
        const QStringList first3{"g1", "g2", "g3"};
        QTest::newRow("grid4 with five: two off screen") << "GRID4" << 5 << 4 << 4 << first3 << false << false << false << false;
        QTest::newRow("grid alone reads as 4") << "GRID" << 5 << 9 << 4 << first3 << true << false << false << false;
        QTest::newRow("grid with a word reads as 4") << "GRIDx" << 5 << 9 << 4 << first3 << true << false << false << false;
        // "-3" is not taken as a size; anything but a plain number after GRID falls back to 4.
        QTest::newRow("grid with a sign reads as 4") << "GRID-3" << 5 << 9 << 4 << first3 << true << false << false << false;
        // The single cell belongs to the host, which leaves none for guests.
        QTest::newRow("grid of one shows nobody") << "GRID1" << 5 << 9 << 1 << QStringList() << true << false << false << false;
        QTest::newRow("grid9 shows up to eight") << "GRID9" << 5 << 8 << 9 << all5 << true << false << false << false;
        QTest::newRow("side full") << "SIDE" << 2 << 2 << 0 << QStringList{"g1", "g2"} << false << true << true << false;
        QTest::newRow("solo always has room") << "SOLO" << 2 << 2 << 0 << QStringList{"g1", "g2"} << true << true << true << false;
        QTest::newRow("side with nobody") << "SIDE" << 0 << 2 << 0 << QStringList() << true << true << true << false;
        QTest::newRow("talk") << "TALK" << 5 << 8 << 0 << all5 << true << false << false << true;
        // An unknown layout gives the host the full screen but is not side, even with a guest
        // seated. Unlike SOLO it obeys the limit: one guest against a max of 0 leaves no room.
        QTest::newRow("unknown reads as full screen") << "WALL" << 1 << 0 << 0 << QStringList{"g1"} << false << false << true << false;
    }
    void layoutQuestions()
    {
        QFETCH(QString, layout);
        QFETCH(int, guests);
        QFETCH(int, max);
        const auto s = GuestsState::from(QJsonObject{{"layout", layout}, {"max", max}, {"guests", seatedGuests(guests)}});
        QVERIFY(s);
        QTEST(s->gridSize(), "gridSize");
        QTEST(idsOf(s->shown()), "shown");
        QTEST(s->hasRoom(), "hasRoom");
        QTEST(s->side(), "side");
        QTEST(s->fullScreenHost(), "fullScreenHost");
        QTEST(s->talk(), "talk");
        QCOMPARE(s->guests.size(), guests); // off-screen guests stay seated
    }

    // Flags lean towards their defaults: cam and mic turn on only with a JSON true, while hostMic,
    // hostCam and ownCam turn off only with a JSON false. Video needs an ACTIVE guest with the
    // camera on, a tier other than "off" and no away flag.
    void guestFlagsAndVideo_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("showsVideo");
        QTest::addColumn<bool>("mic");
        // One column serves three flags because each row sets them all alike or leaves them all
        // out.
        QTest::addColumn<bool>("hostAllows"); // hostMic, hostCam and ownCam all on

        QTest::newRow("bare entry") << R"({"user":{"id":"a"}})" << false << false << true;
        QTest::newRow("connecting with camera") << R"({"status":"PENDING","cam":true,"tier":"full"})" << false << false << true;
        QTest::newRow("active, tier off") << R"({"status":"ACTIVE","cam":true,"tier":"off"})" << false << false << true;
        QTest::newRow("active but away") << R"({"status":"ACTIVE","cam":true,"tier":"small","away":true})" << false << false << true;
        QTest::newRow("active on air") << R"({"status":"ACTIVE","cam":true,"mic":true,"tier":"small"})" << true << true << true;
        QTest::newRow("truthy but not true") << R"({"status":"ACTIVE","cam":1,"mic":"yes","tier":"half"})" << false << false << true;
        QTest::newRow("withheld") << R"({"hostMic":false,"hostCam":false,"ownCam":false})" << false << false << false;
        QTest::newRow("falsy but not false") << R"({"hostMic":0,"hostCam":null,"ownCam":"no"})" << false << false << true;
    }
    void guestFlagsAndVideo()
    {
        QFETCH(QString, entry);
        const auto g = GuestInfo::read(QJsonDocument::fromJson(entry.toUtf8()).object());
        QVERIFY(g);
        QTEST(g->showsVideo(), "showsVideo");
        QTEST(g->mic, "mic");
        QFETCH(bool, hostAllows);
        QCOMPARE(g->hostMic, hostAllows);
        QCOMPARE(g->hostCam, hostAllows);
        QCOMPARE(g->ownCam, hostAllows);
    }

    // Numbers lose their fraction towards zero, so 3.9 gives 3 and -7.9 gives -7. Seats also stop
    // at 0, which turns -2.5 into 0, while coins keep their sign. Numeric ids become text, so 17
    // is found as "17".
    void valuesReadAsTheirText()
    {
        const auto s = GuestsState::from(guestsJson(R"({"liveId":42,"layout":"TALK","max":3.9,"seats":-2.5,
            "host":{"tier":"half","mic":false,"away":true,"coins":-7.9},
            "kbps":{"full":2000.7},
            "guests":[{"user":{"id":17,"nickname":"Ana"},"rev":4.8,"coins":12.2,"tier":"quad"}]})"));
        QVERIFY(s);
        QCOMPARE(s->liveId, QString("42"));
        QCOMPARE(s->max, 3);
        QCOMPARE(s->seats, 0);
        QCOMPARE(s->hostTier, QString("half"));
        QVERIFY(!s->hostMic && s->hostCam && s->hostAway);
        QCOMPARE(s->hostCoins, qint64(-7));
        QCOMPARE(s->kbps.value("full"), 2000);
        // Sending only "full" leaves the other rates at their defaults.
        QCOMPARE(s->kbps.value("half"), 500);
        const GuestInfo *g = s->of("17");
        QVERIFY(g);
        QCOMPARE(g->rev, qint64(4));
        QCOMPARE(g->coins, qint64(12));
        QCOMPARE(g->tier, QString("quad"));
        QVERIFY(!s->of(""));
        // Ids match whole: "1" must not find guest 17.
        QVERIFY(!s->of("1"));
    }

    // The holder keeps its previous state when any of these arrives.
    void wrongShapeIsRefused_data()
    {
        // One field of the wrong type refuses the whole payload, even deep inside a single guest
        // entry. This is stricter than for list entries that are not maps, which are merely
        // skipped.
        QTest::addColumn<QString>("payload");
        QTest::newRow("host a list") << R"({"host":[]})";
        QTest::newRow("host a text") << R"({"host":"x"})";
        QTest::newRow("guests a map") << R"({"guests":{"0":{}}})";
        QTest::newRow("guests a text") << R"({"guests":"a,b"})";
        QTest::newRow("user a text") << R"({"guests":[{"user":"ana"}]})";
        QTest::newRow("max a text") << R"({"max":"3"})";
        QTest::newRow("seats a bool") << R"({"seats":true})";
        QTest::newRow("host coins a text") << R"({"host":{"coins":"9"}})";
        QTest::newRow("guest rev a text") << R"({"guests":[{"rev":"2"}]})";
        QTest::newRow("guest coins a map") << R"({"guests":[{"coins":{}}]})";
    }
    void wrongShapeIsRefused()
    {
        QFETCH(QString, payload);
        // Each payload must be valid JSON: a parse error would give an empty object, which is
        // accepted, and the row would fail.
        QVERIFY(!GuestsState::from(QJsonDocument::fromJson(payload.toUtf8()).object()));
    }

    void notAMapIsNoState()
    {
        QVERIFY(!GuestsState::from(QJsonValue()));
        QVERIFY(!GuestsState::from(QJsonArray{QJsonObject()}));
        // A text holding JSON is not parsed; only an actual object counts.
        QVERIFY(!GuestsState::from(QString("{}")));
        // Null stands for absent everywhere.
        QVERIFY(GuestsState::from(guestsJson(R"({"host":null,"guests":null,"max":null,"liveId":null})")));
    }

    void entriesThatAreNotMapsAreSkipped()
    {
        // Five of the seven entries are not maps, the empty list among them; the two that remain
        // keep their order.
        const auto s = GuestsState::from(guestsJson(R"({"guests":[1,"x",null,[],{"user":{"id":"a"}},true,{"user":{"id":"b"}}]})"));
        QVERIFY(s);
        QCOMPARE(idsOf(s->guests), (QStringList{"a", "b"}));
    }

    // Values such as 1e300 do not fit an integer, and converting them unchecked is undefined in
    // C++, so they must be bounded first. Of 5000 guests the first kMaxGuests are kept, starting
    // at g1.
    void floodsAreBounded()
    {
        const auto s = GuestsState::from(QJsonObject{{"layout", "GRID999999"},
                                                     {"seats", 1e300},
                                                     {"max", 1e12},
                                                     {"guests", seatedGuests(5000)},
                                                     {"host", QJsonObject{{"coins", 1e300}}}});
        QVERIFY(s);
        QCOMPARE(s->guests.size(), GuestsState::kMaxGuests);
        QCOMPARE(idsOf(s->guests).first(), QString("g1"));
        QCOMPARE(s->seats, GuestsState::kMaxSeats);
        QCOMPARE(s->max, GuestsState::kMaxGuests);
        // A wrapped conversion could come out negative, so the sign is what matters here.
        QVERIFY(s->hostCoins > 0);
        // The grid asks for far more cells than there are guests, so everyone kept is shown.
        QCOMPARE(s->shown().size(), GuestsState::kMaxGuests);
    }

    void layoutNamesAndIcons()
    {
        // The names compared below are the English ones, so the language is set first.
        I18n::instance()->set(QStringLiteral("en"));
        QCOMPARE(guestLayouts(), (QStringList{"SOLO", "SIDE", "GRID2", "GRID4", "GRID6", "GRID9", "TALK"}));
        QSet<char16_t> icons;
        for (const QString &l : guestLayouts()) {
            // A name equal to its key would mean that the layout has no text of its own.
            QVERIFY(guestLayoutName(l) != l);
            icons.insert(guestLayoutIcon(l));
        }
        // A set drops duplicates, so equal sizes prove that no two layouts share an icon.
        QCOMPARE(icons.size(), guestLayouts().size());
        QCOMPARE(guestLayoutName("TALK"), QString("Conversation (audio only)"));
        // An unknown layout borrows both the name and the icon of SOLO.
        QCOMPARE(guestLayoutName("WALL"), QString("Just me"));
        QCOMPARE(guestLayoutIcon("WALL"), guestLayoutIcon("SOLO"));
    }
};

TAMVO_TEST_MAIN(TestGuestsState)
#include "tst_guests_state.moc"

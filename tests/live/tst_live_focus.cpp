// The live focus registry and the live status map: pairing of covers and
// sound-only levels, route ownership, the inside flag settling after a frame,
// and the bounded status map with its repeats and malformed payloads.
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "live/LiveFocus.h"
#include "live/LiveStatus.h"

#include <QJsonObject>
#include <QSignalSpy>

using namespace tamvo::app;

// Exercises the process-wide focus registry and the LiveStatus singleton directly, with bare
// QObjects standing for rooms and QWidgets that are not shown for pages. Both outlive a case, so
// init() brings covers and sound-only levels back to rest, while routes and the inside flag are
// put back by the cases that set them. LiveStatus is not emptied between cases, so a status case
// seeds its user first or uses ids that no other case touches. Spies count notifications as well
// as values, since a repeat of the same state must stay silent.
class TestLiveFocus : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The registry lives for the process: each case starts from rest.
        while (LiveFocus::covers()->value() > 0)
            LiveFocus::uncover();
        LiveFocus::audioOnly()->set({});
    }

    void coverAndUncoverNeverBelowZero()
    {
        // The spy starts at rest, after init() has finished, so the clean-up of an earlier case is
        // not counted.
        QSignalSpy changed(LiveFocus::covers(), &IntNotifier::changed);
        // cover() returns the count from before the call, which is the level being covered: 0
        // here, while the count becomes 1.
        QCOMPARE(LiveFocus::cover(), 0);
        QCOMPARE(LiveFocus::covers()->value(), 1);
        QCOMPARE(LiveFocus::uncover(), 0);
        QCOMPARE(LiveFocus::uncover(), 0);
        QCOMPARE(LiveFocus::covers()->value(), 0);
        // Three calls but two changes, 0 to 1 and 1 to 0. The second uncover() finds 0 and tells
        // nobody.
        QCOMPARE(changed.size(), 2);
    }

    void keepLiveOverARoomListensTwice()
    {
        QObject room;
        QWidget page;
        LiveFocus::cover(); // the broadcast page
        const int level = LiveFocus::covers()->value();
        // A route recorded at the current level is what makes keepLiveOrCover() listen to the room
        // instead of covering it.
        LiveFocus::liveRoute(level, &room, &page, QStringLiteral("Luna ao vivo"));
        QSignalSpy audio(LiveFocus::audioOnly(), &LiveLevels::changed);

        // Two pages over the same room add the level twice. The closers take out one entry at a
        // time, so with level 1 the list goes [1, 1], [1], [] and the room keeps its sound until
        // both have run.
        auto first = LiveFocus::keepLiveOrCover();
        auto second = LiveFocus::keepLiveOrCover();
        QCOMPARE(LiveFocus::covers()->value(), level);
        QCOMPARE(LiveFocus::audioOnly()->value(), (QList<int>{level, level}));
        QCOMPARE(audio.size(), 2);
        first();
        QVERIFY(LiveFocus::audioOnlyAt(level));
        second();
        QVERIFY(!LiveFocus::audioOnlyAt(level));
        // Two entries added and two removed, one notification for each step.
        QCOMPARE(audio.size(), 4);
        // Nothing left to remove: no change told.
        LiveFocus::unlisten(level);
        QCOMPARE(audio.size(), 4);

        // init() does not clear routes, so the record must go here, before the room and page it
        // names leave scope.
        LiveFocus::forgetRoute(level, &room);
        LiveFocus::uncover();
    }

    void keepLiveWithoutARouteCovers()
    {
        // With no route at level 0 the call falls back to a plain cover, and the closer it returns
        // is the matching uncover.
        auto done = LiveFocus::keepLiveOrCover();
        QCOMPARE(LiveFocus::covers()->value(), 1);
        QVERIFY(LiveFocus::audioOnly()->value().isEmpty());
        // A room made now takes level 1; a shop over it stops it until closed.
        const int roomLevel = LiveFocus::covers()->value();
        const int shop = LiveFocus::cover();
        QCOMPARE(shop, roomLevel);
        // A room counts as covered while the count is above its own level: 2 over 1 with the shop
        // open, 1 over 1 once it closes.
        QVERIFY(LiveFocus::covers()->value() > roomLevel);
        LiveFocus::uncover();
        QVERIFY(LiveFocus::covers()->value() <= roomLevel);
        done();
        QCOMPARE(LiveFocus::covers()->value(), 0);
    }

    void routesBelongToTheirOwner()
    {
        QObject a, b;
        QWidget pageA, pageB;
        // Routes are keyed by the level number alone, so level 3 can be recorded while the cover
        // count is 0.
        LiveFocus::liveRoute(3, &a, &pageA, QStringLiteral("A"));
        LiveFocus::forgetRoute(3, &b);
        QVERIFY(LiveFocus::liveRouteAt(3).has_value());
        QCOMPARE(LiveFocus::liveRouteAt(3)->route.data(), &pageA);
        QCOMPARE(LiveFocus::liveRouteAt(3)->title, QString("A"));
        // A new record replaces the old one, and only its owner forgets it.
        LiveFocus::liveRoute(3, &b, &pageB, QStringLiteral("B"));
        // A replaced room that cleans up late must not take away the record of its successor.
        LiveFocus::forgetRoute(3, &a);
        QCOMPARE(LiveFocus::liveRouteAt(3)->title, QString("B"));
        LiveFocus::forgetRoute(3, &b);
        QVERIFY(!LiveFocus::liveRouteAt(3).has_value());
        QVERIFY(!LiveFocus::liveRouteAt(4).has_value());
    }

    void insideSettlesAfterTheFrame()
    {
        QObject a, b;
        QSignalSpy inside(LiveFocus::inside(), &BoolNotifier::changed);
        LiveFocus::setInside(&a, true);
        // setInside() does not change the value in the same call; QTRY_VERIFY then runs the event
        // loop until it settles.
        QVERIFY(!LiveFocus::inside()->value()); // not before the frame
        QTRY_VERIFY(LiveFocus::inside()->value());
        QCOMPARE(inside.size(), 1);

        // Two rooms swapping within one frame: only the final value counts.
        LiveFocus::setInside(&b, true);
        LiveFocus::setInside(&a, false);
        LiveFocus::setInside(&b, false);
        QTRY_VERIFY(!LiveFocus::inside()->value());
        QCOMPARE(inside.size(), 2);
        // True and back to false before the event loop runs ends where it began, so the count
        // stays at 2 even after the events are handled.
        LiveFocus::setInside(&a, true);
        LiveFocus::setInside(&a, false);
        QCoreApplication::processEvents();
        QCOMPARE(inside.size(), 2);
        QVERIFY(!LiveFocus::inside()->value());
    }

    void statusKeepsTheLatestPerUser_data()
    {
        // Every row starts with the user on L1. A refused payload therefore leaves "L1" and no
        // signal, while an accepted one without a usable live id gives an empty id and one signal.
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("live");
        QTest::newRow("text ids") << QJsonValue(QJsonObject{{"UserId", "u1"}, {"liveId", "L9"}}) << true << "L9";
        // Number ids are kept as text, so user 1 is later found as "1" and live 9 reads "9".
        QTest::newRow("number ids") << QJsonValue(QJsonObject{{"UserId", 1}, {"liveId", 9}}) << true << "9";
        QTest::newRow("null live") << QJsonValue(QJsonObject{{"UserId", "u1"}, {"liveId", QJsonValue::Null}}) << true << "";
        QTest::newRow("no live") << QJsonValue(QJsonObject{{"UserId", "u1"}}) << true << "";
        QTest::newRow("live of the wrong kind") << QJsonValue(QJsonObject{{"UserId", "u1"}, {"liveId", true}}) << true
                                                << "";
        QTest::newRow("not a map") << QJsonValue("u1") << false << "L1";
        QTest::newRow("no user") << QJsonValue(QJsonObject{{"liveId", "L9"}}) << false << "L1";
        QTest::newRow("null user") << QJsonValue(QJsonObject{{"UserId", QJsonValue::Null}, {"liveId", "L9"}}) << false
                                   << "L1";
        QTest::newRow("user as a map") << QJsonValue(QJsonObject{{"UserId", QJsonObject{}}, {"liveId", "L9"}}) << false
                                       << "L1";
    }

    void statusKeepsTheLatestPerUser()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(bool, changes);
        QFETCH(QString, live);
        LiveStatus *status = LiveStatus::instance();
        // toObject() on a payload that is not a map gives an empty object, so those rows fall to
        // "u1" and check that its state was left alone.
        const QString user = payload.toObject().value("UserId").isDouble() ? "1" : "u1";
        // Known as on L1 before each row.
        status->apply(QJsonObject{{"UserId", user}, {"liveId", "L1"}});
        // Created after the seeding, so the change to L1 is not counted.
        QSignalSpy changed(status, &LiveStatus::changed);
        status->apply(payload);
        QCOMPARE(changed.size(), changes ? 1 : 0);
        // "row" is the fallback for an unknown user; getting "" instead proves that the user is
        // known and not live.
        QCOMPARE(status->liveOf(user, "row"), live);
        // The same state again tells nobody.
        status->apply(payload);
        QCOMPARE(changed.size(), changes ? 1 : 0);
    }

    void statusFallsBackUntilKnown()
    {
        LiveStatus *status = LiveStatus::instance();
        QCOMPARE(status->liveOf("never-heard", "L1"), QString("L1"));
        QCOMPARE(status->liveOf("", "L1"), QString("L1"));
        // Known not live beats the row's value.
        status->apply(QJsonObject{{"UserId", "u7"}, {"liveId", QJsonValue::Null}});
        QCOMPARE(status->liveOf("u7", "L1"), QString());
    }

    void statusEvictsTheOldestUser()
    {
        LiveStatus *status = LiveStatus::instance();
        const QString first = QStringLiteral("evict-first");
        // The first user goes in before maxUsers others, so the last of the crowd finds the map
        // full and pushes it out.
        status->apply(QJsonObject{{"UserId", first}, {"liveId", "A"}});
        for (int i = 0; i < LiveStatus::maxUsers; ++i)
            status->apply(QJsonObject{{"UserId", QStringLiteral("crowd-%1").arg(i)}, {"liveId", "C"}});
        // Changing state keeps its place in the order, so a later newcomer
        // still evicts it first.
        QVERIFY(!status->knows(first));
        QCOMPARE(status->size(), LiveStatus::maxUsers);
        // crowd-0 is now the oldest. Its new state D does not move it to the back, so the newcomer
        // evicts it and not crowd-1.
        status->apply(QJsonObject{{"UserId", "crowd-0"}, {"liveId", "D"}});
        status->apply(QJsonObject{{"UserId", "newcomer"}, {"liveId", "E"}});
        QVERIFY(!status->knows("crowd-0"));
        QVERIFY(status->knows("crowd-1"));
        QCOMPARE(status->size(), LiveStatus::maxUsers);
    }

    void nowPillFollowsTheLanguage()
    {
        // The language is shared by the whole process, so the case ends by setting it back to
        // "pt". The same pill is measured twice, which shows that it reads the text anew.
        I18n::instance()->set("pt");
        LiveNowPill pill;
        const int pt = pill.sizeHint().width();
        I18n::instance()->set("en");
        QVERIFY(pill.sizeHint().width() < pt); // "LIVE" is shorter
        I18n::instance()->set("pt");
    }
};

TAMVO_TEST_MAIN(TestLiveFocus)
#include "tst_live_focus.moc"

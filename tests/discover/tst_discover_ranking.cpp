// The rankings and the gifter level page against the stand-in service: the
// choices and their requests, the rows' places, badges and taps, the own
// place, errors with retry, superseded replies; the level header, bar and
// tiers with their edge cases.
#include "support/SeenByUser.h"
#include "DiscoverTest.h"

#include "discover/MyLevel.h"
#include "discover/RankingPage.h"
#include "live/Level.h"
#include "room/LivePage.h"
#include "live/LiveRoomLinks.h"
#include "profile/PageRegistry.h"
#include "profile/UserProfile.h"
#include "ui/UiButtons.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

using namespace tamvo::app;

// Checks two pages that share one life cycle: each loads on opening and ends with either data() or
// error() set. The helpers push a page and wait for one of the two, so the same helper serves
// slots that expect success and slots that expect failure. Slots then steer the page by presses or
// choose(), find its parts by object name and compare them with the reply. Odd replies are put in
// the service by path before the load that should meet them.
class TestDiscoverRanking : public QObject {
    Q_OBJECT
    discover::Fixture f;

    // Gives null if the link yields no ranking page or nothing settles within 5 seconds. The
    // result may hold an error instead of data, so callers check which one they got.
    RankingPage *openRanking(bool embedded = false)
    {
        // The room's page comes through its link.
        auto *page = embedded ? new RankingPage(true)
                              : qobject_cast<RankingPage *>(LiveRoomLinks::instance().rankingPage());
        if (!page)
            return nullptr;
        f.push(page);
        if (!QTest::qWaitFor([&] { return page->data() || page->error(); }, 5000))
            return nullptr;
        return page;
    }

    // Searches the current page alone, so it is of use only while the ranking is on top of the
    // navigator. Callers index the result in the order of the reply's rows.
    QList<Panel *> rankRows() const { return f.nav->current()->findChildren<Panel *>("rankRow"); }

    // Takes the page from the registry, as the rest of the app would, and waits in the same way as
    // openRanking(). Each call pushes a new page.
    MyLevel *openLevel()
    {
        auto *page = qobject_cast<MyLevel *>(PageRegistry::myLevel());
        if (!page)
            return nullptr;
        f.push(page);
        if (!QTest::qWaitFor([&] { return page->data() || page->error(); }, 5000))
            return nullptr;
        return page;
    }

    QString textOf(const QString &name) const
    {
        auto *v = f.nav->current()->findChild<TextView *>(name);
        return v ? v->text() : QString("<none>");
    }

private slots:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.service.error())); }
    void init() { QVERIFY(f.begin()); }

    void choicesAskForTheirRankingAndTheOwnPlace()
    {
        RankingPage *page = openRanking();
        QVERIFY(page && page->data());
        QVERIFY(f.find<QWidget>("pageFrameAppBar"));
        // The first load needs no choice: streamers and day are the defaults.
        QCOMPARE(f.queries("GET", "/ranking").first(), (QJsonObject{{"type", "streamers"}, {"period", "day"}}));
        QCOMPARE(rankRows().size(), 5);
        QCOMPARE(textOf("rankingCaption"), QString("Moedas recebidas"));
        // Not a streamer: no own place on this ranking.
        QVERIFY(!f.find<QWidget>("rankingMine")->isVisible());
        // Streamers get no level badge, whatever their level.
        QVERIFY(!page->findChild<LevelBadge *>("rankLevel"));

        tamvo::test::press(f.find<QWidget>("rankingGifters"));
        // Works as a wait because a new choice clears data() first, which is checked openly in the
        // last step of this slot.
        QTRY_VERIFY(page->data());
        QCOMPARE(f.queries("GET", "/ranking").last(), (QJsonObject{{"type", "gifters"}, {"period", "day"}}));
        QCOMPARE(textOf("rankingCaption"), QString("Moedas enviadas"));
        TAMVO_VERIFY_SEEN(f.find<QWidget>("rankingMine"));
        const QJsonObject me = page->data()->value("me").toObject();
        QCOMPARE(me.value("coins").toInt(), 455);
        // The place is taken from the reply, since it depends on the other gifters; the coins are
        // fixed at 455.
        QCOMPARE(textOf("rankingMineText"), QString("Sua posição: #%1 · 455 moedas").arg(me.value("position").toInt()));
        tamvo::test::press(f.find<QWidget>("rankingWeek"));
        QTRY_VERIFY(page->data());
        // Changing the period keeps the type chosen before, so the two choices are independent.
        QCOMPARE(f.queries("GET", "/ranking").last(), (QJsonObject{{"type", "gifters"}, {"period", "week"}}));
        // The selected tab reloads the same ranking, spinner first.
        tamvo::test::press(f.find<QWidget>("rankingGifters"));
        // No polling here: the old ranking must be gone as soon as the press returns, before the
        // new reply can arrive.
        QVERIFY(!page->data());
        QVERIFY(f.find<QWidget>("rankingSpinner"));
        QTRY_VERIFY(page->data());
        // Four loads in all: the opening, gifters, week, and gifters pressed again.
        QCOMPARE(f.queries("GET", "/ranking").size(), 4);
        QCOMPARE(f.queries("GET", "/ranking").last(), (QJsonObject{{"type", "gifters"}, {"period", "week"}}));
    }

    void rowsDrawTheirPlaceBadgeAndOpen()
    {
        // One row for each case: place 3 with level 0, place 4 with level 12, a place given as
        // text with a user that is not a map, and a live person whose row has no coins.
        const QJsonArray rows{
            QJsonObject{{"position", 3}, {"user", QJsonObject{{"nickname", "Zero"}, {"username", "caio"}, {"level", 0}}}, {"coins", 10}},
            QJsonObject{{"position", 4}, {"user", QJsonObject{{"nickname", "Doze"}, {"level", 12}}}, {"coins", 9}},
            QJsonObject{{"position", "1"}, {"user", "nobody"}, {"coins", 8}},
            QJsonObject{{"position", 5}, {"liveId", "101"}, {"user", QJsonObject{{"nickname", "Luna"}, {"username", "luna"}, {"level", 30}}}},
        };
        f.service.set({{"discoverReplies", QJsonObject{{"/ranking", QJsonObject{{"rows", rows}, {"me", "first"}}}}}});
        RankingPage *page = openRanking(true);
        QVERIFY(page);
        // An empty argument leaves that choice as it is, here the period. The switch is needed for
        // the badges, which the streamers ranking does not draw; the reply is set by path, so both
        // rankings get these rows.
        page->choose("gifters", {});
        QTRY_VERIFY(page->data());
        QVERIFY(f.find<QWidget>("rankingHeading"));
        const QList<Panel *> drawn = rankRows();
        QCOMPARE(drawn.size(), 4);
        // Places 3 and 4 sit on either side of the limit: the third still gets a trophy, the
        // fourth a plain number.
        QVERIFY(drawn[0]->findChild<IconView *>("rankTrophy"));
        QVERIFY(!drawn[0]->findChild<LevelBadge *>("rankLevel")); // level 0
        QCOMPARE(drawn[1]->findChild<TextView *>("rankNumber")->text(), QString("4"));
        QCOMPARE(drawn[1]->findChild<LevelBadge *>("rankLevel")->level(), 12);
        // No usable place: no mark at all.
        QVERIFY(!drawn[2]->findChild<IconView *>("rankTrophy") && !drawn[2]->findChild<TextView *>("rankNumber"));
        QVERIFY(drawn[3]->findChild<QWidget *>("rankLiveAvatar"));
        QVERIFY(drawn[3]->findChild<LiveBadge *>());
        // `me` that is not a map: no strip.
        QVERIFY(!f.find<QWidget>("rankingMine")->isVisible());

        // A live person opens the broadcast, even on the gifters ranking.
        page->open(rows[3].toObject());
        auto *live = qobject_cast<LivePage *>(f.nav->current());
        QVERIFY(live);
        QCOMPARE(live->liveId(), QString("101"));
        // Brings the ranking back on top, so the next page found as current is the one opened by
        // the next call.
        f.nav->pop();
        page->open(rows[0].toObject());
        QVERIFY(qobject_cast<UserProfile *>(f.nav->current()));
    }

    void failuresEndInTheErrorStateWithRetry()
    {
        f.service.set({{"fail", QJsonObject{{"/ranking", QJsonObject{{"status", 500}, {"msg", "Ranking fora do ar."}}}}}});
        RankingPage *page = openRanking();
        QVERIFY(page && page->error());
        QCOMPARE(*page->error(), QString("Ranking fora do ar."));
        QVERIFY(f.shows("Ranking fora do ar."));
        // The retry meets another kind of failure: the request succeeds, but the body is a list
        // where a map is expected.
        f.service.set({{"fail", QJsonValue::Null}, {"discoverReplies", QJsonObject{{"/ranking", QJsonArray{1}}}}});
        tamvo::test::press(f.find<QWidget>("rankingRetry"));
        // Excluding the old text keeps the wait from ending on the error that was already there
        // before the retry.
        QTRY_VERIFY(page->error() && *page->error() != "Ranking fora do ar.");
        QCOMPARE(*page->error(), QString("Sem conexão com o Tamvo. Confira sua internet e tente de novo."));
        f.service.set({{"discoverReplies", QJsonValue::Null}, {"rankingEmpty", true}});
        // Choosing also leads out of the error state, without the retry button. The empty type
        // keeps streamers, and the text shown for no rows follows the chosen period.
        page->choose({}, "week");
        QTRY_VERIFY(page->data());
        QVERIFY(f.shows("O ranking da semana começa com o primeiro presente."));
    }

    void aSupersededChoiceIsDropped()
    {
        f.service.set({{"discoverSlow", QJsonObject{{"ranking:streamers:day", 700}}}});
        // Pushed directly, because openRanking() would wait for the slow first reply and there
        // would be nothing left to supersede.
        auto *page = f.push(new RankingPage(true));
        page->choose("gifters", {});
        QTRY_VERIFY(page->data());
        // `me` tells the two replies apart: the gifters ranking has an own place for this user,
        // the streamers ranking does not.
        QVERIFY(page->data()->value("me").isObject());
        // Outlasts the 700 set for the first request, so its late reply has arrived and would have
        // replaced the gifters by now.
        QTest::qWait(900);
        QCOMPARE(page->type(), QString("gifters"));
        QVERIFY(page->data()->value("me").isObject());
    }

    void levelPageHeaderBarAndTiers()
    {
        // Starts the session from a wrong level, so the 12 found in it below must have been
        // written by the page from its reply.
        Session::instance()->patchUser("level", 3);
        MyLevel *page = openLevel();
        QVERIFY(page && page->data());
        QCOMPARE(f.service.requests("GET", "/user/me/level").size(), 1);
        QCOMPARE(Session::instance()->user().value("level").toInt(), 12);
        QCOMPARE(textOf("levelTitle"), QString("Nível 12"));
        QCOMPARE(textOf("levelCoins"), QString("7.700 moedas enviadas em presentes"));
        QCOMPARE(textOf("levelLeft"), QString("Faltam 750 moedas para o nível 13"));
        // The share of the current level that is done: with 750 coins left, 0.4 means 500 of the
        // 1250 between levels 12 and 13.
        QCOMPARE(page->findChild<QWidget *>("levelBar")->property("fraction").toDouble(), 0.4);
        QCOMPARE(page->findChild<LevelBadge *>("levelHeaderBadge")->level(), 12);
        for (int level : {1, 5, 10})
            QVERIFY(page->findChild<QWidget *>(QString("tier_%1").arg(level))->property("reached").toBool());
        for (int level : {15, 50})
            QVERIFY(!page->findChild<QWidget *>(QString("tier_%1").arg(level))->property("reached").toBool());
        // The pattern needs the underscore, so the "tierPerk" texts inside the tiers are not
        // counted.
        QCOMPARE(page->findChildren<Panel *>(QRegularExpression("^tier_")).size(), 11);
        // The entry announcement sits in the tier that holds the entry level (20).
        QStringList perks;
        for (auto *v : page->findChild<QWidget *>("tier_20")->findChildren<TextView *>("tierPerk"))
            perks << v->text();
        QVERIFY(perks.contains("Aviso de entrada na live para todos"));
    }

    void levelEdges_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("left");
        QTest::addColumn<double>("fraction");
        // `current` and `next` are the coin totals where this level starts and the next begins.
        // Here 50 - 20 leaves 30 coins, and 20 / 50 fills 0.4 of the bar.
        QTest::newRow("no level yet") << QJsonObject{{"level", 0}, {"coins", 20}, {"current", 0}, {"next", 50}}
                                      << "Você ainda não tem nível" << "Faltam 30 moedas para o nível 1" << 0.4;
        // Without `next` there is nothing left to reach, so the bar is full and the text changes.
        QTest::newRow("top level") << QJsonObject{{"level", 50}, {"coins", 200000}, {"current", 125000}}
                                   << "Nível 50" << "Você chegou ao nível máximo!" << 1.0;
        // The span is 450 - 450 = 0, which must not be divided by; the bar counts as full.
        QTest::newRow("next equals current") << QJsonObject{{"level", 3}, {"coins", 450}, {"current", 450}, {"next", 450}}
                                             << "Nível 3" << "Faltam 0 moedas para o nível 4" << 1.0;
        // Both results are clamped: 800 - 900 would leave -100 coins, and 450 / 350 would overfill
        // the bar.
        QTest::newRow("coins beyond next") << QJsonObject{{"level", 3}, {"coins", 900}, {"current", 450}, {"next", 800}}
                                           << "Nível 3" << "Faltam 0 moedas para o nível 4" << 1.0;
        // The coins left are still 800 - 100 = 700, but the fraction would be -350 / 350 = -1 and
        // is held at 0.
        QTest::newRow("coins below current") << QJsonObject{{"level", 3}, {"coins", 100}, {"current", 450}, {"next", 800}}
                                             << "Nível 3" << "Faltam 700 moedas para o nível 4" << 0.0;
    }
    void levelEdges()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, title);
        QFETCH(QString, left);
        QFETCH(double, fraction);
        // QFETCH made a local copy, so the table row stays as it was. The single step has no level
        // on purpose, for the check at the end.
        reply.insert("steps", QJsonArray{QJsonObject{{"coins", 0}}});
        f.service.set({{"discoverReplies", QJsonObject{{"/user/me/level", reply}}}});
        MyLevel *page = openLevel();
        QVERIFY(page && page->data());
        QCOMPARE(textOf("levelTitle"), title);
        QCOMPARE(textOf("levelLeft"), left);
        // The floating-point compare is relative, which gives no tolerance around zero: the
        // expected 0.0 has to be met exactly.
        QCOMPARE(page->findChild<QWidget *>("levelBar")->property("fraction").toDouble(), fraction);
        QCOMPARE(page->findChild<QWidget *>("levelNoBadge") != nullptr, reply["level"].toInt() < 1);
        // A step without a level is the first tier.
        QVERIFY(page->findChild<QWidget *>("tier_1"));
    }

    void levelFailuresEndInTheErrorState()
    {
        f.service.set({{"fail", QJsonObject{{"/user/me/level", QJsonObject{{"status", 500}, {"msg", "Nível fora do ar."}}}}}});
        MyLevel *page = openLevel();
        QVERIFY(page && page->error());
        QVERIFY(f.find<QWidget>("levelError"));
        QVERIFY(f.shows("Nível fora do ar."));
        // The failed page is taken off first, and the second case gets a fresh one, so its error
        // cannot be left over from the first.
        f.nav->pop();
        f.service.set({{"fail", QJsonValue::Null}, {"discoverReplies", QJsonObject{{"/user/me/level", "nível"}}}});
        page = openLevel();
        QVERIFY(page && page->error());
        // A text in place of the map gives the unexpected-error message here, whereas the ranking
        // page answers a body of the wrong kind with its connection message.
        QCOMPARE(*page->error(), QString("Opa, deu um erro inesperado. Tente de novo."));
    }
};

TAMVO_TEST_MAIN(TestDiscoverRanking)
#include "tst_discover_ranking.moc"

// The studio's battles against the stand-in service with test sources and
// the demo broadcasts as scripted opponents: a named invitation linked, the
// other side's video on the stage, a start request, gifts on the bar, the
// result line once, leaving; invitations received refused, left to expire,
// and two at once, the one left accepted; the room of a broadcast in a battle
// with the other side's preview, a skewed local clock and the result line
// once, and with the other side's guests over its seat.
#include "BattleE2eFixture.h"
#include "support/SeenByUser.h"

#include "core/Session.h"
#include "guests/BattleStage.h"
#include "guests/GuestTile.h"
#include "room/LivePage.h"
#include "room/LiveRoom.h"
#include "ui/UiButtons.h"

#include <QLabel>
#include <QJsonArray>
#include <QLineEdit>

using namespace tamvo::app;

class TestBattleE2e : public QObject, BattleE2eFixture {
    Q_OBJECT

    // Ana in the room of Luna's broadcast (101), once it shows its battle.
    LiveRoom *watchLuna(QSize window = {420, 860})
    {
        if (!tamvo::test::signInWithNavigator(service, "ana@tamvo.test", nav, window))
            return nullptr;
        Realtime::instance()->connect();
        if (!QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000))
            return nullptr;
        auto *page = LivePage::open(nav.get(), "101", {}, false);
        if (!QTest::qWaitFor([&] { return page->room() && page->room()->state().battle; }, 10000))
            return nullptr;
        return page->room();
    }

private slots:
    void initTestCase() { startService(); }
    void init() { resetService(); }
    void cleanup() { closeWindow(); }

    void namedInvitationToResult()
    {
        service.set({{"battleSeconds", 3}, {"battleResultMs", 60000}});
        service.call("POST", "/__test/battle/script", {{"liveId", "101"}, {"invite", "accept"}, {"request", "accept"}, {"delayMs", 1500}});
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        sheet->invite(QString("3"));
        QVERIFY(QTest::qWaitFor([&] { return studio->state().pendingBattle.has_value(); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Esperando Luna aceitar a batalha..."); }, 3000));

        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        QVERIFY(!studio->state().pendingBattle);
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(stage);
        QVERIFY(QTest::qWaitFor([&] { return stage->isVisible(); }, 3000));
        QVERIFY2(QTest::qWaitFor([&] { return stage->feed("101") && stage->feed("101")->hasVideo; }, tamvo::test::mediaWaitMs(20000)),
                 "the other side's video never arrived");

        menu(studio, "start");
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "ACTIVE"; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !stage->clockText().isEmpty(); }, 3000));
        act("101", "gift", {{"to", "500"}, {"userId", 312}});
        QVERIFY(QTest::qWaitFor([&] { return stage->findChild<BattleScoreBar *>()->targetShare() > 0.9; }, 5000));
        QCOMPARE(stage->findChild<BattleMvps *>("battleMvpsLeft")->entries().size(), 1);

        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "RESULT"; }, 8000));
        act("101", "gift", {{"to", "101"}}); // gifts after the end change nothing and repeat no line
        QTest::qWait(300);
        int lines = 0;
        for (const LiveEvent &e : studio->state().chat)
            lines += e.text == "Rafa venceu a batalha!";
        QCOMPARE(lines, 1);
        QCOMPARE(stage->seatOf("500")->resultText(), QString("VITÓRIA"));

        menu(studio, "end"); // takes the result off screen, without asking
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        menu(studio, "leave");
        QVERIFY(tamvo::test::answerConfirm(studio, true));
        QVERIFY(QTest::qWaitFor([&] { return !studio->state().battle; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !stage->isVisible(); }, 3000));
    }

    void invitationsReceived()
    {
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        const QString me = studio->liveId();

        // Refused: the dialog's answer declines.
        const QString refused = battleIdText(act("103", "invite", {{"target", me}}).value("battle").toObject().value("id"));
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        inviteDialog()->findChild<QAbstractButton *>("battleInviteRefuse")->click();
        QVERIFY(QTest::qWaitFor([&] { return service.call("GET", "/__test/battle/" + refused).value("status").toString() == "DECLINED"; }, 5000));

        // Left to expire: the service's end closes the dialog.
        service.set({{"battleInviteMs", 400}});
        act("101", "invite", {{"target", me}});
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 0; }, 5000));
        QVERIFY(!studio->state().battle);

        // Two at once: cancelling the first closes only its own dialog.
        service.set({{"battleInviteMs", 30000}});
        act("101", "invite", {{"target", me}});
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 1; }, 5000));
        act("102", "invite", {{"target", me}, {"mode", "together"}});
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 2; }, 5000));
        act("101", "decline");
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 1; }, 5000));
        QDialog *left = inviteDialog();
        QCOMPARE(left->findChild<QLabel *>("battleInviteTitle")->text(), QString("Convite para live juntos"));
        left->findChild<QAbstractButton *>("battleInviteAccept")->click();
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        QCOMPARE(battleOtherLiveIds(studio->state().battle, me), QStringList{"102"});
    }

    void roomWatchesABattle()
    {
        service.set({{"battleSeconds", 4}, {"battleResultMs", 60000}});
        service.call("POST", "/__test/battle/script", {{"liveId", "102"}, {"invite", "accept"}, {"request", "accept"}, {"delayMs", 50}});
        QVERIFY(!act("101", "invite", {{"target", "102"}}).isEmpty());
        LiveRoom *room = watchLuna();
        QVERIFY(room);
        BattleStage *stage = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (stage = room->findChild<BattleStage *>()) && stage->isVisible(); }, 5000));
        QVERIFY2(QTest::qWaitFor([&] { return stage->feed("102") && stage->feed("102")->hasVideo; }, tamvo::test::mediaWaitMs(20000)),
                 "the other side's preview never arrived");

        // A local clock a minute fast reads the service's time through the record's `now`.
        stage->setClock([] { return QDateTime::currentDateTimeUtc().addSecs(60); });
        act("101", "request");
        QVERIFY(QTest::qWaitFor([&] { return room->state().battle->value("status").toString() == "ACTIVE"; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return stage->secondsLeft() <= 4 && stage->secondsLeft() >= 2; }, 3000));
        act("102", "gift", {{"to", "101"}, {"userId", 312}});
        QVERIFY(QTest::qWaitFor([&] { return room->state().battle->value("status").toString() == "RESULT"; }, 8000));
        act("102", "gift", {{"to", "102"}});
        QTest::qWait(300);
        int lines = 0;
        for (const LiveEvent &e : room->state().chat)
            lines += e.text == "Luna venceu a batalha!";
        QCOMPARE(lines, 1);
    }

    // At a phone's size the battle stage keeps its room in the room's column:
    // the gifters' row lies above the chat, and a press on it is its own.
    void roomStageAboveTheChat()
    {
        service.set({{"battleSeconds", 60}, {"battleResultMs", 60000}});
        script("102", "accept", "accept", 50);
        QVERIFY(!act("101", "invite", {{"target", "102"}}).isEmpty());
        LiveRoom *room = watchLuna({480, 860});
        QVERIFY(room);
        act("101", "request");
        QVERIFY(QTest::qWaitFor([&] { return room->state().battle->value("status").toString() == "ACTIVE"; }, 5000));
        BattleStage *stage = nullptr;
        QTRY_VERIFY((stage = room->findChild<BattleStage *>()) && stage->isVisible());
        auto onWindow = [](const QWidget *w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); };
        QWidget *chat = room->findChild<QWidget *>("roomChat");
        QVERIFY(chat);
        for (const char *name : {"battleMvpsLeft", "battleMvpsRight"}) {
            auto *gifters = stage->findChild<QWidget *>(name);
            TAMVO_TRY_VERIFY_SEEN(gifters);
            QTRY_VERIFY2(onWindow(gifters).bottom() < onWindow(chat).top(),
                         qPrintable(QString("%1 ends at %2, the chat starts at %3")
                                        .arg(name).arg(onWindow(gifters).bottom()).arg(onWindow(chat).top())));
        }
        // Nothing below is pushed out for it.
        TAMVO_TRY_VERIFY_SEEN(room->findChild<QWidget *>("roomChatInput"));
    }

    // The room of a broadcast linked with one other: that side's guests as
    // tiles over its seat, from the join and from its later seat changes,
    // and none of its guest lines in this room's chat.
    void roomShowsTheOtherSidesGuests()
    {
        auto sit = [&](int userId) {
            service.call("POST", "/__test/guests/act", {{"liveId", "102"}, {"userId", userId}, {"act", "sit"}, {"tone", false}});
        };
        sit(7); // Duda, seated before the link
        script("102", "accept", "accept", 50);
        const QString id = battleIdText(act("101", "invite", {{"target", "102"}}).value("battle").toObject().value("id"));
        QVERIFY(QTest::qWaitFor([&] { return service.call("GET", "/__test/battle/" + id).value("status").toString() == "LINKED"; }, 5000));
        LiveRoom *room = watchLuna();
        QVERIFY(room);
        BattleStage *stage = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (stage = room->findChild<BattleStage *>()) && stage->isVisible() && stage->seatOf("102"); }, 5000));
        auto tiles = [&] {
            QList<GuestTile *> shown;
            for (GuestTile *t : stage->findChildren<GuestTile *>("battleTheirGuest"))
                if (t->isVisible())
                    shown.append(t);
            return shown;
        };
        QVERIFY(QTest::qWaitFor([&] { return tiles().size() == 1; }, 5000));
        QCOMPARE(tiles().first()->seat().user.value("id").toInt(), 7);
        QVERIFY2(QTest::qWaitFor([&] { return tiles().first()->videoShown(); }, tamvo::test::mediaWaitMs(20000)),
                 "the other side's guest never showed its video");
        // In the other side's half of the stage, clear of my own seat.
        auto onTheirSide = [&](const GuestTile *t) {
            const QRect theirs = stage->seatOf("102")->geometry();
            return t->geometry().left() >= theirs.left() && t->geometry().right() <= theirs.right()
                   && !stage->seatOf("101")->geometry().intersects(t->geometry());
        };
        QVERIFY(onTheirSide(tiles().first()));

        sit(8); // Theo, seated while linked
        QVERIFY(QTest::qWaitFor([&] { return tiles().size() == 2; }, 5000));
        for (GuestTile *t : tiles())
            QVERIFY(onTheirSide(t) && stage->seatOf("102")->geometry().contains(t->geometry()));
        for (const LiveEvent &e : room->state().chat)
            QVERIFY2(!e.text.contains("Theo") && !e.text.contains("Duda"), qPrintable(e.text));
    }

    // The invite sheet's picks and sides: what fits a format, what it drops
    // when the format shrinks, and the invitations it sends.
    void inviteSheetPicks()
    {
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        // While the opponents load, the spinner.
        QVERIFY(qobject_cast<Spinner *>(sheet->findChild<QWidget *>("battleInviteLoading")));
        QVERIFY(QTest::qWaitFor([&] { return sheet->findChild<QWidget *>("battleOpponent_5"); }, 5000));
        sheet->setFormat({3, "TEAMS"});
        sheet->togglePick("3");
        sheet->togglePick("4");
        sheet->togglePick("5"); // no free slot left
        QCOMPARE(sheet->picked(), (QStringList{"3", "4"}));
        QCOMPARE(sheet->sideOf("3"), 0);
        QCOMPARE(sheet->sideOf("4"), 1);
        QCOMPARE(sheet->mainLabel(), QString("Enviar convites"));
        sheet->setFormat({2, "SOLO"});
        QCOMPARE(sheet->picked(), QStringList{"3"});
        sheet->setFormat({4, "TEAMS"});
        sheet->togglePick("4");
        sheet->setSide("4", 0);
        QCOMPARE(sheet->mainLabel(), QString("Enviar convites (1 sorteados)"));
        sheet->inviteMany(); // two with me in a 2 against 2: refused before sending
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("No 2 contra 2, escolha 1 pessoa para o seu time e 2 contra."); }, 3000));
        QCOMPARE(service.requests("POST", "/live/battle").size(), 0);
        sheet->togglePick("3");
        sheet->togglePick("4");
        QCOMPARE(sheet->mainLabel(), QString("Enviar convites (3 sorteados)"));
        sheet->inviteMany();
        QVERIFY(QTest::qWaitFor([&] { return studio->state().pendingBattle.has_value(); }, 5000));
        const QJsonObject body = tamvo::test::bodyOf(service.requests("POST", "/live/battle").at(0));
        QCOMPARE(body.value("kind").toString(), QString("teams"));
        QJsonArray teams;
        for (const QJsonValue &i : body.value("invites").toArray()) {
            QVERIFY(i.toObject().value("random").toBool());
            teams.append(i.toObject().value("team"));
        }
        QCOMPARE(teams, (QJsonArray{0, 1, 1}));
        QCOMPARE(studio->state().pendingBattle->value("size").toInt(), 4);
    }

    // Start requests both ways: refused by the other side (a notice with its
    // name), asked by the other side and accepted in the dialog.
    void startRequests()
    {
        service.call("POST", "/__test/battle/script", {{"liveId", "102"}, {"invite", "accept"}, {"request", "decline"}, {"delayMs", 200}});
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        QVERIFY(!service.call("POST", "/live/battle", {{"LiveId", studio->liveId()}, {"mode", "battle"}, {"StreamerId", 4}}, nullptr,
                              Session::instance()->token().toUtf8()).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        menu(studio, "start");
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Caio ao vivo recusou a batalha."); }, 5000));
        QVERIFY(!studio->state().battle->value("request").isObject());

        act("102", "request");
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        QCOMPARE(inviteDialog()->findChild<QLabel *>("battleInviteTitle")->text(), QString("Batalha"));
        inviteDialog()->findChild<QAbstractButton *>("battleInviteAccept")->click();
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "ACTIVE"; }, 5000));
    }

    // Three lives each for itself: an opponent that freezes leaves the stage
    // with one chat line; the other two stay linked.
    void opponentFreezes()
    {
        for (const char *id : {"101", "102"})
            service.call("POST", "/__test/battle/script", {{"liveId", id}, {"invite", "accept"}, {"delayMs", 100}});
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        const QJsonObject invites{{"LiveId", studio->liveId()}, {"mode", "battle"}, {"kind", "solo"},
                                  {"invites", QJsonArray{QJsonObject{{"StreamerId", 3}}, QJsonObject{{"StreamerId", 4}}}}};
        QVERIFY(!service.call("POST", "/live/battle", invites, nullptr, Session::instance()->token().toUtf8()).isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(QTest::qWaitFor([&] { return stage->seatOf("101") && stage->seatOf("102"); }, 3000));
        act("101", "freeze");
        QVERIFY(QTest::qWaitFor([&] { return battleOtherLiveIds(studio->state().battle, studio->liveId()) == QStringList{"102"}; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !stage->seatOf("101"); }, 3000));
        int lines = 0;
        for (const LiveEvent &e : studio->state().chat)
            lines += e.text == "Luna travou e saiu da batalha.";
        QCOMPARE(lines, 1);
    }
};

TAMVO_TEST_MAIN(TestBattleE2e)
#include "tst_battle_e2e.moc"

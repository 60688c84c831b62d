// The studio's links against the stand-in service with the demo broadcasts
// as scripted opponents: a random opponent drawn and linked, start requests
// that run out, are withdrawn or are refused in the dialog, the lobby of
// three refilling a declined slot, a joint broadcast turned into a battle,
// and the studio's own video stopping until the service freezes it out.
#include "BattleE2eFixture.h"

#include "core/Session.h"
#include "engine/media/MediaTrack.h"
#include "guests/BattleDialogs.h"
#include "guests/BattleSeat.h"
#include "guests/BattleStage.h"
#include "media/LiveMediaPublisher.h"
#include "ui/UiText.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

using namespace tamvo::app;

class TestBattleLinks : public QObject, BattleE2eFixture {
    Q_OBJECT

    // Links the studio with Luna's broadcast (101) by its own call.
    bool linkWithLuna(LiveStudio *studio, const char *mode = "battle")
    {
        const QJsonObject body{{"LiveId", studio->liveId()}, {"mode", mode}, {"StreamerId", 3}};
        if (service.call("POST", "/live/battle", body, nullptr, Session::instance()->token().toUtf8()).isEmpty())
            return false;
        return QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000);
    }
    QJsonValue request(const LiveStudio *studio) const { return studio->state().battle->value("request"); }
    QString waitPill(const LiveStudio *studio) const
    {
        auto *pill = studio->findChild<QWidget *>("studioBattleWaitPill");
        if (!pill || !pill->isVisible())
            return {};
        auto *text = pill->findChild<TextView *>();
        return text ? text->text() : QString();
    }

private slots:
    void initTestCase() { startService(); }
    void init() { resetService(); }
    void cleanup() { closeWindow(); }

    // "Sortear" sends no name; whichever free broadcast the service draws is linked and shown.
    void randomOpponentLinks()
    {
        for (const char *id : {"101", "102", "103"})
            script(id, "accept", "accept", 200);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        BattleInviteSheet *sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        sheet->invite(std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return studio->state().pendingBattle || studio->state().battle; }, 5000));
        const QJsonObject body = tamvo::test::bodyOf(service.requests("POST", "/live/battle").at(0));
        QVERIFY(body.value("random").toBool());
        QVERIFY(!body.contains("StreamerId"));

        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        QVERIFY(!studio->state().pendingBattle);
        const QStringList others = battleOtherLiveIds(studio->state().battle, studio->liveId());
        QCOMPARE(others.size(), 1);
        QVERIFY((QStringList{"101", "102", "103"}).contains(others.first()));
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(stage);
        QVERIFY(QTest::qWaitFor([&] { return stage->isVisible() && stage->seatOf(others.first()); }, 3000));
        QVERIFY2(QTest::qWaitFor([&] { return stage->feed(others.first()) && stage->feed(others.first())->hasVideo; },
                                 tamvo::test::mediaWaitMs(20000)),
                 "the drawn side's video never arrived");
    }

    // The studio's own request unanswered until it runs out, then one
    // withdrawn from the menu; one of the other side's left to run out.
    void startRequestsRunOut()
    {
        service.set({{"battleInviteMs", 1500}});
        script("101", "accept", "ignore", 100);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        QVERIFY(linkWithLuna(studio));

        menu(studio, "start");
        QVERIFY(QTest::qWaitFor([&] { return request(studio).isObject(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return waitPill(studio) == "Esperando Luna aceitar a batalha..."; }, 3000));
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Luna não respondeu ao pedido de batalha."); }, 5000));
        QVERIFY(!request(studio).isObject());
        QVERIFY(QTest::qWaitFor([&] { return waitPill(studio).isEmpty(); }, 3000));
        QCOMPARE(status(studio), QString("LINKED"));

        service.set({{"battleInviteMs", 30000}});
        menu(studio, "start");
        QVERIFY(QTest::qWaitFor([&] { return request(studio).isObject(); }, 5000));
        menu(studio, "cancel");
        QVERIFY(QTest::qWaitFor([&] { return !request(studio).isObject(); }, 5000));
        const QString id = battleIdText(studio->state().battle->value("id"));
        QVERIFY(service.call("GET", "/__test/battle/" + id).value("request").isNull());
        QCOMPARE(status(studio), QString("LINKED"));
        QVERIFY(!tamvo::test::shown("Luna recusou a batalha."));

        // Theirs, left unanswered: the dialog of a request that ran out goes with it.
        service.set({{"battleInviteMs", 1000}});
        act("101", "request");
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("O pedido de batalha não foi respondido a tempo."); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 0; }, 3000));
        QVERIFY(!request(studio).isObject());
        QCOMPARE(status(studio), QString("LINKED"));
    }

    // Theirs refused in the dialog: the service ends it as declined by this
    // live and tells Luna, and the studio stays linked without a notice of
    // its own answer. Theirs withdrawn by Luna takes its dialog with it. An
    // invitation received while linked is passed over.
    void theirStartRequestRefused()
    {
        script("101", "accept", "ignore", 100);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        QVERIFY(linkWithLuna(studio));
        const QString id = battleIdText(studio->state().battle->value("id"));
        const auto toldLuna = [&](const QString &fate) {
            int n = 0;
            for (const QJsonValue &e : service.call("GET", "/__test/battle/" + id).value("told").toArray())
                n += e["liveId"] == "101" && e["event"] == "battle:update" && e["request"] == fate && e["by"] == studio->liveId();
            return n;
        };

        // An invitation to another battle while linked asks nothing: by the
        // time Luna's request (sent after it) shows, it has been passed over.
        const QJsonObject elsewhere{{"id", 77}, {"status", "INVITED"}, {"mode", "BATTLE"}, {"size", 2}, {"host", "103"},
                                    {"members", QJsonArray{QJsonObject{{"liveId", "103"}, {"slot", 0}, {"status", "ACCEPTED"}},
                                                           QJsonObject{{"liveId", studio->liveId()}, {"slot", 1}, {"status", "INVITED"}}}}};
        service.emitEvent("battle:invite", QJsonObject{{"battle", elsewhere}},
                          "user:" + battleIdText(Session::instance()->user().value("id")));
        act("101", "request");
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        QCOMPARE(openInvites(), 1);
        QCOMPARE(openBattleAsks("77"), 0);
        QCOMPARE(inviteDialog()->findChild<QLabel *>("battleInviteTitle")->text(), QString("Batalha"));
        inviteDialog()->findChild<QAbstractButton *>("battleInviteRefuse")->click();
        QVERIFY(QTest::qWaitFor([&] { return toldLuna("DECLINED") == 1; }, 5000));
        const QJsonObject record = service.call("GET", "/__test/battle/" + id);
        QVERIFY(record.value("request").isNull());
        QCOMPARE(record.value("status").toString(), QString("LINKED"));
        QVERIFY(QTest::qWaitFor([&] { return !request(studio).isObject(); }, 3000));
        QCOMPARE(openInvites(), 0);
        QCOMPARE(status(studio), QString("LINKED"));
        QVERIFY(!tamvo::test::shown("Rafa recusou a batalha."));
        QVERIFY(!tamvo::test::shown("O pedido de batalha foi recusado."));

        act("101", "request");
        QVERIFY(QTest::qWaitFor([&] { return inviteDialog(); }, 5000));
        act("101", "decline"); // her own request: withdrawn
        QVERIFY(QTest::qWaitFor([&] { return openInvites() == 0; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !request(studio).isObject(); }, 3000));
        QVERIFY(!tamvo::test::shown("Luna recusou a batalha."));
        QCOMPARE(status(studio), QString("LINKED"));
    }

    // Three lives: Luna declines, the host's lobby calls Bia into her slot.
    void lobbyRefillsADeclinedSlot()
    {
        script("101", "decline", "accept", 200);
        script("102", "accept", "accept", 600);
        script("103", "accept", "accept", 200);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        // Watched: once closed and deleted, a new sheet may take its address.
        QPointer<BattleInviteSheet> sheet = openInviteSheet(studio, "battle");
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitFor([&] { return sheet->findChild<QWidget *>("battleOpponent_4"); }, 5000));
        sheet->setFormat({3, "SOLO"});
        sheet->togglePick("3");
        sheet->togglePick("4");
        sheet->inviteMany();
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Luna recusou a batalha."); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Vaga aberta: toque em Convites para chamar outra pessoa."); }, 5000));
        QVERIFY(!studio->state().battle);

        studio->openBattle();
        QWidget *row = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (row = studio->window()->findChild<QWidget *>("battleLobbyRow_1")) && row->isVisible(); }, 3000));
        QCOMPARE(studio->window()->findChildren<QPushButton *>("battleLobbyRefill").size(), 1);
        row->findChild<QPushButton *>("battleLobbyRefill")->click();
        BattleInviteSheet *pick = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (pick = inviteSheet(studio)) && pick != sheet.data() && pick->findChild<QWidget *>("battleOpponent_5"); }, 5000));
        pick->invite(QString("5"));

        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        QStringList others = battleOtherLiveIds(studio->state().battle, studio->liveId());
        others.sort();
        QCOMPARE(others, (QStringList{"102", "103"}));
        const QJsonArray refills = service.requests("POST", QString("/live/battle/%1/invite").arg(battleIdText(studio->state().battle->value("id"))));
        QCOMPARE(refills.size(), 1);
        const QJsonObject body = tamvo::test::bodyOf(refills.at(0));
        QCOMPARE(body.value("slot").toInt(), 1);
        QCOMPARE(body.value("StreamerId").toString(), QString("5"));
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(QTest::qWaitFor([&] { return stage->seatOf("102") && stage->seatOf("103") && !stage->seatOf("101"); }, 3000));
    }

    // "Live juntos" scores nothing until the menu's start turns it into a battle.
    void togetherTurnsIntoBattle()
    {
        service.set({{"battleSeconds", 60}});
        script("101", "accept", "accept", 200);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        BattleInviteSheet *sheet = openInviteSheet(studio, "together");
        QVERIFY(sheet);
        sheet->invite(QString("3"));
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Esperando Luna aceitar a live juntos..."); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "LINKED"; }, 5000));
        QCOMPARE(studio->state().battle->value("mode").toString(), QString("TOGETHER"));
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(QTest::qWaitFor([&] { return stage->isVisible() && stage->seatOf("101"); }, 3000));
        auto *bar = stage->findChild<BattleScoreBar *>();
        QVERIFY(!bar->isVisible());
        QVERIFY(stage->clockText().isEmpty());

        menu(studio, "start");
        QVERIFY(QTest::qWaitFor([&] { return status(studio) == "ACTIVE"; }, 5000));
        QCOMPARE(studio->state().battle->value("mode").toString(), QString("BATTLE"));
        QVERIFY(QTest::qWaitFor([&] { return bar->isVisible() && !stage->clockText().isEmpty(); }, 3000));
    }

    // The studio's camera stops: heartbeats report no video until the
    // service freezes it out of the battle; the notice shows and the stage goes.
    void ownVideoStopsAndFreezes()
    {
        Timers::setScale(0.2); // a heartbeat a second while linked
        service.set({{"battleFreezeMs", 1500}});
        script("101", "accept", "accept", 100);
        LiveStudio *studio = onAir();
        QVERIFY(studio);
        QVERIFY(linkWithLuna(studio));
        auto *stage = studio->findChild<BattleStage *>();
        QVERIFY(QTest::qWaitFor([&] { return stage->isVisible(); }, 3000));
        // Beats with video keep the link.
        const QString beats = QString("/live/%1/heartbeat").arg(studio->liveId());
        const int before = service.requests("POST", beats).size();
        QVERIFY(QTest::qWaitFor([&] { return service.requests("POST", beats).size() >= before + 3; }, 10000));
        QCOMPARE(status(studio), QString("LINKED"));

        studio->publisher()->videoTrack()->stop();
        QVERIFY(QTest::qWaitFor([] { return tamvo::test::shown("Você ficou travado por mais de 20 segundos e saiu da batalha."); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !studio->state().battle; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !stage->isVisible(); }, 3000));
        QCOMPARE(chatLines(studio, "A live travou por mais de 20 segundos e saiu da batalha."), 1);
    }
};

TAMVO_TEST_MAIN(TestBattleLinks)
#include "tst_battle_links.moc"

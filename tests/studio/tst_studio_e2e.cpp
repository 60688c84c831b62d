// The studio against the stand-in service with test sources: going live
// (the watcher receives the stream), heartbeats on a fixed clock, every way a
// broadcast ends, failed starts and the next press, scripted viewers and
// moderation, away and minimised, republishing, and the look it tells the
// viewers about.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Clock.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"
#include "live/LiveFocus.h"
#include "look/LiveFxLook.h"
#include "media/LiveMedia.h"
#include "media/LiveMediaPublisher.h"
#include "engine/media/MediaEngine.h"
#include "profile/Report.h"
#include "shell/Home.h"
#include "studio/GoLive.h"
#include "studio/LiveStudio.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <optional>

using namespace tamvo::app;
using tamvo::test::json;

class TestStudioE2e : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::unique_ptr<Navigator> nav;
    qint64 clockMs = 0;
    std::optional<Clock::Override> clock; // each test's, from init to cleanup

    bool signIn(const QString &who = "rafa@tamvo.test")
    {
        if (!tamvo::test::signInWithNavigator(service, who, nav, {480, 860}))
            return false;
        Realtime::instance()->connect();
        return QTest::qWaitFor([] { return Realtime::instance()->isConnected(); }, 10000);
    }

    LiveStudio *openStudio()
    {
        LiveStudio::open(nav.get());
        LiveStudio *studio = nullptr;
        if (!QTest::qWaitFor([&] { return (studio = qobject_cast<LiveStudio *>(nav->current())); }, 5000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return studio->state().cameraReady; }, 10000))
            return nullptr;
        return studio;
    }

    // Presses "Iniciar live" and waits until the room was joined.
    bool goLive(LiveStudio *studio, const QString &title = {})
    {
        if (!title.isEmpty())
            tamvo::test::type(studio->findChild<QLineEdit *>("studioTitle"), title);
        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        const bool ok = QTest::qWaitFor([&] { return studio->onAir() && studio->subscriptionCount() == 19; },
                               tamvo::test::mediaWaitMs(20000));
        if (!ok) {
            // Where the start stopped, for a failure seen only under load.
            const auto &s = studio->state();
            qWarning() << "not on air: starting" << s.starting << "live" << bool(s.live) << "note"
                       << s.startNote.value_or("-") << "subscriptions" << studio->subscriptionCount() << "shown"
                       << tamvo::test::ShownTexts::instance()->texts;
        }
        return ok;
    }

    QJsonObject call(const QString &path, const QJsonObject &body)
    {
        int status = 0;
        return service.call("POST", path, body, &status);
    }
    void viewer(const QString &id, int userId, const QString &act, const QJsonObject &extra = {})
    {
        QJsonObject body = extra;
        body["liveId"] = id;
        body["userId"] = userId;
        body["act"] = act;
        call("/__test/studio/viewer", body);
    }

    QDialog *summary() { return tamvo::test::openDialog("summaryDialog"); }
    QString summaryValue(QDialog *d, const char *row)
    {
        auto *label = d->findChild<QLabel *>(QString::fromLatin1(row) + "Value");
        return label ? label->text() : QString();
    }
    int heartbeats(const QString &id) { return service.requests("POST", "/live/" + id + "/heartbeat").size(); }
    QJsonArray ends(const QString &id) { return service.requests("POST", "/live/" + id + "/end"); }
    QJsonArray mediaFlags(const QString &id) { return service.requests("PUT", "/live/" + id + "/guests/media"); }

private slots:
    void initTestCase()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        AppTheme::loadFonts();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        // The heartbeat timer's own ticks stay out of the way of the fixed clock.
        Timers::setScale(100.0);
        clock.emplace([this] { return clockMs; });
        clockMs = 1'000'000;
        service.reset();
        I18n::instance()->set("pt");
        QVERIFY(signIn());
        tamvo::test::ShownTexts::instance()->texts.clear();
    }

    void cleanup()
    {
        nav.reset();
        clock.reset();
        QTRY_COMPARE(LiveFocus::covers()->value(), 0);
    }

    // From the preview to on air: the broadcast is created with the title,
    // the watcher receives the stream, heartbeats follow the clock, scripted
    // viewers count, and the streamer's end shows the summary and closes.
    void goLiveAndEnd()
    {
        LiveStudio *studio = openStudio();
        QVERIFY(studio);
        QCOMPARE(LiveFocus::covers()->value(), 1);
        QVERIFY(studio->findChild<QWidget *>("studioGoLive")->isEnabled());
        QVERIFY(goLive(studio, "Minha live"));
        QCOMPARE(tamvo::test::bodyOf(service.requests("POST", "/live").at(0)).value("title").toString(), QString("Minha live"));
        const QString id = studio->liveId();
        QCOMPARE(id, QString("500"));
        // The rates of the guest state the join brought, not the start reply's (900, 450).
        QCOMPARE(studio->publisher()->kbps.value("full"), 1500);
        QCOMPARE(studio->publisher()->kbps.value("half"), 500);
        QVERIFY(studio->findChild<QWidget *>("studioOnAir")->isVisible());

        call("/__test/studio/watch", {{"liveId", id}});
        QTRY_VERIFY_WITH_TIMEOUT(service.call("GET", "/__test/studio/watched/" + id).value("video").toInt() > 10,
                                 tamvo::test::mediaWaitMs(15000));
        QTRY_VERIFY(service.call("GET", "/__test/studio/watched/" + id).value("audio").toInt() > 10);

        // Ticks every 5 s: beats at 5, 25 and 45 s; with a battle every tick.
        const QList<int> expected = {1, 1, 1, 1, 2, 2, 2, 2, 3};
        for (int i = 0; i < expected.size(); ++i) {
            clockMs += 5000;
            studio->beatTick();
            QTRY_COMPARE(heartbeats(id), expected.at(i));
        }
        QVERIFY(tamvo::test::bodyOf(service.requests("POST", "/live/" + id + "/heartbeat").last()).contains("video"));
        service.emitEvent("live:battle", json(R"({"liveId":"500","battle":{"id":"b1","status":"ACTIVE"}})"), "live:500");
        QTRY_VERIFY(studio->state().battle);
        for (int i = 1; i <= 2; ++i) {
            clockMs += 5000;
            studio->beatTick();
            QTRY_COMPARE(heartbeats(id), 3 + i);
        }

        viewer(id, 301, "join");
        viewer(id, 302, "join");
        QTRY_COMPARE(studio->state().viewers, qint64(2));
        viewer(id, 302, "leave");
        QTRY_COMPARE(studio->state().viewers, qint64(1));
        viewer(id, 303, "like", {{"count", 7}});
        QTRY_COMPARE(studio->state().likes, qint64(7));
        viewer(id, 304, "gift", {{"giftId", 3}});
        QTRY_VERIFY(studio->state().plus.contains("6"));
        QCOMPARE(studio->state().plus.value("6").coins, qint64(8));

        studio->findChild<QAbstractButton *>("studioEnd")->click();
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_VERIFY(summary());
        QDialog *d = summary();
        QCOMPARE(summaryValue(d, "summaryPeak"), QString("2"));
        QCOMPARE(summaryValue(d, "summaryTotal"), QString("2"));
        QCOMPARE(summaryValue(d, "summaryCoins"), QString("8"));
        QCOMPARE(summaryValue(d, "summaryLikes"), QString("7"));
        QVERIFY(!d->findChild<QLabel *>("summaryMessage"));
        // Behind the summary the header no longer says it is on air (drawn on
        // the next turn of the loop after the state changed).
        QTRY_VERIFY(!studio->findChild<QWidget *>("studioLiveBadge")->isVisible());
        QTRY_VERIFY(!studio->findChild<QWidget *>("studioViewers")->isVisible());
        QCOMPARE(studio->subscriptionCount(), 0);
        QVERIFY(tamvo::test::bodyOf(ends(id).at(0)).isEmpty());
        d->findChild<QAbstractButton *>("summaryClose")->click();
        QTRY_COMPARE(nav->count(), 1);
        QTRY_VERIFY(Realtime::instance()->joined().isEmpty());
    }

    // Home opens the studio for a streamer; without a camera the preview says
    // so, and "Tentar de novo" opens it once there is one. Anyone else gets
    // the page that makes a streamer.
    void goLiveFromHome()
    {
        auto *home = new Home;
        nav->push(home);
        LiveMedia::engine()->setTestSources(false);
        home->goLive();
        LiveStudio *studio = nullptr;
        QTRY_VERIFY((studio = qobject_cast<LiveStudio *>(nav->current())));
        QTRY_VERIFY(studio->state().cameraError);
        QTRY_VERIFY(studio->findChild<QWidget *>("studioCameraError")->isVisible());
        QVERIFY(!studio->findChild<QWidget *>("studioGoLive")->isEnabled());
        QVERIFY(!studio->findChild<QWidget *>("studioPreviewControls")->isVisible());
        LiveMedia::engine()->setTestSources(true);
        tamvo::test::press(studio->findChild<QWidget *>("studioCameraRetry"));
        QTRY_VERIFY(studio->state().cameraReady);
        QTRY_VERIFY(studio->findChild<QWidget *>("studioGoLive")->isEnabled());
        QVERIFY(goLive(studio));
        // Back on air asks to end; refused, the page stays.
        QVERIFY(nav->back());
        QVERIFY(tamvo::test::answerConfirm(nav.get(), false));
        QCOMPARE(nav->current(), studio);
        studio->findChild<QAbstractButton *>("studioEnd")->click();
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_VERIFY(summary());
        summary()->findChild<QAbstractButton *>("summaryClose")->click();
        QTRY_COMPARE(nav->current(), home);

        QVERIFY(signIn("ana@tamvo.test"));
        home = new Home;
        nav->push(home);
        home->goLive();
        QTRY_VERIFY(qobject_cast<GoLive *>(nav->current()));
    }

    void endCauses_data()
    {
        QTest::addColumn<QStringList>("causes");
        QTest::addColumn<QString>("message");
        QTest::newRow("live:ended") << QStringList{"ended"} << "A live foi encerrada.";
        QTest::newRow("heartbeat ENDED") << QStringList{"quiet", "beat"} << "A live foi encerrada.";
        QTest::newRow("heartbeat 400") << QStringList{"message", "beat"} << "Sua live foi encerrada pela equipe do Tamvo.";
        QTest::newRow("heartbeat 404") << QStringList{"404", "beat"} << "Não encontrado";
        QTest::newRow("both at once") << QStringList{"ended", "beat"} << "A live foi encerrada.";
    }
    // Each cause ends the broadcast once with its message over the summary;
    // a server error on the heartbeat ends nothing.
    void endCauses()
    {
        QFETCH(QStringList, causes);
        QFETCH(QString, message);
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        const QString id = studio->liveId();
        viewer(id, 301, "like", {{"count", 3}});
        QTRY_COMPARE(studio->state().likes, qint64(3));
        // A 5xx first: ignored, still on air.
        service.set({{"fail", QJsonObject{{"/live/:id/heartbeat", 500}}}});
        studio->beat();
        QTRY_COMPARE(heartbeats(id), 1);
        QTest::qWait(100);
        QVERIFY(!studio->state().done);
        service.set({{"fail", QJsonValue::Null}});
        int dialogs = 0;
        connect(studio, &LiveStudio::summaryShown, this, [&] { ++dialogs; });
        for (const QString &cause : causes) {
            if (cause == "ended")
                call("/__test/studio/end", {{"liveId", id}});
            else if (cause == "quiet")
                call("/__test/studio/end", {{"liveId", id}, {"quiet", true}});
            else if (cause == "message")
                call("/__test/studio/end", {{"liveId", id}, {"quiet", true}, {"message", true}});
            else if (cause == "404")
                service.set({{"fail", QJsonObject{{"/live/:id/heartbeat", QJsonObject{{"status", 404}, {"msg", "Não encontrado"}}}}}});
            else if (cause == "beat")
                studio->beat();
        }
        QTRY_VERIFY(summary());
        QTest::qWait(300);
        QCOMPARE(dialogs, 1);
        QDialog *d = summary();
        QCOMPARE(d->findChild<QLabel *>("summaryMessage")->text(), message);
        // The service's summary had fewer likes than the page counted.
        if (causes.contains("ended") || causes.contains("quiet"))
            QCOMPARE(summaryValue(d, "summaryLikes"), QString("3"));
        // Dismissed by a press beside it, the page closes too.
        QTest::mouseClick(studio, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(nav->count(), 1);
    }

    void failedStarts_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failed");
        QTest::newRow("slow create") << QJsonObject{{"delayMs", QJsonObject{{"/live", 2500}}}}
                                     << "A conexão está lenta e a live não começou. Confira sua internet e tente de novo." << "abrir";
        QTest::newRow("stuck publish") << QJsonObject{{"delayMs", QJsonObject{{"/live/:id/publish", 2500}}}}
                                       << "A conexão está lenta e a live não começou. Confira sua internet e tente de novo." << "video";
        QTest::newRow("refused create") << QJsonObject{{"fail", QJsonObject{{"/live", QJsonObject{{"status", 403}, {"msg", "Não pode"}}}}}}
                                        << "Não pode" << "";
        QTest::newRow("reply without live") << QJsonObject{{"createNoLive", true}} << "Opa, deu um erro inesperado. Tente de novo." << "";
    }
    // A failed start returns to the preview and ends what it created; the
    // next press makes a new broadcast.
    void failedStarts()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, text);
        QFETCH(QString, failed);
        LiveStudio::setStartLimit(std::chrono::milliseconds(1500));
        service.set(settings);
        LiveStudio *studio = openStudio();
        QVERIFY(studio);
        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        QTRY_VERIFY(studio->state().starting);
        QTRY_VERIFY_WITH_TIMEOUT(!studio->state().starting, 10000);
        QVERIFY(!studio->state().live);
        QTRY_VERIFY(tamvo::test::shown(text));
        if (!failed.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(ends("500").size(), 1, 10000);
            const QJsonObject body = tamvo::test::bodyOf(ends("500").at(0));
            QCOMPARE(body.value("failed").toString(), failed);
            QVERIFY(body.value("ms").toDouble() >= 0);
            QCOMPARE(service.call("GET", "/__test/studio/stats/500").value("status").toString(), QString("ENDED"));
        } else {
            QTest::qWait(200);
            QCOMPARE(service.requests("POST", "/live/500/end").size(), 0);
        }
        QVERIFY(studio->findChild<QWidget *>("studioPreview")->isVisible());
        service.set({{"delayMs", QJsonValue::Null}, {"fail", QJsonValue::Null}, {"createNoLive", QJsonValue::Null}});
        LiveStudio::setStartLimit(std::chrono::seconds(30));
        // A late answer of the slow start comes first.
        QTest::qWait(1200);
        QVERIFY(goLive(studio));
        QVERIFY(studio->liveId() != "500" || failed.isEmpty());
    }

    // Closing the page while the broadcast is being created ends it once the
    // reply comes; nothing touches the released publisher.
    void closedMidStart()
    {
        service.set({{"delayMs", QJsonObject{{"/live", 800}}}});
        LiveStudio *studio = openStudio();
        QVERIFY(studio);
        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        QTRY_VERIFY(studio->state().starting);
        studio->findChild<QAbstractButton *>("studioClose")->click();
        QTRY_COMPARE(nav->count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ends("500").size(), 1, 5000);
        QCOMPARE(tamvo::test::bodyOf(ends("500").at(0)).value("failed").toString(), QString("abrir"));
        QCOMPARE(service.requests("POST", "/live/500/publish").size(), 0);
        // Closed while publishing: the broadcast is ended with its stage.
        service.set({{"delayMs", QJsonObject{{"/live", QJsonValue::Null}, {"/live/:id/publish", 1500}}}});
        studio = openStudio();
        studio->findChild<QAbstractButton *>("studioGoLive")->click();
        QTRY_COMPARE(service.requests("POST", "/live/501/publish").size(), 1);
        nav->pop();
        QTRY_COMPARE(ends("501").size(), 1);
        QCOMPARE(tamvo::test::bodyOf(ends("501").at(0)).value("failed").toString(), QString("video"));
        QTest::qWait(1800);
    }

    // A refused join goes on air all the same, says so, and joins again once
    // the connection answers.
    void refusedJoinJoinsAgain()
    {
        Timers::setScale(1.0);
        service.set({{"fail", QJsonObject{{"live:join", QJsonObject{{"msg", "Sala cheia"}}}}}});
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        QTRY_VERIFY(tamvo::test::shown("Sala cheia"));
        QCOMPARE(studio->state().viewers, qint64(0));
        service.set({{"fail", QJsonValue::Null}});
        viewer(studio->liveId(), 301, "join");
        service.disconnectSockets();
        QTRY_VERIFY_WITH_TIMEOUT(studio->state().viewers == 1, 15000);
        service.emitEvent("live:viewers", json(R"({"liveId":"500","viewers":9})"), "live:500");
        QTRY_COMPARE(studio->state().viewers, qint64(9));
    }

    // Scripted viewers' chat, gifts, entries, pin and goals reach the screen;
    // the line menu pins, grants moderator, mutes and removes; a blocked
    // user's lines go.
    void viewersAndModeration()
    {
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        const QString id = studio->liveId();
        viewer(id, 301, "join");
        viewer(id, 301, "chat", {{"text", "oi Rafa"}});
        viewer(id, 302, "chat", {{"text", "boa noite"}});
        viewer(id, 302, "gift", {{"giftId", 1}});
        QTRY_COMPARE(studio->state().chat.size(), 3);
        QTRY_VERIFY(studio->state().entryShown || studio->state().giftShown);
        const LiveEvent cadu = studio->state().chat.at(0);
        QCOMPARE(cadu.text, QString("oi Rafa"));

        // The menu of one's own gift line is none; of a viewer's line, all.
        studio->chatOptions(studio->state().chat.at(2));
        QTRY_VERIFY(nav->window()->findChild<QWidget *>("moderation_mod"));
        QVERIFY(nav->window()->findChild<QWidget *>("moderation_pin") == nullptr);
        tamvo::test::press(nav->window()->findChild<QWidget *>("moderation_mod"));
        QTRY_COMPARE(service.requests("POST", "/live/moderators").size(), 1);
        QTRY_VERIFY(studio->state().moderators.contains("302"));
        QVERIFY(tamvo::test::shown("Dani agora é moderador das suas lives."));

        studio->pin(cadu);
        QTRY_VERIFY(studio->state().pinned);
        QCOMPARE(studio->state().pinned->value("id").toString(), cadu.id);
        studio->pin(cadu);
        QTRY_VERIFY(!studio->state().pinned);

        studio->mute("301", "Cadu", true);
        QTRY_VERIFY(studio->state().muted.value("301"));
        QCOMPARE(tamvo::test::bodyOf(service.requests("POST", "/live/" + id + "/mute").at(0)).value("muted").toBool(), true);

        // Refusing the removal sends nothing; a removal keeps gift lines.
        viewer(id, 302, "chat", {{"text", "tchau"}});
        QTRY_COMPARE(studio->state().chat.size(), 4);
        studio->kick("302", "Dani");
        QVERIFY(tamvo::test::answerConfirm(nav.get(), false));
        QTest::qWait(100);
        QCOMPARE(service.requests("POST", "/live/" + id + "/kick").size(), 0);
        viewer(id, 302, "join");
        studio->kick("302", "Dani");
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_COMPARE(studio->state().chat.size(), 2);
        QVERIFY(studio->state().chat.at(1).isGift());

        // Events of other broadcasts and malformed ones change nothing.
        service.emitEvent("live:viewers", json(R"({"liveId":"101","viewers":55})"), "live:500");
        service.emitEvent("live:viewers", json(R"({"liveId":"500","viewers":"x"})"), "live:500");
        QTRY_COMPARE(studio->state().viewers, qint64(0));
        service.emitEvent("live:viewers", json(R"({"liveId":"500","viewers":1e300})"), "live:500");
        QTRY_COMPARE(studio->state().viewers, std::numeric_limits<qint64>::max());
        service.emitEvent("live:goals", json(R"({"liveId":"500","goals":[{"gift":{"id":2},"count":1,"target":10}]})"), "live:500");
        QTRY_COMPARE(studio->state().goals.size(), 1);
        TAMVO_TRY_VERIFY_SEEN(studio->findChild<QWidget *>("studioGoalsPanel"));

        // Blocking a viewer takes that viewer's lines away at once.
        Report::blockUser(studio, "Cadu", "301");
        QVERIFY(tamvo::test::answerConfirm(nav.get(), true));
        QTRY_COMPARE(studio->state().chat.size(), 1);
        QVERIFY(studio->state().chat.at(0).isGift());
    }

    // A viewer's line holding one of the streamer's blocked words never
    // reaches the studio, whatever its case and accents; the others do, and a
    // word inside a longer one hides nothing.
    void blockedWordsHideLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("as saved") << "seu bobão" << true;
        QTest::newRow("capitals and no accent") << "Que BOBAO!" << true;
        QTest::newRow("expression, spaces between") << "sai  daqui, Rafa" << true;
        QTest::newRow("whole expression") << "SAI DAQUI rafa" << true;
        QTest::newRow("inside a word") << "malabares na live" << false;
        QTest::newRow("clean") << "boa noite" << false;
    }
    void blockedWordsHideLines()
    {
        QFETCH(QString, text);
        QFETCH(bool, hidden);
        int status = 0;
        service.call("PUT", "/user/me/words", json(R"({"words":["bobão","sai daqui","mala"]})"), &status,
                     Session::instance()->token().toUtf8());
        QCOMPARE(status, 200);
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        const QString id = studio->liveId();
        viewer(id, 301, "chat", {{"text", text}});
        viewer(id, 302, "chat", {{"text", "depois"}});
        QTRY_VERIFY(!studio->state().chat.isEmpty() && studio->state().chat.last().text == "depois");
        QCOMPARE(studio->state().chat.size(), hidden ? 1 : 2);
        if (!hidden)
            QCOMPARE(studio->state().chat.first().text, text);
    }

    // Its author still sees a hidden line, once.
    void blockedWordsAuthorSeesOwnLine()
    {
        int status = 0;
        service.call("PUT", "/user/me/words", json(R"({"words":["bobão"]})"), &status,
                     Session::instance()->token().toUtf8());
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        bool sent = false;
        studio->sendChat("Bobão é você", [&](bool ok) { sent = ok; });
        QTRY_VERIFY(sent);
        viewer(studio->liveId(), 302, "chat", {{"text", "depois"}});
        QTRY_VERIFY(!studio->state().chat.isEmpty() && studio->state().chat.last().text == "depois");
        QCOMPARE(studio->state().chat.size(), 2);
        QCOMPARE(studio->state().chat.first().text, QString("Bobão é você"));
    }

    // Covered by another page the studio is away; back, it says so and beats
    // at once. A minimised window is away too; a battle keeps it present; a
    // closing window says nothing.
    void awayWhenCovered()
    {
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        const QString id = studio->liveId();
        const int wait = tamvo::test::mediaWaitMs(15000);
        auto *page = new QWidget;
        LiveFocus::cover();
        auto uncover = qScopeGuard([] { LiveFocus::uncover(); });
        nav->push(page);
        QTRY_COMPARE_WITH_TIMEOUT(mediaFlags(id).size(), 1, wait);
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(0)), json(R"({"away":true})"));
        QVERIFY(studio->publisher()->away);
        const int beats = heartbeats(id);
        nav->pop();
        uncover.dismiss();
        LiveFocus::uncover();
        QTRY_COMPARE_WITH_TIMEOUT(mediaFlags(id).size(), 2, wait);
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(1)), json(R"({"away":false})"));
        QTRY_COMPARE_WITH_TIMEOUT(heartbeats(id), beats + 1, wait);

        nav->window()->showMinimized();
        QTRY_COMPARE_WITH_TIMEOUT(mediaFlags(id).size(), 3, wait);
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(2)), json(R"({"away":true})"));
        nav->window()->showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(mediaFlags(id).size(), 4, wait);
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(3)), json(R"({"away":false})"));

        service.emitEvent("live:battle", json(R"({"liveId":"500","battle":{"id":"b1","status":"ACTIVE"}})"), "live:500");
        QTRY_VERIFY(studio->state().battle);
        LiveFocus::cover();
        auto uncoverBattle = qScopeGuard([] { LiveFocus::uncover(); });
        QTest::qWait(200);
        QCOMPARE(mediaFlags(id).size(), 4);
        // Closing the window with the studio in it is no trip to the background.
        nav.reset();
        QTest::qWait(500);
        QCOMPARE(mediaFlags(id).size(), 4);
    }

    // A broken connection is published again: the service hears
    // "reconnecting" true then false; five failures end in a notice with the
    // broadcast still open.
    void republish()
    {
        Timers::setScale(0.02);
        LiveStudio *studio = openStudio();
        QVERIFY(studio && goLive(studio));
        const QString id = studio->liveId();
        const int before = mediaFlags(id).size();
        // A slow answer is no failure: the shortened delays leave the
        // request's own time-outs alone.
        service.set({{"delayMs", QJsonObject{{"/live/:id/publish", 1500}}}});
        studio->publisher()->onFailed();
        if (!QTest::qWaitFor([&] { return mediaFlags(id).size() >= before + 2; }, tamvo::test::mediaWaitMs(15000)))
            qWarning() << "republish: flags" << mediaFlags(id) << "publishes"
                       << service.requests("POST", "/live/" + id + "/publish").size() << "reconnecting"
                       << studio->state().reconnecting << "shown" << tamvo::test::ShownTexts::instance()->texts;
        QCOMPARE(mediaFlags(id).size(), before + 2);
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(before)), json(R"({"reconnecting":true})"));
        QCOMPARE(tamvo::test::bodyOf(mediaFlags(id).at(before + 1)), json(R"({"reconnecting":false})"));
        QVERIFY(!studio->state().reconnecting);

        service.set({{"delayMs", QJsonObject{}}, {"fail", QJsonObject{{"/live/:id/publish", 500}}}});
        const int published = service.requests("POST", "/live/" + id + "/publish").size();
        studio->publisher()->onFailed();
        QTRY_VERIFY(studio->state().reconnecting);
        QTRY_VERIFY_WITH_TIMEOUT(!studio->state().reconnecting, tamvo::test::mediaWaitMs(15000));
        QCOMPARE(service.requests("POST", "/live/" + id + "/publish").size(), published + 5);
        QVERIFY(tamvo::test::shown("Não conseguimos reconectar o vídeo. Confira sua internet."));
        QVERIFY(studio->onAir() && !studio->state().done);
    }

    // Without the host's renderer the viewers are told the filter and sticker;
    // nothing goes out before the broadcast is on air.
    void lookWithoutRenderer()
    {
        LiveStudio *studio = openStudio();
        QVERIFY(studio);
        QVERIFY(!studio->publisher()->fxAttached);
        LiveLook::instance()->filter = "warm";
        studio->applyFx();
        QTest::qWait(100);
        auto fxEvents = [&] {
            QJsonArray out;
            for (const QJsonValue &e : service.events())
                if (e["event"].toString() == "live:fx")
                    out.append(e["payload"]);
            return out;
        };
        QCOMPARE(fxEvents().size(), 0);
        QVERIFY(goLive(studio));
        QTRY_VERIFY(!fxEvents().isEmpty());
        QCOMPARE(fxEvents().last()["filter"].toString(), QString("warm"));
        QCOMPARE(fxEvents().last()["liveId"].toString(), QString("500"));
        LiveLook::instance()->filter = "none";
    }
};

TAMVO_TEST_MAIN(TestStudioE2e)
#include "tst_studio_e2e.moc"

// Guest seats against the stand-in service with test sources, both ways
// round: the app asks, sits, publishes and is seen and heard by a receiver;
// the streamer (scripted) answers, withholds, removes; scripted guests sit
// with a toned or silent stream, publish anew and are received; heartbeats
// run out; the republish loop gives up; failing feeds are retried.
#include "live/LiveTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/SignedIn.h"
#include "support/TestEnv.h"
#include "support/WidgetTestUtil.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Timers.h"
#include "engine/media/VideoRenderer.h"
#include "guests/GuestFeeds.h"
#include "guests/GuestSelf.h"
#include "media/LiveMediaPublisher.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <memory>

using namespace tamvo::app;
using tamvo::test::json;

namespace {
constexpr int kAna = 1; // the app's user
constexpr int kCadu = 301;
constexpr int kDani = 302;
const QString kLive = QStringLiteral("101"); // Luna's, scripted
} // namespace

class TestGuestsE2e : public QObject {
    Q_OBJECT
    tamvo::test::ServiceFixture service;
    std::optional<GuestsState> pushed;
    std::unique_ptr<QWidget> screen;

    QJsonObject act(int userId, const QString &what, QJsonObject extra = {})
    {
        extra["liveId"] = kLive;
        extra["userId"] = userId;
        extra["act"] = what;
        int status = 0;
        const QJsonObject reply = service.call("POST", "/__test/guests/act", extra, &status);
        if (status != 200)
            qWarning() << what << status << reply;
        return reply;
    }

    ApiResult await(ApiCall *call)
    {
        std::optional<ApiResult> result;
        call->then(this, [&](const ApiResult &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            qWarning("no reply");
        return result.value_or(ApiResult::failure(Api::noConnectionError()));
    }

    const GuestInfo *pushedOf(int userId) const { return pushed ? pushed->of(QString::number(userId)) : nullptr; }

    // A seat of mine, started and fed every push as the room does.
    struct Seat {
        GuestSelf *self = nullptr;
        std::optional<std::optional<QString>> ended;
    };
    std::unique_ptr<Seat> sit()
    {
        auto seat = std::make_unique<Seat>();
        Seat *s = seat.get();
        s->self = new GuestSelf(
            kLive, [] {}, [s](const std::optional<QString> &text) { s->ended = text; }, screen.get());
        if (await(Api::post("/live/101/guests/request")).value()["status"] != QJsonValue("REQUESTED"))
            return nullptr;
        act(kAna, "accept");
        if (!QTest::qWaitFor([&] { return pushedOf(kAna) != nullptr; }, tamvo::test::mediaWaitMs(5000)))
            return nullptr;
        std::optional<std::optional<QString>> started;
        s->self->start(pushed, [&](std::optional<QString> failure) { started = failure; });
        if (!QTest::qWaitFor([&] { return started.has_value(); }, tamvo::test::mediaWaitMs(15000)) || started->has_value())
            return nullptr;
        if (!QTest::qWaitFor([&] { return pushedOf(kAna) && pushedOf(kAna)->active(); }, tamvo::test::mediaWaitMs(5000)))
            return nullptr;
        return seat;
    }

private slots:
    void initTestCase()
    {
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        Timers::setScale(1.0);
        service.reset();
        pushed.reset();
        I18n::instance()->set("pt");
        QVERIFY(tamvo::test::signInAs(service, "ana@tamvo.test"));
        Realtime::instance()->connect();
        QTRY_VERIFY_WITH_TIMEOUT(Realtime::instance()->isConnected(), 10000);
        screen = std::make_unique<QWidget>();
        screen->resize(400, 700);
        screen->show();
        Realtime::instance()->on("live:guests", screen.get(), [this](const QJsonValue &p) {
            if (auto s = GuestsState::from(p); s && s->liveId == kLive)
                pushed = s;
        });
        bool joined = false;
        Realtime::instance()->join(kLive, false, screen.get(), [&](const QJsonObject &answer) {
            pushed = GuestsState::from(answer.value("guests"));
            joined = true;
        });
        QTRY_VERIFY(joined);
        QVERIFY(pushed);
        tamvo::test::ShownTexts::instance()->texts.clear();
    }

    void cleanup()
    {
        screen.reset();
        Realtime::instance()->close();
        Timers::setScale(1.0);
    }

    // Asking, the streamer's decline, asking again and withdrawing: the
    // streamer's list follows, and only the streamer may answer.
    void requestDeclineWithdraw()
    {
        std::optional<QJsonValue> declined;
        Realtime::instance()->on("live:guestDeclined", screen.get(), [&](const QJsonValue &p) { declined = p; });
        QCOMPARE(await(Api::post("/live/101/guests/request")).value()["status"], QJsonValue("REQUESTED"));
        const ApiResult mine = await(Api::post("/live/101/guests/1/accept"));
        QVERIFY(!mine.ok());
        QCOMPARE(mine.error().status(), 403);
        act(kAna, "decline");
        QTRY_VERIFY(declined);
        QCOMPARE(declined->toObject()["liveId"], QJsonValue("101"));

        QCOMPARE(await(Api::post("/live/101/guests/request")).value()["status"], QJsonValue("REQUESTED"));
        QVERIFY(await(Api::post("/live/101/guests/leave")).ok());
        // Nothing is waiting any more: the streamer cannot accept it.
        QCOMPARE(act(kAna, "accept")["$error"].toObject()["msg"], QJsonValue("Esse pedido não está mais esperando."));
        QVERIFY(!pushedOf(kAna));
    }

    // The streamer's invitation reaches me with the streamer; refusing it
    // seats nobody; accepting seats me once; an answer with no invitation
    // waiting is refused.
    void invitationRefusedAndAccepted()
    {
        QList<QJsonValue> invites;
        Realtime::instance()->on("live:guestInvite", screen.get(), [&](const QJsonValue &p) { invites << p; });
        QVERIFY(!await(Api::post("/live/101/guests/answer", {{"accept", true}})).ok());

        act(kAna, "invite");
        QTRY_COMPARE(invites.size(), 1);
        QCOMPARE(invites[0].toObject()["streamer"].toObject()["nickname"], QJsonValue("Luna"));
        QCOMPARE(await(Api::post("/live/101/guests/answer", {{"accept", false}})).value()["status"], QJsonValue("DECLINED"));
        QVERIFY(!pushedOf(kAna));

        act(kAna, "invite");
        QTRY_COMPARE(invites.size(), 2);
        QCOMPARE(await(Api::post("/live/101/guests/answer", {{"accept", true}})).value()["status"], QJsonValue("ACCEPTED"));
        QTRY_VERIFY(pushedOf(kAna));
        QVERIFY(!pushedOf(kAna)->active()); // connecting until it publishes
        QVERIFY(!await(Api::post("/live/101/guests/answer", {{"accept", true}})).ok());
    }

    // Accepted, my seat publishes; a receiver (another viewer) decodes my
    // picture and hears my tone; the streamer withholds and releases my
    // microphone and my own switch is refused meanwhile; removal ends it.
    void seatSeenHeardWithheldRemoved()
    {
        auto seat = sit();
        QVERIFY(seat);
        GuestFeeds feeds([] {});
        feeds.sync(pushed, QString()); // another viewer's view
        QTRY_VERIFY_WITH_TIMEOUT(feeds.rendererOf("1") && feeds.rendererOf("1")->framesShown() > 2,
                                 tamvo::test::mediaWaitMs(15000));
        double heard = 0;
        QTRY_VERIFY_WITH_TIMEOUT((feeds.levels([&](const QHash<QString, double> &l) { heard = l.value("1"); }), heard > 0.04),
                                 tamvo::test::mediaWaitMs(10000));
        GuestFeeds own([] {});
        own.sync(pushed, "1");
        QVERIFY(own.watched().isEmpty());

        Realtime::instance()->on("live:guests", screen.get(), [&](const QJsonValue &p) {
            if (auto s = GuestsState::from(p); s && !seat->self->stopped())
                seat->self->apply(*s);
        });
        act(kAna, "withhold", {{"mic", false}});
        QTRY_VERIFY(!seat->self->micOn());
        seat->self->setMic(screen.get(), *pushedOf(kAna), true);
        QVERIFY(tamvo::test::ShownTexts::instance()->texts.contains("O streamer desligou seu microfone."));
        QVERIFY(!seat->self->micOn());
        act(kAna, "withhold", {{"mic", true}});
        QTRY_VERIFY(seat->self->micOn());

        Realtime::instance()->on("live:guestRemoved", screen.get(), [&](const QJsonValue &p) {
            seat->self->end(p.toObject()["away"] == QJsonValue(true) ? "away" : "removed");
        });
        act(kAna, "remove");
        QTRY_COMPARE(seat->ended.value_or(std::nullopt), std::optional<QString>("removed"));
        QTRY_VERIFY(!pushedOf(kAna));
    }

    // Sitting in the conversation opens the microphone only; a grid adds the
    // camera once, after a republish that was running, never beside it.
    void conversationThenGridSingleFlight()
    {
        act(kAna, "layout", {{"layout", "TALK"}}); // the streamer's layout
        QTRY_VERIFY(pushed && pushed->talk());
        auto seat = sit();
        QVERIFY(seat);
        QVERIFY(!seat->self->publisher()->hasVideo());
        QCOMPARE(seat->self->publishes(), 1);

        seat->self->publisher()->onFailed(); // the connection broke
        QVERIFY(seat->self->republishing());
        act(kAna, "layout", {{"layout", "GRID4"}});
        QTRY_VERIFY(pushed && pushed->grid());
        seat->self->apply(*pushed);
        seat->self->apply(*pushed);
        QVERIFY(!seat->self->publisher()->hasVideo()); // waits for the loop
        QTRY_VERIFY_WITH_TIMEOUT(seat->self->publisher()->hasVideo(), tamvo::test::mediaWaitMs(15000));
        QTRY_COMPARE_WITH_TIMEOUT(seat->self->publishes(), 3, tamvo::test::mediaWaitMs(15000));
        QTest::qWait(300);
        QCOMPARE(seat->self->publishes(), 3);
        const QJsonArray told = service.requests("PUT", "/live/101/guests/media");
        QCOMPARE(tamvo::test::bodyOf(told.at(0)), json(R"({"reconnecting":true})"));
        QCOMPARE(tamvo::test::bodyOf(told.at(1)), json(R"({"reconnecting":false})"));
    }

    // Gone away while the seat started: the service hears it once started.
    // A camera added from the conversation whose publish the service
    // refuses shows the service's words, not the devices text.
    void awayWhileStartingAndRefusedCameraAdd()
    {
        act(kAna, "layout", {{"layout", "TALK"}});
        QTRY_VERIFY(pushed && pushed->talk());
        auto seat = std::make_unique<Seat>();
        Seat *s = seat.get();
        s->self = new GuestSelf(kLive, [] {}, [s](const std::optional<QString> &text) { s->ended = text; }, screen.get());
        QCOMPARE(await(Api::post("/live/101/guests/request")).value()["status"], QJsonValue("REQUESTED"));
        act(kAna, "accept");
        QTRY_VERIFY(pushedOf(kAna));
        std::optional<std::optional<QString>> started;
        s->self->start(pushed, [&](std::optional<QString> failure) { started = failure; });
        s->self->setAway(true);
        QVERIFY(service.requests("PUT", "/live/101/guests/media").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(started.has_value(), tamvo::test::mediaWaitMs(15000));
        QCOMPARE(*started, std::nullopt);
        QTRY_COMPARE(service.requests("PUT", "/live/101/guests/media").size(), 1);
        QCOMPARE(tamvo::test::bodyOf(service.requests("PUT", "/live/101/guests/media").at(0)), json(R"({"away":true})"));
        QTRY_VERIFY(pushedOf(kAna) && pushedOf(kAna)->away);

        service.set({{"fail", QJsonObject{{"/live/:id/guests/publish", QJsonObject{{"status", 503}, {"msg", "Servidor de vídeo cheio."}}}}}});
        s->self->setCamera(screen.get(), *pushedOf(kAna), true);
        QTRY_VERIFY(tamvo::test::shown("Servidor de vídeo cheio."));
        QVERIFY(!tamvo::test::shown(
            "Não conseguimos abrir a câmera e o microfone. Libere o acesso nas configurações do aparelho."));
        QVERIFY(!s->ended);
    }

    // Away and back at once while the first answer is slow: the second flag
    // waits for it, so the service ends with me back on the seat.
    void awayAndBackInOrder()
    {
        auto seat = sit();
        QVERIFY(seat);
        QList<bool> away;
        Realtime::instance()->on("live:guests", screen.get(), [&](const QJsonValue &p) {
            if (auto s = GuestsState::from(p); s && s->liveId == kLive)
                if (const GuestInfo *me = s->of("1"))
                    away.append(me->away);
        });
        service.set({{"delayMs", QJsonObject{{"/live/:id/guests/media", QJsonArray{400}}}}});
        seat->self->setAway(true);
        seat->self->setAway(false);
        QTRY_COMPARE(away.size(), 2);
        QCOMPARE(away, QList<bool>({true, false}));
        QCOMPARE(service.requests("PUT", "/live/101/guests/media").size(), 2);
    }

    // The service stops seating me: the heartbeat hears LEFT and the seat
    // ends without a notice. Heartbeats that stop cost the seat, as away.
    void heartbeatLeftAndAwayRemoval()
    {
        Timers::setScale(0.05); // 20 s beats every second
        auto seat = sit();
        QVERIFY(seat);
        act(kAna, "leave"); // gone on the service's side, no event
        QTRY_VERIFY_WITH_TIMEOUT(seat->ended.has_value(), 10000);
        QCOMPARE(*seat->ended, std::nullopt);

        Timers::setScale(100.0); // no beats now
        auto second = sit();
        QVERIFY(second);
        std::optional<QJsonValue> removed;
        Realtime::instance()->on("live:guestRemoved", screen.get(), [&](const QJsonValue &p) { removed = p; });
        // Only once seated: taking the seat may itself outlast the short limit.
        service.set({{"guestBeatTimeoutMs", 400}});
        QTRY_VERIFY_WITH_TIMEOUT(removed, 5000);
        QCOMPARE(removed->toObject()["away"], QJsonValue(true));
    }

    // Five failed republish tries end the seat with the connection notice
    // and give the seat back, so nobody sees it reconnecting forever.
    void republishGivesUp()
    {
        auto seat = sit();
        QVERIFY(seat);
        Timers::setScale(0.1); // waits of 0.2 to 0.8 s
        service.set({{"fail", QJsonObject{{"/live/:id/guests/publish", 500}}}});
        seat->self->publisher()->onFailed();
        seat->self->publisher()->onFailed(); // no second loop
        QTRY_VERIFY_WITH_TIMEOUT(seat->ended.has_value(), tamvo::test::mediaWaitMs(15000));
        QCOMPARE(*seat->ended, std::optional<QString>("Não conseguimos manter você na janelinha. Confira sua internet."));
        QCOMPARE(service.requests("POST", "/live/101/guests/publish").size(), 1 + GuestSelf::kRepublishTries);
        QTRY_COMPARE(service.requests("POST", "/live/101/guests/leave").size(), 1);
        QTRY_VERIFY(!pushedOf(kAna));
    }

    // Scripted guests on the other side: a toned and a silent seat are both
    // received; only the toned one speaks; a guest publishing anew is
    // reconnected once, the same revision again changes nothing.
    void scriptedGuestsReceivedAndSpeaking()
    {
        GuestFeeds feeds([] {});
        QSignalSpy made(&feeds, &GuestFeeds::connecting);
        Realtime::instance()->on("live:guests", screen.get(), [&](const QJsonValue &p) {
            if (auto s = GuestsState::from(p))
                feeds.sync(s, "1");
        });
        act(kCadu, "sit", {{"tone", true}});
        act(kDani, "sit", {{"tone", false}});
        QTRY_VERIFY_WITH_TIMEOUT(feeds.rendererOf("301") && feeds.rendererOf("302"), tamvo::test::mediaWaitMs(15000));

        SpeakingWatch watch([] { return true; }, stageLevels(&feeds, {}), [] {});
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(watch.has("301"), tamvo::test::mediaWaitMs(10000));
        for (int i = 0; i < 4; ++i)
            watch.tick();
        QVERIFY(!watch.has("302"));

        const auto forCadu = [&] {
            int n = 0;
            for (const auto &args : made)
                n += args.at(0).toString() == "301";
            return n;
        };
        QCOMPARE(forCadu(), 1);
        act(kCadu, "reconnect", {{"tone", true}});
        QTRY_COMPARE(forCadu(), 2);
        feeds.sync(pushed, "1"); // the same revision again
        QTest::qWait(200);
        QCOMPARE(forCadu(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(feeds.rendererOf("301"), tamvo::test::mediaWaitMs(15000));
    }

    // A feed that cannot connect is tried four more times on the scaled
    // clock, then left dark until its guest publishes anew.
    void failingFeedRetries()
    {
        Timers::setScale(0.1); // waits of 0.2 to 0.8 s
        GuestFeeds feeds([] {});
        QSignalSpy made(&feeds, &GuestFeeds::connecting);
        GuestsState gone = *GuestsState::from(json(R"({"liveId":"999","guests":[{"user":{"id":5},"status":"ACTIVE","rev":1}]})"));
        feeds.sync(gone, "1");
        QTRY_COMPARE_WITH_TIMEOUT(made.size(), 1 + GuestFeeds::kRetries, 15000);
        QTest::qWait(2500); // longer than every scaled wait together
        QCOMPARE(made.size(), 1 + GuestFeeds::kRetries);
        QList<int> attempts;
        for (const auto &args : made)
            attempts << args.at(1).toInt();
        QCOMPARE(attempts, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(!feeds.rendererOf("5"));
        gone.guests[0].rev = 2;
        feeds.sync(gone, "1");
        QCOMPARE(made.size(), 2 + GuestFeeds::kRetries);
        QCOMPARE(made.last().at(1).toInt(), 0);
    }
};

TAMVO_TEST_MAIN(TestGuestsE2e)
#include "tst_guests_e2e.moc"

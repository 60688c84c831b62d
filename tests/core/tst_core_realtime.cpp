// The realtime channel against the stand-in service's Socket.IO server:
// handshake, events, asks, re-joins after a dropped link, rebuilds.
#include "CoreTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Realtime.h"
#include "core/Session.h"
#include "core/Timers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;
using tamvo::test::kNoConnection;

// The tests share one running service and the client's singletons, so init() brings both back to a
// known state before each test. A test usually signs in, connects, acts through Realtime, and then
// checks what the service logged or what the handlers counted. Answers and events arrive only
// while the event loop runs, hence the qWaitFor calls.
class TestCoreRealtime : public QObject {
    Q_OBJECT
    ServiceFixture service;
    // Permanent handlers outlive a test function; what they see lives here.
    QList<QJsonValue> permanentLikes;
    // Not reset by init(). The thresholds 1, 2 and 3 in newTokenRebuildsKeepingHandlers() count
    // from zero, so another test must not add to it.
    int permanentPings = 0;

    Realtime *rt() { return Realtime::instance(); }

    // Fetches a login reply straight from the service, hands it to Session as the app would, and
    // waits for its callback. True only if that came within 10 s and was ok.
    bool signIn(const QString &who)
    {
        int status = 0;
        const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}},
                                               &status);
        std::optional<ApiResult> out;
        Session::instance()->start(reply, this, [&](const ApiResult &r) { out = r; });
        return QTest::qWaitFor([&] { return out.has_value(); }, 10000) && out->ok();
    }

    // connect() returns before the link is up, so this runs the event loop until it is, for 10 s
    // at most.
    bool connected()
    {
        rt()->connect();
        return QTest::qWaitFor([this] { return rt()->isConnected(); }, 10000);
    }

    // Picks the events of one name from what the service received, in the order of its log; the
    // tests rely on that order when they use at(1) or last().
    QJsonArray events(const QString &name)
    {
        QJsonArray out;
        for (const QJsonValue &e : service.events())
            if (e["event"].toString() == name)
                out.append(e);
        return out;
    }

    // A service push made from another thread while this one waits: the
    // client reads none of it until the whole push is out.
    void emitWhileBusy(const QString &event, const QJsonObject &payload, const QString &room)
    {
        QUrl url = service.apiUrl();
        url.setPath("/__test/emit");
        const QByteArray body = QJsonDocument(QJsonObject{{"event", event}, {"payload", payload}, {"room", room}})
                                    .toJson(QJsonDocument::Compact);
        const QString ca = service.caFile();
        // The network manager must live in the thread that uses it, so it is made inside, and the
        // URL, body and CA path are captured by copy.
        std::unique_ptr<QThread> sender(QThread::create([url, body, ca] {
            QNetworkAccessManager network;
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QSslConfiguration tls = request.sslConfiguration();
            tls.addCaCertificates(ca);
            request.setSslConfiguration(tls);
            QNetworkReply *reply = network.post(request, body);
            // A thread made by QThread::create() runs just this function and has no event loop of
            // its own, so the reply needs a local one to finish.
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }));
        sender->start();
        // wait() blocks without running this thread's event loop. Waiting with qWaitFor() would
        // let the client read during the push and undo the purpose.
        sender->wait();
    }

    // Holds this thread's stack to `bytes` while it lives.
    struct StackLimit {
        rlimit saved{};
        explicit StackLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_STACK, &saved);
            rlimit lower = saved;
            // Only the soft limit is lowered. The hard limit stays, so the destructor may raise
            // the soft one back, and min() keeps a limit that is already smaller.
            lower.rlim_cur = std::min(bytes, saved.rlim_cur);
            setrlimit(RLIMIT_STACK, &lower);
        }
        ~StackLimit() { setrlimit(RLIMIT_STACK, &saved); }
    };

    // Runs an action that takes an answer callback and waits for that answer. An empty result
    // means the callback never ran; a refusal or a timeout reported by Realtime is still an
    // answer, with ok false.
    std::optional<QJsonObject> ask(const std::function<void(Realtime::Answer)> &action, int timeoutMs = 10000)
    {
        std::optional<QJsonObject> out;
        action([&out](const QJsonObject &a) { out = a; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, timeoutMs);
        return out;
    }

private slots:
    // The order is start, export, init: the client is set up only once the environment points at a
    // running service. Without the bus address the process does not find the desktop's session bus
    // through that variable.
    void initTestCase()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        service.reset();
        // Reconnection in 0.1-0.5 s; asks wait their full time unless a test
        // is about that wait.
        Timers::setScale(0.1);
        // Tests change both scales and do not put them back, and a failed check leaves a test
        // early, so they are set here every time.
        Timers::setGuardScale(1.0);
        rt()->close();
        bool done = false;
        // Clearing the session reports through a callback. Going on without it could let a late
        // clear end the session that the next test has just started.
        Session::instance()->clear(this, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
    }

    void handshakeCarriesTokenAndLanguage()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        I18n::instance()->set(QStringLiteral("en"));
        QVERIFY(connected());
        // The language changes once the link is up, so the log must still show "en", the one in
        // use at the handshake. It also puts back Portuguese, which ghostJoinRefused() expects in
        // its message.
        I18n::instance()->set(QStringLiteral("pt"));
        const QJsonArray connections = service.log()["connections"].toArray();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections.at(0)["token"].toString(), Session::instance()->token());
        QCOMPARE(connections.at(0)["lang"].toString(), QString("en"));
        QVERIFY(connections.at(0)["ok"].toBool());
    }

    void signedOut()
    {
        rt()->connect();
        // Checks hasConnection(), not isConnected(): a connection still being made would also read
        // as not connected, so that would prove little.
        QVERIFY(!rt()->hasConnection());
        // A subscription while signed out builds a guest connection.
        rt()->on("live:x", this, [](const QJsonValue &) {});
        QVERIFY(QTest::qWaitFor([this] { return rt()->isConnected(); }, 10000));
        QCOMPARE(service.log()["connections"].toArray().at(0)["token"].toString(), QString(""));
    }

    void eventsReachSubscribersOnly()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(connected());
        QList<QJsonValue> screen, gone;
        QList<QJsonValue> &permanent = permanentLikes;
        auto *closedScreen = new QObject;
        QObject openScreen; // its handler counts into this function's locals
        rt()->on("live:likes", &openScreen, [&](const QJsonValue &p) { screen << p; });
        // This handler throws on each event. The other handlers must still get the event, and the
        // link must stay up for the second one.
        rt()->on("live:likes", this, [](const QJsonValue &) { throw std::runtime_error("broken handler"); });
        rt()->on("live:likes", closedScreen, [&](const QJsonValue &p) { gone << p; });
        rt()->always("live:likes", [this](const QJsonValue &p) { permanentLikes << p; });
        // Two ways to end a subscription are covered: the context object is deleted, or off() is
        // called with the id that on() returned. Both handlers write to the same list, which must
        // stay empty.
        delete closedScreen;
        const int removed = rt()->on("live:likes", this, [&](const QJsonValue &p) { gone << p; });
        rt()->off(removed);
        service.emitEvent("live:likes", QJsonObject{{"liveId", "101"}, {"likes", 5}});
        QVERIFY(QTest::qWaitFor([&] { return screen.size() == 1 && permanent.size() == 1; }, 5000));
        QCOMPARE(screen.first()["likes"].toInt(), 5);
        // Checked only after the event has reached the other handlers; before that an empty list
        // would mean nothing.
        QVERIFY(gone.isEmpty());
        // The connection survived the throwing handler.
        service.emitEvent("live:likes", QJsonObject{{"likes", 6}});
        QVERIFY(QTest::qWaitFor([&] { return screen.size() == 2; }, 5000));
        QVERIFY(rt()->isConnected());
    }

    void askAnswered()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        // No connected() call comes first: the ask itself has to bring the link up and then send.
        const auto answer = ask([&](Realtime::Answer a) { rt()->join("101", false, this, a); });
        QVERIFY(answer);
        QVERIFY((*answer)["ok"].toBool());
        QVERIFY((*answer)["live"].isObject());
        QCOMPARE(rt()->joined(), QStringList{"101"});
        const auto chat = ask([&](Realtime::Answer a) { rt()->chat("101", "oi", this, a); });
        QVERIFY(chat && (*chat)["ok"].toBool());
    }

    void askNotOkForgetsJoin()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        const auto answer = ask([&](Realtime::Answer a) { rt()->join("999", false, this, a); });
        QVERIFY(answer && !(*answer)["ok"].toBool());
        // A room is remembered as soon as it is asked for, so that a reconnect can join it again.
        // A refusal has to take it out, or every later connection would ask for room 999 again.
        QVERIFY(rt()->joined().isEmpty());
    }

    void askUnanswered()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(connected());
        // With "noack" the service gives no answer to live:chat, so only the client's own guard
        // can end the ask.
        service.set({{"fail", QJsonObject{{"live:chat", "noack"}}}});
        // Shortened only after the link is up, so that connecting still has its full time.
        Timers::setGuardScale(0.01);
        QElapsedTimer clock;
        clock.start();
        const auto answer = ask([&](Realtime::Answer a) { rt()->chat("101", "oi", this, a); }, 5000);
        QVERIFY(answer);
        // Compared with the value false, not through toBool(), which would also read a missing
        // "ok" as false.
        QCOMPARE(answer->value("ok"), QJsonValue(false));
        QCOMPARE(answer->value("msg").toString(), kNoConnection);
        // Shows that the shortened guard ended the ask, well before the 5 s limit of the helper.
        QVERIFY(clock.elapsed() < 3000);
    }

    void askWithoutServiceGivesUp()
    {
        // Nothing listens: wait for a connection, send anyway, no answer.
        Timers::setGuardScale(0.01);
        const QByteArray saved = qgetenv("TAMVO_API_URL");
        qputenv("TAMVO_API_URL", "https://127.0.0.1:9");
        const auto answer = ask([&](Realtime::Answer a) { rt()->pin("101", "m1", this, a); }, 5000);
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests with the dead address.
        qputenv("TAMVO_API_URL", saved);
        rt()->close();
        QVERIFY(answer);
        QCOMPARE(answer->value("msg").toString(), kNoConnection);
    }

    void ghostJoinRefused()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        const auto answer = ask([&](Realtime::Answer a) { rt()->join("101", true, this, a); });
        QVERIFY(answer);
        QCOMPARE(answer->value("ok"), QJsonValue(false));
        QCOMPARE(answer->value("msg").toString(), QString("Não deu para entrar invisível nesta live."));
        QVERIFY(rt()->joined().isEmpty());
        // Forgetting the room on the client is not enough: one live:leave must also reach the
        // service. It may arrive after the answer, so it is waited for.
        QVERIFY(QTest::qWaitFor([&] { return events("live:leave").size() == 1; }, 5000));
    }

    void rejoinsAfterDroppedLink()
    {
        QVERIFY(signIn("admin@tamvo.test"));
        // Signed in as admin because the service lets this account join unseen; ghostJoinRefused()
        // shows that ana may not.
        QVERIFY(ask([&](Realtime::Answer a) { rt()->join("101", true, this, a); })->value("ok").toBool());
        QVERIFY(ask([&](Realtime::Answer a) { rt()->peek("102", this, a); })->value("ok").toBool());
        rt()->chatOpen("c7");
        QVERIFY(QTest::qWaitFor([&] { return events("chat:open").size() == 1; }, 5000));
        // The first join went out twice: the ask's and the connect handler's.
        const qsizetype joinsBefore = events("live:join").size();
        const qsizetype peeksBefore = events("live:peek").size();
        // Set up before the link is cut so that neither change is missed: one signal for the loss
        // and one for the return.
        QSignalSpy link(rt(), &Realtime::connectedChanged);
        service.disconnectSockets();
        QVERIFY(QTest::qWaitFor([&] { return link.size() >= 2; }, 10000));
        // Only chat:open is waited for; the join and the peek are then checked without a wait.
        // That relies on the client sending them before chat:open on the new link.
        QVERIFY(QTest::qWaitFor([&] { return events("chat:open").size() == 2; }, 5000));
        const QJsonArray joins = events("live:join");
        QCOMPARE(joins.size(), joinsBefore + 1);
        // The ghost flag has to survive the reconnect, or someone who joined unseen would come
        // back visible.
        QCOMPARE(joins.last()["payload"].toObject(), QJsonObject({{"liveId", "101"}, {"ghost", true}}));
        QCOMPARE(events("live:peek").size(), peeksBefore + 1);
        QCOMPARE(events("chat:open").at(1)["payload"]["conversationId"].toString(), QString("c7"));
        QCOMPARE(service.log()["connections"].toArray().size(), 2);
    }

    // An event over the size cap ends the link; the client comes back, joins
    // its room again and takes the burst that follows. The big event is sent
    // while this thread does not read, so all of it waits in the socket (as
    // behind a busy room), and the stack is held to 1 MB: a teardown that
    // re-enters the reader once per buffered record runs out of it.
    void oversizedEventThenBurst()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(ask([&](Realtime::Answer a) { rt()->join("101", false, this, a); })->value("ok").toBool());
        // A fast stream first: the socket's receive window grows as in a busy
        // room, and then holds megabytes while the client is away.
        QObject room; // the handlers count into this function's locals
        int chat = 0;
        rt()->on("live:chat", &room, [&](const QJsonValue &) { ++chat; });
        // 150 events of 64 KB each, close to 10 MB in all.
        service.emitEvent("live:chat", QJsonObject{{"text", QString(64 * 1024, QLatin1Char('c'))}}, "live:101", 150);
        QVERIFY(QTest::qWaitFor([&] { return chat == 150; }, 15000));

        int likes = 0;
        rt()->on("live:likes", &room, [&](const QJsonValue &) { ++likes; });
        // 4500 * 1024 makes 4608000 characters in a single event.
        const QJsonObject top{{"liveId", "101"}, {"list", QString(4500 * 1024, QLatin1Char('x'))}};
        // Starts after the warm-up stream and ends with the function, so the old limit returns
        // even when a check fails inside the loop.
        const StackLimit stack(1024 * 1024);
        constexpr int kBurst = 200;
        for (int round = 1; round <= 6; ++round) {
            // Both counts are taken before the push, so that the new join and the new connection
            // can be told from those of earlier rounds.
            const qsizetype joins = events("live:join").size();
            const qsizetype connections = service.log()["connections"].toArray().size();
            emitWhileBusy("live:top", top, "live:101");
            // isConnected() alone would not do: right after the push the client has read nothing
            // and still reports the old link as up. A further live:join proves that a new one was
            // made.
            QVERIFY2(QTest::qWaitFor([&] { return events("live:join").size() > joins && rt()->isConnected(); }, 15000),
                     qPrintable(QStringLiteral("round %1: the room was not joined again").arg(round)));
            QCOMPARE(service.log()["connections"].toArray().size(), connections + 1);
            QCOMPARE(rt()->joined(), QStringList{"101"});
            // The counter runs on through all rounds. In round 3 it goes from 400 to 600, and the
            // exact match shows that none of the 200 was lost.
            const int before = likes;
            service.emitEvent("live:likes", QJsonObject{{"liveId", "101"}, {"likes", round}}, "live:101", kBurst);
            QVERIFY2(QTest::qWaitFor([&] { return likes == before + kBurst; }, 15000),
                     qPrintable(QStringLiteral("round %1: %2 of the burst arrived").arg(round).arg(likes - before)));
        }
    }

    void momentsDroppedWhileDisconnected()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(connected());
        rt()->like("101", 3);
        QVERIFY(QTest::qWaitFor([&] { return events("live:like").size() == 1; }, 5000));
        QCOMPARE(events("live:like").at(0)["payload"].toObject(), QJsonObject({{"liveId", "101"}, {"count", 3}}));
        QSignalSpy link(rt(), &Realtime::connectedChanged);
        // At a scale of 0.1 a reconnect takes 0.1 to 0.5 s, so at 1.0 it takes about ten times as
        // long.
        Timers::setScale(1.0); // keep it down long enough to try
        service.disconnectSockets();
        QVERIFY(QTest::qWaitFor([&] { return !rt()->isConnected(); }, 5000));
        // These calls are made while the link is down and must be dropped, not kept and sent late.
        rt()->like("101", 4);
        rt()->shared("101");
        rt()->chatTyping("c1");
        rt()->unpeek("555"); // never previewed
        rt()->connect();     // reconnect now
        QVERIFY(QTest::qWaitFor([&] { return rt()->isConnected(); }, 10000));
        // Sent last, as a marker. Once it has arrived, anything held back from the calls above
        // would have arrived before it, so the zero counts below mean dropped and not merely late.
        rt()->fx("101", {{"filter", "rose"}});
        QVERIFY(QTest::qWaitFor([&] { return events("live:fx").size() == 1; }, 5000));
        // Still just the first like with count 3; the one with 4 was made while the link was down.
        QCOMPARE(events("live:like").size(), 1);
        QCOMPARE(events("live:share").size(), 0);
        QCOMPARE(events("chat:typing").size(), 0);
        QCOMPARE(events("live:unpeek").size(), 0);
        // fx() adds the live's id to the map it is given.
        QCOMPARE(events("live:fx").at(0)["payload"].toObject(), QJsonObject({{"liveId", "101"}, {"filter", "rose"}}));
    }

    // A new token rebuilds the connection; screens' handlers follow it, and
    // through a sign-out and sign-in too, until off() or their context goes.
    void newTokenRebuildsKeepingHandlers()
    {
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(connected());
        int screen = 0;
        int gone = 0;
        int &permanent = permanentPings;
        const int id = rt()->on("live:ping", this, [&](const QJsonValue &) { ++screen; });
        auto context = std::make_unique<QObject>();
        rt()->on("live:ping", context.get(), [&](const QJsonValue &) { ++gone; });
        rt()->always("live:ping", [this](const QJsonValue &) { ++permanentPings; });
        // There is no close() in between: the new session's token alone must lead to a second
        // connection.
        QVERIFY(signIn("caio@tamvo.test"));
        QVERIFY(connected());
        QCOMPARE(service.log()["connections"].toArray().size(), 2);
        // The context goes only after the rebuild, so this also covers a handler that was carried
        // over to the new connection.
        context.reset();
        service.emitEvent("live:ping", QJsonObject{});
        // The match on screen is exact: a rebuild that attached the handler twice would give 2 for
        // one event.
        QVERIFY(QTest::qWaitFor([&] { return permanent >= 1 && screen == 1; }, 5000));

        rt()->close();
        QVERIFY(signIn("ana@tamvo.test"));
        QVERIFY(connected());
        service.emitEvent("live:ping", QJsonObject{});
        QVERIFY(QTest::qWaitFor([&] { return permanent >= 2 && screen == 2; }, 5000));
        // The id dates from before both rebuilds and must still name the same subscription.
        rt()->off(id);
        service.emitEvent("live:ping", QJsonObject{});
        // The permanent handler shows that the third event has arrived; only then does an
        // unchanged screen count prove that off() worked.
        QVERIFY(QTest::qWaitFor([&] { return permanent >= 3; }, 5000));
        QCOMPARE(screen, 2);
        QCOMPARE(gone, 0);
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreRealtime)
#include "tst_core_realtime.moc"

// The session against the stand-in service: start, restore, refresh,
// logout and clear, and where the token is kept.
#include "CoreTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Api.h"
#include "core/Platform.h"
#include "core/Realtime.h"
#include "core/Session.h"

#include "engine/platform/Preferences.h"

#include <QFile>
#include <QTcpServer>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

// Drives the shared Session object through start, restore, refresh, logout and clear, and checks
// four places after each step: the token in memory, the user record, the stored "security-token"
// preference and the requests the service recorded. The session and the preferences outlive a
// single test, so init() resets the service and clears the session first. A typical case gets a
// login reply from login(), hands it to an asynchronous call through run(), and then compares.
// service.set() makes a chosen path fail, and is called after the login that has to succeed.
class TestCoreSession : public QObject {
    Q_OBJECT
    ServiceFixture service;

    // Talks to the service directly, so a login leaves the session untouched and a test decides
    // itself what to do with the reply. Anything but status 200 gives an empty object, which
    // callers can test with isEmpty().
    QJsonObject login(const QString &who)
    {
        int status = 0;
        const QJsonObject reply = service.call("POST", "/user/login", {{"login", who}, {"password", "tamvo123"}},
                                               &status);
        return status == 200 ? reply : QJsonObject();
    }

    // Turns a callback into a return value: the action gets a Done that fills `out`, and the event
    // loop runs until that happens or 10 seconds pass. An empty optional means no callback came,
    // so tests check `result` before they look inside it.
    std::optional<ApiResult> run(const std::function<void(Session::Done)> &action)
    {
        std::optional<ApiResult> out;
        action([&out](const ApiResult &r) { out = r; });
        (void)QTest::qWaitFor([&] { return out.has_value(); }, 10000);
        return out;
    }

    void clearNow()
    {
        bool done = false;
        Session::instance()->clear(this, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
    }

    tamvo::Preferences *prefs() { return Platform::preferences(); }

private slots:
    void initTestCase()
    {
        // No keyring here: the token goes to the user-only preference file.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The service is started first, so that the environment exported next describes a running
        // one; Api::init() follows both.
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
    }

    void init()
    {
        // The reset comes before the clear, so any request sent by clearing would be on record:
        // restoreWithNothingStored() counts zero requests in all, and would notice.
        service.reset();
        clearNow();
    }

    void startKeepsTokenAndLoadsRecord()
    {
        const QJsonObject reply = login("admin@tamvo.test");
        QVERIFY(!reply.isEmpty());
        // The spy is made after the clear in init() and before start(), so the single `changed`
        // counted below belongs to start() and covers token and record together.
        QSignalSpy changed(Session::instance(), &Session::changed);
        const auto result = run([&](Session::Done done) { Session::instance()->start(reply, this, done); });
        QVERIFY(result && result->ok());
        Session *s = Session::instance();
        QCOMPARE(s->token(), reply["securityToken"].toString());
        QVERIFY(s->hasUser());
        QVERIFY(s->isAdmin());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefs()->getString("security-token"), s->token());
        const auto perms = QFile(prefs()->filePath()).permissions();
        // Any group or other bit fails the check: a file with mode 0600 passes, one with 0644 does
        // not.
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
        const QJsonArray me = service.requests("GET", "/user/me");
        QCOMPARE(me.size(), 1);
        QCOMPARE(me.at(0)["headers"]["security-token"].toString(), s->token());
    }

    // Tokens no service would issue are refused before any request.
    void unusableTokensAreRefused_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("no token") << QJsonObject{{"x", 1}};
        QTest::newRow("not a text") << QJsonObject{{"securityToken", 12}};
        QTest::newRow("empty") << QJsonObject{{"securityToken", ""}};
        // Put into a request header as it stands, this text would end the security-token line and
        // begin a header of its own, "x-admin: 1".
        QTest::newRow("line break") << QJsonObject{{"securityToken", "abc\r\nx-admin: 1"}};
        // One character over the limit, the shortest length that has to be refused.
        QTest::newRow("too long") << QJsonObject{{"securityToken", QString(Session::kMaxTokenChars + 1, 'a')}};
    }
    void unusableTokensAreRefused()
    {
        QFETCH(QJsonObject, reply);
        const auto result = run([&](Session::Done done) { Session::instance()->start(reply, this, done); });
        QVERIFY(result && !result->ok());
        // isNull() is stricter than isEmpty(): a token set to "" would fail here.
        QVERIFY(Session::instance()->token().isNull());
        QVERIFY(!prefs()->contains("security-token"));
        QCOMPARE(service.requests("GET", "/user/me").size(), 0);
    }

    // The token is stored only once "/user/me" took it; a failed start
    // leaves no token anywhere.
    void failedStartLeavesNoToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 401;
        QTest::newRow("server error") << 500;
    }
    void failedStartLeavesNoToken()
    {
        QFETCH(int, status);
        const QJsonObject reply = login("ana@tamvo.test");
        QVERIFY(!reply.isEmpty());
        // Set after the login, and for "/user/me" alone, so the token is genuine and the start
        // fails at loading the record.
        service.set({{"fail", QJsonObject{{"/user/me", status}}}});
        std::optional<QString> storedDuring;
        const auto result = run([&](Session::Done done) {
            Session::instance()->start(reply, this, done);
            // Read as soon as start() returns and before run() turns the event loop, so the answer
            // to "/user/me" cannot have been handled yet.
            storedDuring = prefs()->getString("security-token");
        });
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().status(), status);
        QCOMPARE(storedDuring, QString()); // not even while "/user/me" ran
        QVERIFY(Session::instance()->token().isNull());
        QVERIFY(!prefs()->contains("security-token"));
        QVERIFY(!Session::instance()->hasUser());
    }

    void rolesOfAPlainUser()
    {
        const QJsonObject reply = login("ana@tamvo.test");
        const auto result = run([&](Session::Done done) { Session::instance()->start(reply, this, done); });
        QVERIFY(result && result->ok());
        QVERIFY(!Session::instance()->isAdmin());
        QVERIFY(!Session::instance()->isStreamer());
    }

    void restoreWithNothingStored()
    {
        const auto result = run([&](Session::Done done) { Session::instance()->restore(this, done); });
        QVERIFY(result && result->ok());
        // Nothing to restore counts as success with the value false; true means that a session
        // came back, as in restoreValid().
        QCOMPARE(result->value(), QJsonValue(false));
        QCOMPARE(service.requests().size(), 0);
    }

    void restoreValid()
    {
        const QString token = login("ana@tamvo.test")["securityToken"].toString();
        // Written straight to the preferences, as if left by an earlier run. The session in memory
        // is still empty, so the token checked below can have come from storage alone.
        prefs()->setString("security-token", token);
        const auto result = run([&](Session::Done done) { Session::instance()->restore(this, done); });
        QVERIFY(result && result->ok());
        QCOMPARE(result->value(), QJsonValue(true));
        QCOMPARE(Session::instance()->token(), token);
        QVERIFY(Session::instance()->hasUser());
    }

    void restoreRejected()
    {
        prefs()->setString("security-token", "dead-token");
        QSignalSpy changed(Session::instance(), &Session::changed);
        const auto result = run([&](Session::Done done) { Session::instance()->restore(this, done); });
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().status(), 401);
        QVERIFY(Session::instance()->token().isNull());
        QVERIFY(!Session::instance()->hasUser());
        QVERIFY(!prefs()->contains("security-token"));
        // Dropping the rejected token is announced once, though no user record had been loaded.
        QCOMPARE(changed.count(), 1);
    }

    void restoreWithoutConnectionKeepsToken()
    {
        prefs()->setString("security-token", "kept-token");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening without a port number picks a free one. Once the listener is closed, nothing
        // answers there and the connection fails.
        const quint16 port = closed.serverPort();
        closed.close();
        const QByteArray saved = qgetenv("TAMVO_API_URL");
        qputenv("TAMVO_API_URL", QByteArray("https://127.0.0.1:") + QByteArray::number(port));
        const auto result = run([&](Session::Done done) { Session::instance()->restore(this, done); });
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and later tests would inherit the dead address.
        qputenv("TAMVO_API_URL", saved);
        QVERIFY(result && !result->ok());
        // Status 0 stands for no HTTP answer at all. That is the difference from
        // restoreRejected(), where a 401 answer discards the token.
        QCOMPARE(result->error().status(), 0);
        QCOMPARE(Session::instance()->token(), QString("kept-token"));
        QCOMPARE(prefs()->getString("security-token"), QString("kept-token"));
    }

    void refreshReplacesRecord()
    {
        const QJsonObject reply = login("ana@tamvo.test");
        QVERIFY(run([&](Session::Done done) { Session::instance()->start(reply, this, done); })->ok());
        QSignalSpy changed(Session::instance(), &Session::changed);
        const auto result = run([&](Session::Done done) { Session::instance()->refresh(this, done); });
        QVERIFY(result && result->ok());
        QCOMPARE(changed.count(), 1);
        // A failing refresh keeps the record it had.
        service.set({{"fail", QJsonObject{{"/user/me", 500}}}});
        const auto failed = run([&](Session::Done done) { Session::instance()->refresh(this, done); });
        QVERIFY(failed && !failed->ok());
        QVERIFY(Session::instance()->hasUser());
        // Still 1: the failed refresh emitted nothing.
        QCOMPARE(changed.count(), 1);
    }

    void logout_data()
    {
        QTest::addColumn<bool>("serviceFails");
        QTest::newRow("answered") << false;
        QTest::newRow("service fails") << true;
    }
    void logout()
    {
        QFETCH(bool, serviceFails);
        const QJsonObject reply = login("ana@tamvo.test");
        QVERIFY(run([&](Session::Done done) { Session::instance()->start(reply, this, done); })->ok());
        const QString token = Session::instance()->token();
        // Gives logout a joined room and a realtime connection to take down; both are checked at
        // the end.
        Realtime::instance()->join(QStringLiteral("101"), false, nullptr, {});
        QSignalSpy clearing(Session::instance(), &Session::clearing);
        if (serviceFails)
            service.set({{"fail", QJsonObject{{"/user/logout", 500}}}});
        // logout() reports through a callback without a result, so run() does not fit. The
        // callback has to come in the failing row too.
        bool done = false;
        Session::instance()->logout(this, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        const QJsonArray sent = service.requests("POST", "/user/logout");
        QCOMPARE(sent.size(), 1);
        // The request must carry the token copied before the call, so the session may drop its own
        // only after the request has been built.
        QCOMPARE(sent.at(0)["headers"]["security-token"].toString(), token);
        QVERIFY(Session::instance()->token().isNull());
        QVERIFY(!Session::instance()->hasUser());
        QVERIFY(!prefs()->contains("security-token"));
        QCOMPARE(clearing.count(), 1);
        QVERIFY(Realtime::instance()->joined().isEmpty());
        QVERIFY(!Realtime::instance()->hasConnection());
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreSession)
#include "tst_core_session.moc"

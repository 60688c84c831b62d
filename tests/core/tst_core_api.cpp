// The API client against the stand-in service: headers, bodies, queries,
// paths, the error protocol, time-outs and streamed uploads.
#include "CoreTestUtil.h"
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "core/Timers.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

using namespace tamvo::app;
using tamvo::test::awaitCall;
using tamvo::test::ServiceFixture;
using tamvo::test::kNoConnection;

namespace {
// The Portuguese text for a failure whose reply holds no usable message. It must match the app's
// own wording exactly, because the tests compare whole strings.
const QString kUnexpected = QStringLiteral("Opa, deu um erro inesperado. Tente de novo em instantes.");

// The request headers as the server read them, names lower-cased, in order.
QList<std::pair<QString, QString>> rawHeaders(const QJsonObject &echo)
{
    // The echo route lists headers flat, as name, value, name, value, so pairs are read two at a
    // time. A list of pairs keeps the order and any repeated header, which a map would lose.
    const QJsonArray raw = echo.value("rawHeaders").toArray();
    QList<std::pair<QString, QString>> out;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        out.append({raw.at(i).toString().toLower(), raw.at(i + 1).toString()});
    return out;
}
} // namespace

class TestCoreApi : public QObject {
    Q_OBJECT
    ServiceFixture service;
    // The (action, message) pairs the app-wide handler received during the current test.
    QList<std::pair<QString, QString>> actions;

private slots:
    void initTestCase()
    {
        // The service comes first: the environment exported next tells the client where to find
        // it.
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        Api::init();
        // Registered once for the whole class and never removed; init() only empties the list it
        // fills.
        Api::setOnAction([this](const QString &action, const QString &message) {
            actions.append({action, message});
        });
    }

    // Undoes here what tests change, and not at their ends, because a failed check leaves a test
    // at once and would skip any clean-up after it.
    void init()
    {
        service.reset();
        actions.clear();
        Timers::setScale(1.0);
        Timers::setGuardScale(1.0);
        I18n::instance()->set(QStringLiteral("pt"));
    }

    void headersInOrder()
    {
        int status = 0;
        // Signs in straight at the service, without the client under test, and then hands the
        // reply to the session.
        const QJsonObject login = service.call("POST", "/user/login",
                                               {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}}, &status);
        QCOMPARE(status, 200);
        std::optional<ApiResult> started;
        Session::instance()->start(login, this, [&](const ApiResult &r) { started = r; });
        QVERIFY(QTest::qWaitFor([&] { return started.has_value(); }, 10000));
        QVERIFY(started->ok());
        Api::setPushToken(QStringLiteral("push-1"));
        // Any language but the default will do: the header has to follow the language set now.
        I18n::instance()->set(QStringLiteral("es"));

        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo")));
        QVERIFY(result && result->ok());
        QStringList names;
        QHash<QString, QString> values;
        for (const auto &[name, value] : rawHeaders(result->value().toObject())) {
            // The network library adds headers of its own, such as the host. Only those the client
            // sets are compared, so the rest cannot disturb the order.
            static const QStringList ours{"system", "version", "build", "model", "security-token",
                                          "fcm-token", "accept-language", "content-type"};
            if (ours.contains(name)) {
                // Kept beside the map because the list shows order and repeats: a header sent
                // twice would appear twice here.
                names << name;
                values.insert(name, value);
            }
        }
        QCOMPARE(names, QStringList({"system", "version", "build", "model", "security-token", "fcm-token",
                                     "accept-language", "content-type"}));
        QCOMPARE(values.value("system"), QString("macos"));
        QCOMPARE(values.value("model"), QString("macos"));
        QCOMPARE(values.value("version"), Api::version());
        QCOMPARE(values.value("build"), Api::build());
        QVERIFY(!Api::version().isEmpty());
        QCOMPARE(values.value("security-token"), Session::instance()->token());
        QCOMPARE(values.value("fcm-token"), QString("push-1"));
        QCOMPARE(values.value("accept-language"), QString("es"));
        QCOMPARE(values.value("content-type"), QString("application/json"));

        // Signed out: no token header at all.
        bool cleared = false;
        Session::instance()->clear(this, [&] { cleared = true; });
        QVERIFY(QTest::qWaitFor([&] { return cleared; }, 5000));
        // The push token is set apart from the session, so the test empties it itself; an empty
        // token must leave its header out.
        Api::setPushToken(QString());
        const auto after = awaitCall(Api::get(QStringLiteral("/__test/echo")));
        QVERIFY(after && after->ok());
        for (const auto &header : rawHeaders(after->value().toObject()))
            QVERIFY(header.first != "security-token" && header.first != "fcm-token");
    }

    void bodiesAndMethods()
    {
        // A post without a body still sends one, the empty object.
        auto post = awaitCall(Api::post(QStringLiteral("/__test/echo")));
        QVERIFY(post && post->ok());
        QCOMPARE(post->value()["method"].toString(), QString("POST"));
        QCOMPARE(post->value()["body"].toObject(), QJsonObject());

        // A null in a body is a value and has to arrive, while a null in a query is dropped.
        auto put = awaitCall(Api::put(QStringLiteral("/__test/echo"), {{"a", QJsonValue::Null}, {"b", 1}}));
        QVERIFY(put && put->ok());
        QCOMPARE(put->value()["body"].toObject(), QJsonObject({{"a", QJsonValue::Null}, {"b", 1}}));

        auto del = awaitCall(Api::del(QStringLiteral("/__test/echo"), {{"reason", "spam"}}));
        QVERIFY(del && del->ok());
        QCOMPARE(del->value()["method"].toString(), QString("DELETE"));
        QCOMPARE(del->value()["body"].toObject(), QJsonObject({{"reason", "spam"}}));

        // Eight signature bytes and the four of "rest" make the 12 that content-length must show.
        const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
        // The reply does not matter here; the checks read the request the service logged.
        awaitCall(Api::upload(png, QStringLiteral("image/png")));
        const QJsonArray logged = service.requests("POST", "/user/me/picture");
        QCOMPARE(logged.size(), 1);
        const QJsonObject headers = logged.at(0)["headers"].toObject();
        QCOMPARE(headers["content-type"].toString(), QString("image/png"));
        QCOMPARE(headers["content-length"].toString(), QString("12"));
    }

    void queryDropsNullsAndKeepsValuesWhole()
    {
        // Both forms of null drop their key, while an empty string keeps it. The "s" value is made
        // of characters that would split or alter the query if they were not encoded.
        const ApiQuery query{{"page", 2}, {"q", QVariant()}, {"n", QVariant::fromValue(nullptr)},
                             {"s", "a&b=c+d#e %"}, {"empty", ""}, {"on", true}};
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo"), query));
        QVERIFY(result && result->ok());
        // A query has no types, so 2 and true come back as the texts "2" and "true".
        const QJsonObject got = result->value()["query"].toObject();
        QCOMPARE(got, QJsonObject({{"page", "2"}, {"s", "a&b=c+d#e %"}, {"empty", ""}, {"on", "true"}}));
    }

    void queryKeepsTheCallersOrder()
    {
        // Sorting by name would put "limit" before "tab", so this pair shows whether the given
        // order survives.
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo"), {{"tab", "foryou"}, {"limit", 12}}));
        QVERIFY(result && result->ok());
        QVERIFY(result->value()["rawUrl"].toString().endsWith("/__test/echo?tab=foryou&limit=12"));
    }

    void pathValuesStayInTheirSegment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("slash and dots") << "a/../../user/me";
        QTest::newRow("query and fragment") << "x?admin=1#top";
        // Already looks encoded: without a second encoding of the percent sign it would arrive as
        // "50%".
        QTest::newRow("percent") << "50%25";
        QTest::newRow("unicode") << "joão silva";
    }
    void pathValuesStayInTheirSegment()
    {
        QFETCH(QString, value);
        const QString path = Api::path(QStringLiteral("/__test/echo/{}/end"), {value});
        const auto result = awaitCall(Api::get(path));
        QVERIFY(result && result->ok());
        // The decoded path gives the value back unchanged, while the raw address below shows it
        // stayed in one piece.
        QCOMPARE(result->value()["path"].toString(), "/__test/echo/" + value + "/end");
        const QString raw = result->value()["rawUrl"].toString();
        // One slash each before __test, echo, the value and end. A slash inside the value must be
        // encoded and so adds none.
        QCOMPARE(raw.count('/'), 4);
        QVERIFY(!raw.contains('?') && !raw.contains('#'));
    }

    void dotSegmentsAreNeverSent()
    {
        // Dots alone as a segment mean a move in the tree: /user/profile/.. resolves to /user/.
        // Such a value, like an empty one, therefore yields no path at all.
        QCOMPARE(Api::path(QStringLiteral("/user/profile/{}"), {".."}), QString());
        QCOMPARE(Api::path(QStringLiteral("/user/profile/{}"), {"."}), QString());
        QCOMPARE(Api::path(QStringLiteral("/user/profile/{}"), {""}), QString());
        QCOMPARE(Api::path(QStringLiteral("/live/{}/enter"), {"12"}), QString("/live/12/enter"));
        // The empty path fails inside the client, so the caller still gets a result, with status 0
        // because no reply exists.
        const auto result = awaitCall(Api::get(Api::path(QStringLiteral("/user/profile/{}"), {".."})));
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().status(), 0);
        QCOMPARE(service.requests().size(), 0);
    }

    // "action" is what the error carries; "actionCalls" is how often the app-wide handler runs.
    // The two differ for #MSG and for actions the handler does not serve.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("actionCalls");

        QTest::newRow("200 map") << 200 << QByteArray("{\"a\":1}") << true << "" << "" << 0;
        QTest::newRow("201 list") << 201 << QByteArray("[1,2]") << true << "" << "" << 0;
        QTest::newRow("204-like null") << 200 << QByteArray("null") << true << "" << "" << 0;
        // A missing action reads as #MSG, which is left to the caller: the handler is not run.
        QTest::newRow("msg without action") << 400 << QByteArray("{\"$error\":{\"msg\":\"Nada feito\"}}") << false
                                            << "Nada feito" << "#MSG" << 0;
        QTest::newRow("msg is a number") << 422 << QByteArray("{\"$error\":{\"msg\":42}}") << false << "42"
                                         << "#MSG" << 0;
        // The general text fills in for the missing message, and the handler receives that same
        // text.
        QTest::newRow("action without msg") << 426 << QByteArray("{\"$error\":{\"action\":\"#UPGRADE\"}}") << false
                                            << kUnexpected << "#UPGRADE" << 1;
        QTest::newRow("logout") << 403 << QByteArray("{\"$error\":{\"msg\":\"Sessão encerrada\",\"action\":\"#LOGOUT\"}}")
                                << false << "Sessão encerrada" << "#LOGOUT" << 1;
        QTest::newRow("verify") << 403 << QByteArray("{\"$error\":{\"msg\":\"Confirme\",\"action\":\"#VERIFY\"}}")
                                << false << "Confirme" << "#VERIFY" << 1;
        // An unknown action still reaches the caller in the error, but the app-wide handler stays
        // out of it.
        QTest::newRow("own action") << 409 << QByteArray("{\"$error\":{\"msg\":\"x\",\"action\":\"#OTHER\"}}") << false
                                    << "x" << "#OTHER" << 0;
        QTest::newRow("error not a map") << 400 << QByteArray("{\"$error\":\"bad\"}") << false << kUnexpected
                                         << "#MSG" << 0;
        QTest::newRow("no record") << 500 << QByteArray("{\"oops\":true}") << false << kUnexpected << "#MSG" << 0;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, action);
        QFETCH(int, actionCalls);
        // The reply route answers the posted body with the status asked for.
        const QJsonValue json = QJsonDocument::fromJson("[" + body + "]").array().at(0);
        // A posted body is an object, so the reply route can only serve those rows; the list and
        // the null take the way below.
        ApiCall *call = json.isObject() ? Api::post(QStringLiteral("/__test/reply/%1").arg(status), json.toObject())
                                        : nullptr;
        if (!call) {
            // Despite its name, this setting answers with any status and text, so it also serves
            // the successful 200 and 201 rows.
            service.set({{"fail", QJsonObject{{"/__test/echo", QJsonObject{{"status", status},
                                                                           {"text", QString::fromUtf8(body)},
                                                                           {"contentType", "application/json"}}}}}});
            call = Api::get(QStringLiteral("/__test/echo"));
        }
        const auto result = awaitCall(call);
        QVERIFY(result);
        QCOMPARE(result->ok(), ok);
        if (ok) {
            // QJsonDocument holds only an object or a list at the top, so the text is wrapped in
            // brackets and the first element taken; otherwise a bare null could not be read.
            QCOMPARE(QJsonDocument::fromJson("[" + body + "]").array().at(0), result->value());
            return;
        }
        QCOMPARE(result->error().message(), message);
        QCOMPARE(result->error().action(), action);
        QCOMPARE(result->error().status(), status);
        QCOMPARE(actions.size(), actionCalls);
        // The handler must see the same action and message as the caller.
        if (actionCalls)
            QCOMPARE(actions.first(), std::make_pair(action, message));
    }

    // A refusal that answers a session already ended (signed out and in
    // again meanwhile) does not end the new one.
    void staleLogoutKeepsTheNewSession()
    {
        // Used twice with the same account, so the two sessions cannot be told apart by their
        // user.
        auto signIn = [&] {
            const QJsonObject login = service.call("POST", "/user/login",
                                                   {{"login", "ana@tamvo.test"}, {"password", "tamvo123"}});
            std::optional<ApiResult> started;
            Session::instance()->start(login, this, [&](const ApiResult &r) { started = r; });
            return QTest::qWaitFor([&] { return started.has_value(); }, 10000) && started->ok();
        };
        QVERIFY(signIn());
        // Holds the refusal back for three seconds, so that it arrives after the sign-out and the
        // second sign-in below.
        service.set({{"delayMs", QJsonObject{{"/__test/reply/403", 3000}}}});
        std::optional<ApiResult> refused;
        // Sent but not waited for: it has to leave while the first session is still current.
        Api::post(QStringLiteral("/__test/reply/403"),
                  {{"$error", QJsonObject{{"msg", "Sessão encerrada"}, {"action", "#LOGOUT"}}}})
            ->then(this, [&](const ApiResult &r) { refused = r; });
        bool cleared = false;
        Session::instance()->clear(this, [&] { cleared = true; });
        QVERIFY(QTest::qWaitFor([&] { return cleared; }, 5000));
        QVERIFY(signIn());
        QVERIFY(QTest::qWaitFor([&] { return refused.has_value(); }, 10000));
        // The caller who asked still learns of the refusal; only the app-wide handler is spared,
        // as the empty list shows.
        QCOMPARE(refused->error().action(), QString("#LOGOUT"));
        QVERIFY(actions.isEmpty());
    }

    void nonJsonErrorPages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("html") << "<html><body>Bad gateway</body></html>";
        QTest::newRow("empty") << "";
    }
    void nonJsonErrorPages()
    {
        QFETCH(QString, text);
        service.set({{"fail", QJsonObject{{"/__test/echo", QJsonObject{{"status", 502}, {"text", text}}}}}});
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo")));
        // Neither text is JSON, so the error is built from the status alone, with the general
        // message and the default action.
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().message(), kUnexpected);
        QCOMPARE(result->error().action(), QString("#MSG"));
        QCOMPARE(result->error().status(), 502);
    }

    // Replies the stand-in writes by hand: cut short, or larger than any
    // real reply (with a length, or streamed without one).
    void hostileReplies_data()
    {
        QTest::addColumn<QJsonObject>("hostile");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // One mebibyte over the limit, so both oversized rows cross it whether or not the length
        // is announced.
        const int big = int(Api::kMaxReplyBytes) + 1024 * 1024;
        // Announces five bytes and sends two. The reply never becomes complete, so it counts as a
        // lost connection with status 0.
        QTest::newRow("cut short") << QJsonObject{{"kind", "cut"}, {"body", "12"}, {"length", 5}} << false
                                   << kNoConnection << 0;
        // Even the 500 that did arrive is not reported: a cut reply gives status 0 and the
        // connection text.
        QTest::newRow("error status cut short")
            << QJsonObject{{"kind", "cut"}, {"status", 500}, {"body", "{\"$error\""}, {"length", 400}} << false
            << kNoConnection << 0;
        // The status line was read in full, so 200 is kept although the call fails.
        QTest::newRow("too large, declared") << QJsonObject{{"kind", "big"}, {"bytes", big}} << false << kUnexpected
                                             << 200;
        // Without an announced length the size shows only while the body is being read, so the
        // limit must also hold during reading.
        QTest::newRow("too large, streamed") << QJsonObject{{"kind", "big"}, {"bytes", big}, {"chunked", true}}
                                             << false << kUnexpected << 200;
        QTest::newRow("large but allowed") << QJsonObject{{"kind", "big"}, {"bytes", 1024 * 1024}} << true << ""
                                           << 200;
    }
    void hostileReplies()
    {
        QFETCH(QJsonObject, hostile);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, status);
        service.set({{"hostile", QJsonObject{{"/__test/echo", hostile}}}});
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo")));
        QVERIFY(result);
        QCOMPARE(result->ok(), ok);
        if (ok) {
            QVERIFY(result->value().isArray());
            return;
        }
        QCOMPARE(result->error().message(), message);
        QCOMPARE(result->error().status(), status);
    }

    void translatedFailureTexts()
    {
        // Set before the call, because the failure text is made in the language in use.
        I18n::instance()->set(QStringLiteral("en"));
        service.set({{"fail", QJsonObject{{"/__test/echo", QJsonObject{{"status", 500}, {"text", "x"}}}}}});
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo")));
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().message(),
                 QString("Oops, something unexpected happened. Please try again in a moment."));
    }

    void noConnection()
    {
        // Listening and closing again yields a port number on which nothing listens, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const QByteArray saved = qgetenv("TAMVO_API_URL");
        qputenv("TAMVO_API_URL", QByteArray("https://127.0.0.1:") + QByteArray::number(port));
        const auto result = awaitCall(Api::get(QStringLiteral("/user/me")));
        // Put back before the checks: a failed QVERIFY returns at once and would leave the wrong
        // address to the tests that follow.
        qputenv("TAMVO_API_URL", saved);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().message(), kNoConnection);
        QCOMPARE(result->error().action(), QString("#MSG"));
        QCOMPARE(result->error().status(), 0);
    }

    void connectTimeout()
    {
        // A peer that takes the connection but never answers the TLS hello.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        // Taking each connection and then staying silent leaves the client waiting in the TLS
        // handshake.
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = silent.nextPendingConnection())
                held << s;
        });
        Timers::setGuardScale(0.01); // 20 s -> 200 ms
        const QByteArray saved = qgetenv("TAMVO_API_URL");
        qputenv("TAMVO_API_URL", QByteArray("https://127.0.0.1:") + QByteArray::number(silent.serverPort()));
        QElapsedTimer clock;
        clock.start();
        // Five seconds is the test's own limit. If the client's guard did not fire, this would
        // come back empty and the next check would fail.
        const auto result = awaitCall(Api::get(QStringLiteral("/user/me")), 5000);
        qputenv("TAMVO_API_URL", saved);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().message(), kNoConnection);
        QCOMPARE(result->error().status(), 0);
        QVERIFY(clock.elapsed() < 4000);
        // The silent peer lets go only now, so the failure above came from the guard and not from
        // a closed connection.
        qDeleteAll(held);
    }

    void receiveTimeout()
    {
        service.set({{"delayMs", QJsonObject{{"/__test/echo", 3000}}}});
        Timers::setGuardScale(0.01); // 30 s -> 300 ms
        QElapsedTimer clock;
        clock.start();
        const auto result = awaitCall(Api::get(QStringLiteral("/__test/echo")), 5000);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().message(), kNoConnection);
        QCOMPARE(result->error().status(), 0);
        // The reply would come after 3000 ms, so ending before 2500 shows that the guard ended the
        // call.
        QVERIFY(clock.elapsed() < 2500);
    }

    void streamedUploadReportsProgress()
    {
        const qint64 size = 6 * 1024 * 1024;
        // The buffer is moved into the call, which owns it from then on, so the test must not
        // touch it again.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(QByteArray(size, 'v'));
        QList<double> fractions;
        ApiOptions options;
        // Runs while awaitCall() spins the event loop, so the list it captures by reference is
        // still alive.
        options.onProgress = [&](double f) { fractions << f; };
        const auto result = awaitCall(Api::uploadStream(QStringLiteral("/__test/echo"), std::move(buffer), size,
                                                        QStringLiteral("video/mp4"), options));
        QVERIFY(result && result->ok());
        // The size as the service counted it, which shows that the whole stream arrived.
        QCOMPARE(result->value()["size"].toInteger(), size);
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.last(), 1.0);
        // Progress may repeat a value but never go back, and it has to end at exactly 1.0.
        for (qsizetype i = 1; i < fractions.size(); ++i)
            QVERIFY(fractions.at(i) >= fractions.at(i - 1));
        const QJsonObject headers = service.requests("PUT", "/__test/echo").at(0)["headers"].toObject();
        QCOMPARE(headers["content-length"].toString(), QString::number(size));
        QCOMPARE(headers["content-type"].toString(), QString("video/mp4"));
    }

    void streamedUploadCancelled()
    {
        // The late reply and the 32 MiB body keep the upload from finishing before the cancel
        // takes effect.
        service.set({{"delayMs", QJsonObject{{"/__test/echo", 2000}}}});
        const qint64 size = 32 * 1024 * 1024;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(QByteArray(size, 'v'));
        // Handed over by pointer, so it has to live until the call is done; awaitCall() returns
        // only after that or after its time limit.
        ApiCancel cancel;
        ApiOptions options;
        options.cancel = &cancel;
        options.onProgress = [&](double f) {
            // A fraction above zero means bytes have already gone out, so the cancel hits a
            // running upload, from inside its own progress callback.
            if (f > 0)
                cancel.cancel();
        };
        const auto result = awaitCall(Api::uploadStream(QStringLiteral("/__test/echo"), std::move(buffer), size,
                                                        QStringLiteral("video/mp4"), options));
        QVERIFY(result && !result->ok());
        // Cancelling has its own text and is not reported as a lost connection, though the status
        // is 0 in both cases.
        QCOMPARE(result->error().message(), QString("Envio cancelado."));
        QCOMPARE(result->error().action(), QString("#MSG"));
        QCOMPARE(result->error().status(), 0);
    }

    void continuationSkippedWhenContextIsGone()
    {
        bool called = false;
        auto *screen = new QObject;
        ApiCall *call = Api::get(QStringLiteral("/__test/echo"));
        call->then(screen, [&](const ApiResult &) { called = true; });
        // Watches the call itself: its signal must still come after the screen is gone, and it
        // marks the moment when the continuation would have run.
        QSignalSpy finished(call, &ApiCall::finished);
        // Deleted before the event loop runs again, so the reply cannot have been handled yet.
        delete screen;
        QVERIFY(finished.wait(10000));
        QVERIFY(!called);
    }

    // A null fallback means none was given, and the general "Tudo certo!" is expected. A message
    // in the reply wins over both.
    void successMessage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("msg") << QByteArray("{\"$success\":{\"msg\":\"Salvo!\"}}") << QString() << "Salvo!";
        QTest::newRow("no msg") << QByteArray("{\"$success\":{}}") << QString() << "Tudo certo!";
        QTest::newRow("no msg, fallback") << QByteArray("{\"$success\":{}}") << "Feito" << "Feito";
        QTest::newRow("list") << QByteArray("[1]") << QString() << "Tudo certo!";
        QTest::newRow("list, fallback") << QByteArray("[1]") << "Feito" << "Feito";
        // A $success that is not an object counts as having no message, so its text "yes" is not
        // shown.
        QTest::newRow("not a map") << QByteArray("{\"$success\":\"yes\"}") << QString() << "Tudo certo!";
    }
    void successMessage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        // Wrapped in brackets so that the list rows and the object rows go through the same
        // parsing.
        const QJsonValue value = QJsonDocument::fromJson("[" + reply + "]").array().at(0);
        QCOMPARE(Api::successMessage(value, fallback), expected);
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreApi)
#include "tst_core_api.moc"

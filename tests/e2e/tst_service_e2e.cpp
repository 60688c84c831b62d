// The stand-in service as the client sees it: real HTTPS with the test
// authority trusted through settings, its error records and its request log.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include <QNetworkReply>
#include <QSslConfiguration>

using tamvo::test::ServiceFixture;

class TestServiceE2e : public QObject {
    Q_OBJECT
    ServiceFixture service;

private slots:
    void initTestCase() { QVERIFY2(service.start(), qPrintable(service.error())); }

    void untrustedCertificateIsRefused()
    {
        // A client without the test authority must not get through.
        QNetworkAccessManager nam;
        QNetworkRequest request(service.apiUrl().resolved(QUrl("/version/macos")));
        QSslConfiguration plain = QSslConfiguration::defaultConfiguration();
        // The system's authorities replace the default list, so the request cannot inherit trust
        // in the test authority from the process.
        plain.setCaCertificates(QSslConfiguration::systemCaCertificates());
        request.setSslConfiguration(plain);
        QNetworkReply *reply = nam.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        // The exact error matters: a service that is down would give another one, and must not
        // pass as a refused certificate.
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        reply->deleteLater();
    }

    void versionGateAndLog()
    {
        // Clears the log, so the single entry expected below is this slot's own request.
        service.reset();
        int status = 0;
        const QJsonObject version = service.call("GET", "/version/macos", {}, &status);
        QCOMPARE(status, 200);
        QVERIFY(!version.isEmpty());
        const QJsonArray logged = service.requests("GET", "/version/macos");
        QCOMPARE(logged.size(), 1);
    }

    // Both calls are refused: `/user/me` without a login gives 401, and a wrong password gives
    // some 4xx status with a message to show.
    void loginThenMe()
    {
        int status = 0;
        service.call("GET", "/user/me", {}, &status);
        QCOMPARE(status, 401);
        const QJsonObject bad = service.call("POST", "/user/login",
                                             {{"login", "ana"}, {"password", "wrong"}}, &status);
        QVERIFY(status >= 400 && status < 500);
        QVERIFY(!bad.value("$error").toObject().value("msg").toString().isEmpty());
    }

    void unknownPathHasErrorRecord()
    {
        int status = 0;
        const QJsonObject reply = service.call("GET", "/no/such/thing", {}, &status);
        // Besides the status, the body must still be JSON, so a client can read unknown paths like
        // other errors.
        QCOMPARE(status, 404);
        QVERIFY(reply.value("$error").isObject());
    }
};

TAMVO_TEST_MAIN(TestServiceE2e)
#include "tst_service_e2e.moc"

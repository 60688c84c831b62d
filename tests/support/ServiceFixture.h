#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>
#include <memory>

namespace tamvo::test {

// Starts the stand-in service (service/server.js) on free loopback ports for
// one test, and talks to its /__test/ control endpoints. The service exits
// when the fixture is destroyed (its stdin closes).
class ServiceFixture {
public:
    ServiceFixture();
    ~ServiceFixture();

    // Starts the service and waits for its ready line; false (with a reason
    // in error()) when it did not come up.
    bool start();
    QString error() const { return m_error; }

    QUrl apiUrl() const;
    QUrl downloadsUrl() const;
    // The plain-http copy of the downloads host, for hostile addresses.
    QUrl plainDownloadsUrl() const;
    QString caFile() const;

    // Points the client under test at this service (TAMVO_API_URL,
    // TAMVO_DOWNLOADS_URL, TAMVO_CA_FILE).
    void exportEnvironment() const;

    QJsonObject log();                  // {"requests": [...], "events": [...]}
    QJsonArray requests() { return log().value("requests").toArray(); }
    QJsonArray events() { return log().value("events").toArray(); }
    // Requests whose method and path match (path without the query).
    QJsonArray requests(const QString &method, const QString &path);
    void reset();
    void set(const QJsonObject &settings);
    // `times` sends the same push that many times in one go.
    void emitEvent(const QString &event, const QJsonValue &payload, const QString &room = {}, int times = 1);
    // Each payload in order, in one go (a flood of different pushes).
    void emitEach(const QString &event, const QJsonArray &payloads, const QString &room = {});
    void disconnectSockets();

    // A blocking call to the API host with the test CA trusted.
    QJsonObject call(const QByteArray &method, const QString &path,
                     const QJsonObject &body = {}, int *status = nullptr,
                     const QByteArray &token = {});

private:
    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body);

    std::unique_ptr<QProcess> m_process;
    QNetworkAccessManager m_nam;
    int m_apiPort = 0;
    int m_downloadsPort = 0;
    int m_plainDownloadsPort = 0;
    QString m_error;
};

} // namespace tamvo::test

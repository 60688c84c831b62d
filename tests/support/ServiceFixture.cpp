/*
 * Runs a Node service as a child process and drives it over HTTPS on loopback. start() makes the
 * certificates and gift effect files if they are absent, launches the service and reads one JSON
 * line from its stdout. That line carries the ports behind the URL methods and
 * exportEnvironment(), so these are useful only after start() has succeeded. Requests go through
 * call(), which blocks in a nested event loop; control() adds the /__test/ prefix, and the log,
 * settings, push and disconnect methods build on it.
 */
#include "ServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace tamvo::test {

namespace {
constexpr int kStartTimeoutMs = 20000;
constexpr int kCallTimeoutMs = 20000;
} // namespace

ServiceFixture::ServiceFixture() = default;

ServiceFixture::~ServiceFixture()
{
    // Escalates from end of input to terminate to kill, with waits of 3, 2 and 1 seconds, so a
    // stuck service holds up the test for about six seconds at most.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000)) {
            m_process->terminate();
            if (!m_process->waitForFinished(2000))
                m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

bool ServiceFixture::start()
{
    const QString certDir = QStringLiteral(TAMVO_CERT_DIR);
    // ca.pem stands for the whole set: while it exists the script is not run again.
    if (!QFile::exists(certDir + "/ca.pem")) {
        QProcess certs;
        certs.start("bash", {QStringLiteral(TAMVO_SERVICE_DIR) + "/make-certs.sh", certDir});
        if (!certs.waitForFinished(30000) || certs.exitCode() != 0) {
            m_error = "make-certs.sh failed: " + QString::fromUtf8(certs.readAllStandardError());
            return false;
        }
    }
    // The gift effect files beside the certificates, where the service looks.
    const QString fxDir = QFileInfo(certDir).absolutePath() + "/gift-fx";
    if (!QFile::exists(fxDir + "/.done")) {
        QProcess fx;
        fx.start("bash", {QStringLiteral(TAMVO_SERVICE_DIR) + "/make-gift-fx.sh", fxDir});
        if (!fx.waitForFinished(120000) || fx.exitCode() != 0) {
            m_error = "make-gift-fx.sh failed: " + QString::fromUtf8(fx.readAllStandardError());
            return false;
        }
    }
    // Held by the member before it starts, so the destructor also stops a service whose start()
    // fails further down.
    m_process = std::make_unique<QProcess>();
    m_process->setProgram("node");
    m_process->setArguments({QStringLiteral(TAMVO_SERVICE_DIR) + "/server.js", "--cert-dir", certDir});
    // Keeps stderr out of the ready line, and lets the failure message quote it separately.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_error = "node did not start: " + m_process->errorString();
        return false;
    }
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // readLine() may return part of a line, so the pieces are joined until the newline. Each wait
    // gets only what is left of the limit: output after 5 s leaves 15 s for the rest. A failed
    // wait ends the loop early only if the process has exited.
    while (!line.endsWith('\n') && clock.elapsed() < kStartTimeoutMs) {
        if (!m_process->waitForReadyRead(int(kStartTimeoutMs - clock.elapsed()))) {
            if (m_process->state() == QProcess::NotRunning)
                break;
            continue;
        }
        line += m_process->readLine();
    }
    const QJsonObject ready = QJsonDocument::fromJson(line.trimmed()).object();
    // An empty, cut-off or non-JSON line parses to an empty object, so a time-out and an early
    // exit end here too.
    if (!ready.value("ready").toBool()) {
        m_error = "service not ready: " + QString::fromUtf8(line)
                  + QString::fromUtf8(m_process->readAllStandardError());
        return false;
    }
    m_apiPort = ready.value("api").toInt();
    m_downloadsPort = ready.value("downloads").toInt();
    m_plainDownloadsPort = ready.value("plainDownloads").toInt();

    // Changes the default for the whole test process, adding the test CA to the authorities
    // already there.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(caFile());
    QSslConfiguration::setDefaultConfiguration(ssl);
    return true;
}

QUrl ServiceFixture::apiUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_apiPort));
}

QUrl ServiceFixture::plainDownloadsUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_plainDownloadsPort));
}

QUrl ServiceFixture::downloadsUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_downloadsPort));
}

QString ServiceFixture::caFile() const
{
    return QStringLiteral(TAMVO_CERT_DIR) + "/ca.pem";
}

// Sets variables of this process, so call it before the client under test reads them.
void ServiceFixture::exportEnvironment() const
{
    qputenv("TAMVO_API_URL", apiUrl().toString().toUtf8());
    qputenv("TAMVO_DOWNLOADS_URL", downloadsUrl().toString().toUtf8());
    qputenv("TAMVO_CA_FILE", caFile().toUtf8());
}

// Events of the test process keep running during the wait, so its callbacks may fire before this
// returns. A reply that is not a JSON object gives an empty result; `status` is 0 when no HTTP
// response came.
QJsonObject ServiceFixture::call(const QByteArray &method, const QString &path,
                                 const QJsonObject &body, int *status, const QByteArray &token)
{
    QUrl url = apiUrl();
    // setPath() would encode a question mark as part of the path, so "/a?b=1" is split into the
    // path "/a" and the query "b=1".
    const qsizetype q = path.indexOf('?');
    url.setPath(q < 0 ? path : path.left(q));
    if (q >= 0)
        url.setQuery(path.mid(q + 1));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QSslConfiguration ssl = request.sslConfiguration();
    ssl.addCaCertificates(caFile());
    request.setSslConfiguration(ssl);
    if (!token.isEmpty())
        request.setRawHeader("security-token", token);
    // A GET without fields sends no payload; other methods send "{}" for an empty body.
    const QByteArray payload = body.isEmpty() && method == "GET"
                                   ? QByteArray()
                                   : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_nam.sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context, so a reply that comes first cancels the time-out when the
    // loop is destroyed.
    QTimer::singleShot(kCallTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return result;
}

QJsonObject ServiceFixture::control(const QByteArray &method, const QString &path,
                                    const QJsonObject &body)
{
    return call(method, "/__test/" + path, body);
}

QJsonObject ServiceFixture::log()
{
    return control("GET", "log", {});
}

QJsonArray ServiceFixture::requests(const QString &method, const QString &path)
{
    QJsonArray out;
    // Fetches the whole log anew and filters it here, keeping its order; both comparisons are
    // exact and case-sensitive.
    for (const QJsonValue &r : requests()) {
        const QJsonObject o = r.toObject();
        if (o.value("method").toString() == method && o.value("path").toString() == path)
            out.append(o);
    }
    return out;
}

void ServiceFixture::reset()
{
    control("POST", "reset", {});
}

void ServiceFixture::set(const QJsonObject &settings)
{
    control("POST", "set", settings);
}

void ServiceFixture::emitEvent(const QString &event, const QJsonValue &payload, const QString &room, int times)
{
    QJsonObject body{{"event", event}, {"payload", payload}};
    if (!room.isEmpty())
        body.insert("room", room);
    if (times != 1)
        body.insert("times", times);
    control("POST", "emit", body);
}

void ServiceFixture::emitEach(const QString &event, const QJsonArray &payloads, const QString &room)
{
    // Uses the same endpoint as emitEvent(), with a "payloads" array in place of "payload".
    QJsonObject body{{"event", event}, {"payloads", payloads}};
    if (!room.isEmpty())
        body.insert("room", room);
    control("POST", "emit", body);
}

void ServiceFixture::disconnectSockets()
{
    control("POST", "disconnect", {});
}

} // namespace tamvo::test

#include "AppLinks.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace tamvo {

namespace {
// One link per line; a start hands over a few at most.
constexpr qsizetype kMaxLink = 4096;
constexpr qsizetype kMaxMessage = 16 * 1024;
constexpr int kReadMs = 3000;
} // namespace

AppLinks::AppLinks(QObject *parent) : PlatformService(parent) {}

AppLinks::~AppLinks() = default;

bool AppLinks::accepts(const QUrl &link)
{
    if (!link.isValid() || link.toString().size() > kMaxLink)
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("tamvo") || scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

QList<QUrl> AppLinks::linksIn(const QStringList &arguments)
{
    QList<QUrl> out;
    for (const QString &arg : arguments) {
        if (!arg.contains(QLatin1String("://")))
            continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (accepts(url))
            out << url;
    }
    return out;
}

void AppLinks::deliver(const QUrl &link)
{
    if (!accepts(link))
        return;
    if (!m_taken)
        m_kept << link;
    emit received(link);
}

QList<QUrl> AppLinks::take()
{
    m_taken = true;
    return std::exchange(m_kept, {});
}

QString AppLinks::serverName()
{
    return QStringLiteral("tamvo-links-%1").arg(::getuid());
}

bool AppLinks::forward(const QList<QUrl> &links, const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QUrl &link : links) {
        if (accepts(link))
            message += link.toEncoded() + '\n';
    }
    message += '\n'; // an empty line ends the message
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool AppLinks::listen(const QString &name)
{
    if (m_server)
        return m_server->isListening();

    // Listening would take the name over from a running program: ask first.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(300))
            return false;
    }
    // What is left is a socket file of a program that crashed.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Only this user's programs may hand links over.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            readFrom(socket);
    });
    return true;
}

void AppLinks::readFrom(QLocalSocket *socket)
{
    socket->setParent(this);
    // Freed with the socket's connections.
    auto buffer = std::make_shared<QByteArray>();
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
    timer->start(kReadMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > kMaxMessage) {
            socket->abort();
            return;
        }
        if (!(buffer->endsWith("\n\n") || *buffer == "\n"))
            return;
        const QList<QByteArray> lines = buffer->split('\n');
        socket->disconnect(this);
        socket->deleteLater();
        emit activated();
        for (const QByteArray &line : lines) {
            if (!line.trimmed().isEmpty())
                deliver(QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode));
        }
    });
    // Ended early or too large: nothing is delivered.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace tamvo

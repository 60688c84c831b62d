#include "AppLinks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamvo {

namespace {
constexpr qsizetype kMaxMessage = 16 * 1024;
constexpr int kReadMs = 3000;
// A socket path must fit sockaddr_un.
constexpr qsizetype kMaxSocketPath = 100;

// A folder that exists, is no link, belongs to this user and lets nobody
// else in.
bool ownedPrivately(const QString &folder)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}
} // namespace

AppLinks::AppLinks(QObject *parent) : PlatformService(parent) {}

AppLinks::~AppLinks() = default;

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

QString AppLinks::privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && ownedPrivately(runtime))
        return runtime;
    // No usable runtime folder: one of our own under the user's cache.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/tamvo-run");
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return ownedPrivately(folder) ? folder : QString();
}

QString AppLinks::serverName()
{
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toUtf8();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(12));
    const QString path = folder + QStringLiteral("/tamvo-links-") + tag;
    return path.size() <= kMaxSocketPath ? path : QString();
}

bool AppLinks::peerIsUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0
        || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    return cred.uid == ::getuid();
}

bool AppLinks::forward(const QList<QUrl> &links, const QString &name, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Whoever listens there must be this user's own program: links carry
    // e-mail confirmation tokens.
    if (!peerIsUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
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
    if (name.isEmpty())
        return false;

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
    if (!peerIsUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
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
        const QList<QUrl> links = readMessage(*buffer);
        socket->disconnect(this);
        socket->deleteLater();
        emit activated();
        for (const QUrl &link : links)
            deliver(link);
    });
    // Ended early or too large: nothing is delivered.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace tamvo

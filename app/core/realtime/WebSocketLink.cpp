#include "core/realtime/WebSocketLink.h"

#include "core/realtime/WebSocketFrame.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslSocket>

namespace tamvo::app::sio {

namespace {

// What is taken from the transport at a time.
constexpr qint64 kReadPiece = 64 * 1024;
// The server's answer to the opening handshake.
constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;

QByteArray acceptFor(const QByteArray &key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

bool hasToken(const QByteArray &list, const QByteArray &token)
{
    for (const QByteArray &item : list.split(','))
        if (item.trimmed().toLower() == token)
            return true;
    return false;
}

} // namespace

WebSocketLink::WebSocketLink(QUrl url, QSslConfiguration tls, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_tls(std::move(tls))
{
}

WebSocketLink::~WebSocketLink()
{
    if (m_transport) {
        m_transport->disconnect(this);
        m_transport->abort();
    }
}

void WebSocketLink::open()
{
    const bool secure = m_url.scheme() == QLatin1String("wss") || m_url.scheme() == QLatin1String("https");
    if (secure) {
        auto *tls = new QSslSocket(this);
        tls->setSslConfiguration(m_tls);
        connect(tls, &QSslSocket::encrypted, this, &WebSocketLink::sendHandshake);
        m_transport = tls;
    } else {
        m_transport = new QTcpSocket(this);
        connect(m_transport, &QAbstractSocket::connected, this, &WebSocketLink::sendHandshake);
    }
    m_transport->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_transport->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(m_transport, &QIODevice::readyRead, this, &WebSocketLink::readAvailable);
    connect(m_transport, &QAbstractSocket::disconnected, this, [this] { fail(QStringLiteral("transport close")); });
    connect(m_transport, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        fail(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("transport close")
                                                              : QStringLiteral("transport error"));
    });
    if (secure)
        static_cast<QSslSocket *>(m_transport)->connectToHostEncrypted(m_url.host(), quint16(m_url.port(443)));
    else
        m_transport->connectToHost(m_url.host(), quint16(m_url.port(80)));
}

void WebSocketLink::sendHandshake()
{
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
    m_key = nonce.toBase64();
    QByteArray resource = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (resource.isEmpty())
        resource = "/";
    if (m_url.hasQuery())
        resource += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    m_transport->write("GET " + resource + " HTTP/1.1\r\nHost: "
                       + m_url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1()
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                       + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
}

void WebSocketLink::readAvailable()
{
    // A signal of the transport while the loop below runs (a handler may
    // spin an event loop) leaves the reading to the loop.
    if (m_reading)
        return;
    m_reading = true;
    const QPointer<WebSocketLink> alive(this);
    while (alive && !m_ended && m_transport->bytesAvailable() > 0) {
        m_in.append(m_transport->read(kReadPiece));
        if (m_upgraded || takeHandshake())
            takeFrames(alive);
    }
    if (alive)
        m_reading = false;
}

bool WebSocketLink::takeHandshake()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > kMaxHandshakeBytes)
            fail(QStringLiteral("transport error"));
        return false;
    }
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    QByteArray upgrade, connection, accept, extensions, protocol;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value;
        else if (name == "connection")
            connection += ',' + value;
        else if (name == "sec-websocket-accept")
            accept = value;
        else if (name == "sec-websocket-extensions")
            extensions += value;
        else if (name == "sec-websocket-protocol")
            protocol += value;
    }
    // Nothing was offered beyond the plain protocol, so nothing more may be agreed.
    const bool agreed = status.size() >= 2 && status.at(0).startsWith("HTTP/1.1") && status.at(1) == "101"
                        && upgrade.toLower() == "websocket" && hasToken(connection, "upgrade")
                        && accept == acceptFor(m_key) && extensions.isEmpty() && protocol.isEmpty();
    if (!agreed) {
        fail(QStringLiteral("transport error"));
        return false;
    }
    m_in.remove(0, end + 4);
    m_upgraded = true;
    return true;
}

void WebSocketLink::takeFrames(const QPointer<WebSocketLink> &alive)
{
    qsizetype at = 0;
    for (;;) {
        const QByteArrayView rest = QByteArrayView(m_in).sliced(at);
        ws::FrameHead head;
        const ws::HeadRead read = ws::readHead(rest, kMaxMessageBytes - m_message.size(), head);
        if (read == ws::HeadRead::Refused) {
            fail(QStringLiteral("transport error"));
            return;
        }
        if (read == ws::HeadRead::More || rest.size() < head.size + head.length)
            break;
        at += head.size + head.length;
        if (!takeFrame(head.opcode, head.final, rest.sliced(head.size, head.length), alive))
            return;
    }
    m_in.remove(0, at);
}

bool WebSocketLink::takeFrame(quint8 opcode, bool final, QByteArrayView payload, const QPointer<WebSocketLink> &alive)
{
    switch (opcode) {
    case ws::Ping:
        if (!write(ws::Pong, payload)) {
            fail(QStringLiteral("transport error"));
            return false;
        }
        return true;
    case ws::Pong:
        return true;
    case ws::Close:
        fail(ws::closeBodyValid(payload) ? QStringLiteral("transport close") : QStringLiteral("transport error"));
        return false;
    case ws::Continuation:
        if (m_messageOpcode == 0) {
            fail(QStringLiteral("transport error"));
            return false;
        }
        break;
    default:
        if (m_messageOpcode != 0) {
            fail(QStringLiteral("transport error"));
            return false;
        }
        m_messageOpcode = opcode;
        break;
    }
    // A message in one frame is read where it lies; one in pieces is put
    // together (its length was checked against the cap with each head).
    QByteArrayView message = payload;
    if (!final || !m_message.isEmpty()) {
        m_message.append(payload);
        if (!final)
            return true;
        message = m_message;
    }
    const quint8 kind = std::exchange(m_messageOpcode, 0);
    bool taken = true;
    if (kind == ws::Text) {
        // Binary messages carry nothing this client reads.
        if (!message.isValidUtf8()) {
            fail(QStringLiteral("transport error"));
            return false;
        }
        emit textMessage(QString::fromUtf8(message));
        taken = alive && !m_ended;
    }
    if (alive)
        m_message.clear();
    return taken;
}

qint64 WebSocketLink::unsent() const
{
    qint64 bytes = m_transport->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_transport))
        bytes += tls->encryptedBytesToWrite();
    return bytes;
}

bool WebSocketLink::write(quint8 opcode, QByteArrayView payload)
{
    if (m_ended || !m_upgraded)
        return false;
    const QByteArray frame = ws::clientFrame(opcode, payload, QRandomGenerator::global()->generate());
    if (unsent() + frame.size() > kMaxUnsentBytes)
        return false;
    return m_transport->write(frame) == frame.size();
}

bool WebSocketLink::sendText(const QString &text)
{
    return write(ws::Text, text.toUtf8());
}

void WebSocketLink::fail(const QString &reason)
{
    if (m_ended)
        return;
    end(false);
    emit lost(reason);
}

void WebSocketLink::end(bool goodbye)
{
    if (m_ended)
        return;
    m_ended = true;
    if (!m_transport) {
        deleteLater();
        return;
    }
    m_transport->disconnect(this);
    // Never inside one of the transport's own signals: a close there, while
    // the transport is still handing out what it read, flushes, and over TLS
    // the flush hands the next record back to whoever reads.
    QMetaObject::invokeMethod(
        this,
        [this, goodbye] {
            if (goodbye && m_upgraded && m_transport->state() == QAbstractSocket::ConnectedState) {
                static const QByteArray normal("\x03\xe8", 2);
                m_transport->write(ws::clientFrame(ws::Close, normal, QRandomGenerator::global()->generate()));
                m_transport->flush();
                m_transport->disconnectFromHost();
            } else {
                m_transport->abort();
            }
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tamvo::app::sio

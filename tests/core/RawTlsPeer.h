#pragma once

// A websocket server over real TLS that speaks just enough Engine.IO and
// Socket.IO to let a client connect and join a room, and then writes whatever
// bytes a test hands it: frames no well-behaved server sends, floods, and a
// peer that stops reading.

#include <QCryptographicHash>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtEndian>
#include <functional>

namespace tamvo::test {

class RawTlsPeer : public QObject {
public:
    // Runs on every room join the client sends, with the socket it came on.
    std::function<void(QSslSocket *)> onJoin;
    int joins = 0;
    // Answers to pings: Engine.IO's "3" and the websocket's pong frames.
    int pongs = 0;

    explicit RawTlsPeer(const QString &certDir)
    {
        QFile cert(certDir + "/server.pem"), key(certDir + "/server.key");
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(cert.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(tls);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return m_server.serverPort(); }

    // Nothing more is read from this socket: what the client sends piles up
    // on its own side.
    void stopReading(QSslSocket *socket)
    {
        disconnect(socket, &QIODevice::readyRead, this, nullptr);
        socket->setReadBufferSize(16 * 1024);
    }

    // A server frame (never masked) with the given first byte.
    static QByteArray frame(quint8 first, const QByteArray &payload)
    {
        QByteArray out(1, char(first));
        if (payload.size() < 126) {
            out.append(char(payload.size()));
        } else if (payload.size() < 65536) {
            out.append(char(126));
            const quint16 n = qToBigEndian<quint16>(quint16(payload.size()));
            out.append(reinterpret_cast<const char *>(&n), 2);
        } else {
            out.append(char(127));
            const quint64 n = qToBigEndian<quint64>(quint64(payload.size()));
            out.append(reinterpret_cast<const char *>(&n), 8);
        }
        return out + payload;
    }
    static QByteArray text(const QByteArray &payload) { return frame(0x81, payload); }

private:
    QSslServer m_server;
    QHash<QSslSocket *, QByteArray> m_in;

    void accept(QSslSocket *socket)
    {
        socket->setParent(this);
        connect(socket, &QIODevice::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            m_in.remove(socket);
            socket->deleteLater();
        });
        read(socket);
    }

    void read(QSslSocket *socket)
    {
        QByteArray &in = m_in[socket];
        in += socket->readAll();
        if (socket->property("upgraded").isNull()) {
            const qsizetype end = in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            QByteArray key;
            for (const QByteArray &line : in.left(end).split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(18).trimmed();
            in.remove(0, end + 4);
            const QByteArray accept =
                QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
            socket->write(text(R"(0{"sid":"e1","upgrades":[],"pingInterval":25000,"pingTimeout":20000})"));
            socket->setProperty("upgraded", true);
        }
        // The client's frames: small, masked, whole.
        while (in.size() >= 6) {
            qsizetype length = quint8(in.at(1)) & 0x7f, at = 2;
            if (length == 126) {
                length = qFromBigEndian<quint16>(in.constData() + 2);
                at = 4;
            }
            if (in.size() < at + 4 + length)
                return;
            QByteArray payload = in.mid(at + 4, length);
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload.at(i) ^ in.at(at + i % 4));
            const int opcode = in.at(0) & 0x0f;
            in.remove(0, at + 4 + length);
            if (opcode == 0xA || (opcode == 1 && payload == "3"))
                ++pongs;
            if (opcode != 1)
                continue;
            if (payload.startsWith("40{"))
                socket->write(text(R"(40{"sid":"s1"})"));
            else if (payload.contains(R"(["live:join")")) {
                ++joins;
                if (onJoin)
                    onJoin(socket);
            }
        }
    }
};

} // namespace tamvo::test

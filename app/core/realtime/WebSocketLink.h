#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

class QTcpSocket;

namespace tamvo::app::sio {

// One websocket to the server, the client's side of it, over TLS (or plain
// TCP for a ws address). It reads what the transport holds in bounded pieces
// and never ends the transport inside the transport's own signals, so a
// refused frame with megabytes buffered behind it cannot send the reader back
// into itself; and what waits to be written is capped, so a peer that stops
// reading ends the link instead of filling the memory.
class WebSocketLink : public QObject {
    Q_OBJECT
public:
    // The largest message taken; a longer one, in one frame or in pieces,
    // ends the link as soon as its length is known.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // What may wait to be written (answers to pings included), here and in
    // the TLS layer below.
    static constexpr qint64 kMaxUnsentBytes = 2 * kMaxMessageBytes;

    WebSocketLink(QUrl url, QSslConfiguration tls, QObject *parent);
    ~WebSocketLink() override;

    void open();
    // False when it cannot go: the link is not open, or too much waits.
    bool sendText(const QString &text);
    // Ends the link from the event loop (with a close frame when `goodbye`)
    // and deletes it; no signal comes after this.
    void end(bool goodbye);

signals:
    void textMessage(const QString &text);
    // Once: "transport close" or "transport error".
    void lost(const QString &reason);

private:
    void sendHandshake();
    void readAvailable();
    bool takeHandshake();
    void takeFrames(const QPointer<WebSocketLink> &alive);
    bool takeFrame(quint8 opcode, bool final, QByteArrayView payload, const QPointer<WebSocketLink> &alive);
    bool write(quint8 opcode, QByteArrayView payload);
    qint64 unsent() const;
    void fail(const QString &reason);

    QUrl m_url;
    QSslConfiguration m_tls;
    QTcpSocket *m_transport = nullptr;
    QByteArray m_key;     // of the opening handshake
    QByteArray m_in;      // read, not yet taken
    QByteArray m_message; // a message arriving in pieces
    quint8 m_messageOpcode = 0;
    bool m_upgraded = false;
    bool m_reading = false;
    bool m_ended = false;
};

} // namespace tamvo::app::sio

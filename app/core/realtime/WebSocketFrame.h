#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace tamvo::app::sio::ws {

enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

// The head of one frame from the server.
struct FrameHead {
    bool final = false;
    quint8 opcode = 0;
    qint64 length = 0; // of the payload
    int size = 0;      // of the head itself
};

enum class HeadRead { More, Done, Refused };

// Reads the head at the start of `data`, refusing what no server may send: a
// reserved bit or opcode, a masked frame, a control frame in pieces or over
// 125 bytes, and a data payload longer than `maxLength`. Nothing is waited for
// that is already refused.
HeadRead readHead(QByteArrayView data, qint64 maxLength, FrameHead &head);

// A close frame's body is empty, or a code a peer may send and a UTF-8 reason.
bool closeBodyValid(QByteArrayView body);

// A client frame: final, masked with `maskKey`.
QByteArray clientFrame(quint8 opcode, QByteArrayView payload, quint32 maskKey);

} // namespace tamvo::app::sio::ws

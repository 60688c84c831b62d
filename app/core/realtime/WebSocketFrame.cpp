#include "core/realtime/WebSocketFrame.h"

#include <QtEndian>

namespace tamvo::app::sio::ws {

HeadRead readHead(QByteArrayView data, qint64 maxLength, FrameHead &head)
{
    if (data.size() < 2)
        return HeadRead::More;
    const auto first = quint8(data[0]), second = quint8(data[1]);
    const quint8 opcode = first & 0x0f;
    const bool final = first & 0x80;
    const bool known = opcode <= Binary || (opcode >= Close && opcode <= Pong);
    // No extension was agreed, so no reserved bit may be set.
    if ((first & 0x70) || !known || (second & 0x80))
        return HeadRead::Refused;
    const bool control = opcode >= Close;
    qint64 length = second & 0x7f;
    int size = 2;
    if (control && (!final || length > 125))
        return HeadRead::Refused;
    if (length == 126) {
        if (data.size() < 4)
            return HeadRead::More;
        length = qFromBigEndian<quint16>(data.data() + 2);
        size = 4;
    } else if (length == 127) {
        if (data.size() < 10)
            return HeadRead::More;
        const quint64 declared = qFromBigEndian<quint64>(data.data() + 2);
        if (declared > quint64(maxLength))
            return HeadRead::Refused;
        length = qint64(declared);
        size = 10;
    }
    // A control frame may come between the pieces of a long message.
    if (!control && length > maxLength)
        return HeadRead::Refused;
    head = FrameHead{final, opcode, length, size};
    return HeadRead::Done;
}

bool closeBodyValid(QByteArrayView body)
{
    if (body.isEmpty())
        return true;
    if (body.size() < 2)
        return false;
    const quint16 code = qFromBigEndian<quint16>(body.data());
    // 1004-1006 and 1015 are reserved for reporting, never sent.
    const bool sendable = (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014)
                          || (code >= 3000 && code <= 4999);
    return sendable && body.sliced(2).isValidUtf8();
}

QByteArray clientFrame(quint8 opcode, QByteArrayView payload, quint32 maskKey)
{
    QByteArray frame;
    frame.reserve(payload.size() + 14);
    frame.append(char(0x80 | opcode));
    const qsizetype length = payload.size();
    if (length < 126) {
        frame.append(char(0x80 | length));
    } else if (length < 65536) {
        frame.append(char(0x80 | 126));
        const quint16 n = qToBigEndian(quint16(length));
        frame.append(reinterpret_cast<const char *>(&n), 2);
    } else {
        frame.append(char(0x80 | 127));
        const quint64 n = qToBigEndian(quint64(length));
        frame.append(reinterpret_cast<const char *>(&n), 8);
    }
    const quint32 key = qToBigEndian(maskKey);
    const auto *mask = reinterpret_cast<const char *>(&key);
    frame.append(mask, 4);
    const qsizetype at = frame.size();
    frame.append(payload.data(), length);
    char *out = frame.data() + at;
    for (qsizetype i = 0; i < length; ++i)
        out[i] = char(out[i] ^ mask[i & 3]);
    return frame;
}

} // namespace tamvo::app::sio::ws

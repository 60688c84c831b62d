#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace tamvo::app::sio {

// Engine.IO v4 packet types (the first character of a websocket frame).
enum class EngineType { Open = 0, Close, Ping, Pong, Message, Upgrade, Noop };

// Socket.IO v5 packet types (the first character of an Engine.IO message).
enum class PacketType { Connect = 0, Disconnect, Event, Ack, ConnectError, BinaryEvent, BinaryAck };

struct EnginePacket {
    EngineType type = EngineType::Noop;
    QString data;
};

struct Packet {
    PacketType type = PacketType::Event;
    QString nsp = QStringLiteral("/");
    qint64 id = -1; // ack id, -1 when none
    QJsonValue data; // Undefined when the packet carried none
};

// Null when the frame is not an Engine.IO packet.
std::optional<EnginePacket> decodeEngine(const QString &frame);

// Null for anything malformed: an unknown type, binary attachments (never
// used by this service), a bad ack id or JSON, an event without a name.
std::optional<Packet> decode(const QString &message);

// The frames the client sends, Engine.IO "4" prefix included.
QString encodeConnect(const QJsonValue &auth);
QString encodeEvent(const QString &event, const QJsonValue &payload, qint64 ackId = -1);

} // namespace tamvo::app::sio

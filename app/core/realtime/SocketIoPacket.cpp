#include "core/realtime/SocketIoPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamvo::app::sio {

namespace {

std::optional<QJsonValue> parseJson(QStringView text)
{
    QJsonParseError error{};
    const QByteArray utf8 = text.toUtf8();
    if (utf8.startsWith('{') || utf8.startsWith('[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    const QJsonDocument doc = QJsonDocument::fromJson("[" + utf8 + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    QString out = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return out.mid(1, out.size() - 2);
}

} // namespace

std::optional<EnginePacket> decodeEngine(const QString &frame)
{
    if (frame.isEmpty())
        return std::nullopt;
    const QChar c = frame.at(0);
    if (c < QLatin1Char('0') || c > QLatin1Char('6'))
        return std::nullopt;
    return EnginePacket{EngineType(c.unicode() - '0'), frame.mid(1)};
}

std::optional<Packet> decode(const QString &message)
{
    if (message.isEmpty())
        return std::nullopt;
    const QChar c = message.at(0);
    if (c < QLatin1Char('0') || c > QLatin1Char('4'))
        return std::nullopt; // binary packets are not part of this protocol's use
    Packet packet;
    packet.type = PacketType(c.unicode() - '0');
    qsizetype i = 1;
    const qsizetype n = message.size();
    if (i < n && message.at(i) == QLatin1Char('/')) {
        const qsizetype comma = message.indexOf(QLatin1Char(','), i);
        if (comma < 0) {
            packet.nsp = message.mid(i);
            i = n;
        } else {
            packet.nsp = message.mid(i, comma - i);
            i = comma + 1;
        }
    }
    const qsizetype digits = i;
    while (i < n && message.at(i).isDigit() && message.at(i).unicode() < 128)
        ++i;
    if (i > digits) {
        if (i - digits > 15)
            return std::nullopt;
        packet.id = message.mid(digits, i - digits).toLongLong();
    }
    if (i < n) {
        const auto data = parseJson(QStringView(message).mid(i));
        if (!data)
            return std::nullopt;
        packet.data = *data;
    }
    switch (packet.type) {
    case PacketType::Event: {
        const QJsonArray args = packet.data.toArray();
        if (!packet.data.isArray() || args.isEmpty() || !args.at(0).isString())
            return std::nullopt;
        break;
    }
    case PacketType::Ack:
        if (!packet.data.isArray() || packet.id < 0)
            return std::nullopt;
        break;
    case PacketType::Connect:
        if (!packet.data.isUndefined() && !packet.data.isObject())
            return std::nullopt;
        break;
    default:
        break;
    }
    return packet;
}

QString encodeConnect(const QJsonValue &auth)
{
    return QStringLiteral("40") + (auth.isObject() ? compact(auth) : QString());
}

QString encodeEvent(const QString &event, const QJsonValue &payload, qint64 ackId)
{
    QString out = QStringLiteral("42");
    if (ackId >= 0)
        out += QString::number(ackId);
    out += compact(QJsonArray{event, payload});
    return out;
}

} // namespace tamvo::app::sio

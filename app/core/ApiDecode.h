#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <optional>

namespace tamvo::app {

// A JSON reply body as any JSON value, scalars included; an empty body is
// null; nullopt when the text is not JSON.
std::optional<QJsonValue> decodeJsonReply(const QByteArray &body);

} // namespace tamvo::app

/*
 * Finds the first character that is not white space and lets it choose between two parses: the
 * body as it stands, or the body wrapped in brackets.
 */
#include "core/ApiDecode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tamvo::app {

std::optional<QJsonValue> decodeJsonReply(const QByteArray &body)
{
    qsizetype i = 0;
    while (i < body.size() && QChar::isSpace(uchar(body.at(i))))
        ++i;
    if (i == body.size())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error{};
    const char first = body.at(i);
    if (first == '{' || first == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // QJsonDocument holds only objects and arrays: read a scalar inside one.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check refuses a body such as `1,2`: once wrapped it is a valid array, but it is not
    // one JSON value.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace tamvo::app

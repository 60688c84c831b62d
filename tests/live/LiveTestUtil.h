#pragma once

#include <QJsonDocument>
#include <QJsonObject>

namespace tamvo::test {

// A JSON object written inline in a test.
inline QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace tamvo::test

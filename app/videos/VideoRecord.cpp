/*
 * Keeps one JSON row as it came and converts a field each time it is read, so set() only has to
 * replace the key and emit the signal for views to be up to date.
 */
#include "videos/VideoRecord.h"

#include "core/Json.h"
#include "engine/BuildInfo.h"

#include <QUrl>

namespace tamvo::app {

VideoRecord::VideoRecord(const QJsonObject &data, QObject *parent) : QObject(parent), m_data(data) {}

bool VideoRecord::acceptable(const QJsonObject &row)
{
    const QString url = textOf(row, QStringLiteral("url"));
    return url.isEmpty() || BuildInfo::isFetchable(QUrl(url));
}

QString VideoRecord::id() const
{
    return Json::id(m_data.value(QStringLiteral("id")));
}

QString VideoRecord::textOf(const QJsonObject &data, const QString &key)
{
    const QJsonValue v = data.value(key);
    return v.isString() ? v.toString() : QString();
}

double VideoRecord::number(const QString &key, double fallback) const
{
    const QJsonValue v = m_data.value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

QString VideoRecord::authorName() const
{
    const QJsonObject a = author();
    const QString nick = a.value(QStringLiteral("nickname")).toString();
    // Trimming serves only the blank test; a nickname that passes is returned with its spaces.
    return nick.trimmed().isEmpty() ? a.value(QStringLiteral("username")).toString() : nick;
}

QString VideoRecord::authorId() const
{
    return Json::id(author().value(QStringLiteral("id")));
}

void VideoRecord::set(const QString &key, const QJsonValue &value)
{
    // Writing an equal value emits nothing, so a view that writes back what it shows starts no
    // further redraw.
    if (m_data.value(key) == value)
        return;
    m_data.insert(key, value);
    emit changed();
}

} // namespace tamvo::app

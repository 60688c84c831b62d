/*
 * Turns dates into the short labels of lists and day headings by comparing calendar days, with the
 * current day passed in and the patterns left to Format::skeleton().
 */
#include "chat/ChatTime.h"

#include "core/Format.h"
#include "core/I18n.h"

namespace tamvo::app {

QString chatTime(const QJsonValue &value, bool hour, const QDateTime &now)
{
    const std::optional<QDateTime> at = Format::parseDate(value);
    if (!at)
        return {};
    const QDate today = now.date();
    const QDate day = at->date();
    if (hour || day == today)
        return Format::skeleton(*at, QStringLiteral("Hm"));
    // The calendar day before: midnight minus 24 hours misses it across a
    // daylight-saving change.
    if (day == today.addDays(-1))
        return t(QStringLiteral("Ontem"));
    // With today the 10th, the 4th is 6 days back and shows its weekday. The 3rd is 7 days back
    // and shows the numeric date, since its weekday would be the same as today's.
    if (day.daysTo(today) >= 7)
        return Format::skeleton(*at, QStringLiteral("yMd"));
    return Format::skeleton(*at, QStringLiteral("E"));
}

QString chatDayLabel(const QDate &day, const QDate &today)
{
    if (day == today)
        return t(QStringLiteral("Hoje"));
    if (day == today.addDays(-1))
        return t(QStringLiteral("Ontem"));
    // Only the date is shown, but a QDateTime needs a time. Noon exists on each day, while
    // midnight can be skipped by a daylight-saving change.
    return Format::skeleton(QDateTime(day, QTime(12, 0)), QStringLiteral("yMMMMd"));
}

} // namespace tamvo::app

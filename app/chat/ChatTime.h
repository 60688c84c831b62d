#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

namespace tamvo::app {

// The short label of a date in lists and bubbles: the time of day for today
// (always with `hour`), "Ontem" for the calendar day before, the weekday
// within the last six days, else the numeric date; empty when the value is
// no date. `now` is the clock (local time).
QString chatTime(const QJsonValue &value, bool hour = false, const QDateTime &now = QDateTime::currentDateTime());

// The label above the first message of a day: "Hoje", "Ontem", else the
// day with the month's name and the year.
QString chatDayLabel(const QDate &day, const QDate &today = QDate::currentDate());

} // namespace tamvo::app

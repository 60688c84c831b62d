/*
 * Works out a broadcasting habit from past start times and puts it into words. The factory drops
 * old dates, then tallies the rest in two separate maps, one by half-hour slot and one by weekday,
 * and the text methods format what it found. Slot and weekday are counted apart, so a listed day
 * need not have had a broadcast at the chosen time.
 */
#include "core/LiveSchedule.h"

#include "core/I18n.h"

#include <QMap>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr qint64 kUsecPerDay = 86400000000LL;
constexpr int kRecentDays = 60;
constexpr int kSlots = 48;
} // namespace

std::optional<LiveSchedule> LiveSchedule::of(const QList<QDateTime> &dates, const QDateTime &now)
{
    const QDateTime localNow = now.toLocalTime();
    QList<QDateTime> kept;
    for (const QDateTime &date : dates) {
        const QDateTime local = date.toLocalTime();
        // Whole days toward zero: dates in the future count as well.
        const qint64 days = local.msecsTo(localNow) * 1000 / kUsecPerDay;
        // The division drops the part-day, so 60 days and 23 hours still counts as 60 and stays;
        // 61 full days is out.
        if (days <= kRecentDays)
            kept.append(local);
    }
    if (kept.size() < 2)
        return std::nullopt;
    QMap<int, int> slotCounts;
    QMap<int, int> days;
    for (const QDateTime &d : kept) {
        // Rounds to the nearest slot: 20:15 gives 40.5, so slot 41 (20:30). 23:45 gives 47.5, so
        // 48, which the modulo wraps to slot 0 (00:00).
        const double half = (d.time().hour() * 60 + d.time().minute()) / 30.0;
        const int slot = int(std::lround(half)) % kSlots;
        ++slotCounts[slot];
        ++days[d.date().dayOfWeek()];
    }
    int topSlot = 0;
    int topCount = -1;
    // Ascending keys: between equal counts the earlier slot stays.
    for (auto it = slotCounts.cbegin(); it != slotCounts.cend(); ++it)
        if (it.value() > topCount) {
            topSlot = it.key();
            topCount = it.value();
        }
    int topDay = 0;
    for (int count : days)
        topDay = std::max(topDay, count);
    LiveSchedule schedule;
    // Doubling the count avoids a rounded half: with a top day of 5, a day with 3 passes (6 >= 5)
    // and one with 2 does not.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (it.value() * 2 >= topDay)
            schedule.weekdays.append(it.key());
    schedule.minute = topSlot * 30;
    return schedule;
}

QString LiveSchedule::time() const
{
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QString LiveSchedule::text() const
{
    static const char *const names[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
    QString days;
    if (weekdays.size() == 7) {
        days = t(QStringLiteral("Todos os dias"));
    } else {
        QStringList parts;
        for (int d : weekdays)
            parts << t(QString::fromUtf8(names[d - 1]));
        days = parts.join(QStringLiteral(", "));
    }
    return t(QStringLiteral("{0}, por volta das {1}"), {days, time()});
}

QString LiveSchedule::pastLiveDuration(double seconds)
{
    // Rounded before the split into hours, so 3599 seconds reads "1h 00min", never "0h 60min".
    const qint64 minutes = std::llround(seconds / 60.0);
    if (minutes < 60)
        return t(QStringLiteral("{0} min"), {std::max<qint64>(1, minutes)});
    return t(QStringLiteral("{0}h {1}min"),
             {minutes / 60, QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'))});
}

} // namespace tamvo::app

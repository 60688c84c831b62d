#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tamvo::app {

// When a streamer usually goes live, from the start times of recent
// broadcasts: the weekdays at least half as frequent as the most frequent
// one, and the most common half-hour slot, all in local time.
class LiveSchedule {
public:
    // None with fewer than two broadcasts in the last 60 days. `now` is the
    // current local time (tests fix it).
    static std::optional<LiveSchedule> of(const QList<QDateTime> &dates,
                                          const QDateTime &now = QDateTime::currentDateTime());
    // The length of one past broadcast: "{0} min" (at least 1) under an
    // hour, else "{0}h {1}min".
    static QString pastLiveDuration(double seconds);

    // 1 (Monday) to 7 (Sunday), ascending, never empty.
    QList<int> weekdays;
    // Minute of the day, a multiple of 30.
    int minute = 0;

    // "20:30".
    QString time() const;
    // "seg, qua, por volta das 20:00" in the user's language.
    QString text() const;
};

} // namespace tamvo::app

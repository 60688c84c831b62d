/*
 * Scales waits by one of two process-wide factors and starts self-deleting single-shot timers with
 * the result.
 */
#include "core/Timers.h"

#include <algorithm>
#include <atomic>

namespace tamvo::app {

namespace {
std::atomic<double> s_scale{1.0};
std::atomic<double> s_guardScale{1.0};
}

// A negative scale becomes 0, which makes such waits fire as soon as the event loop runs.
void Timers::setScale(double scale) { s_scale = std::max(0.0, scale); }

double Timers::scale() { return s_scale; }

void Timers::setGuardScale(double scale) { s_guardScale = std::max(0.0, scale); }

std::chrono::milliseconds Timers::scaled(std::chrono::milliseconds duration, Kind kind)
{
    const double ms = double(duration.count()) * (kind == Guard ? s_guardScale : s_scale);
    // Adding 0.5 rounds to the nearest millisecond: 150 ms at 0.01 is 1.5 and becomes 2.
    return std::chrono::milliseconds(std::max<qint64>(0, qint64(ms + 0.5)));
}

QTimer *Timers::singleShot(QObject *owner, std::chrono::milliseconds duration,
                           std::function<void()> fn, Kind kind)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(scaled(duration, kind));
    QObject::connect(timer, &QTimer::timeout, owner, [timer, fn = std::move(fn)] {
        // Scheduled before fn() runs, so the timer is removed whatever the callback does.
        timer->deleteLater();
        fn();
    });
    timer->start();
    return timer;
}

} // namespace tamvo::app

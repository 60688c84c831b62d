#include "core/Timers.h"

#include <algorithm>
#include <atomic>

namespace tamvo::app {

namespace {
std::atomic<double> s_scale{1.0};
}

void Timers::setScale(double scale) { s_scale = std::max(0.0, scale); }

double Timers::scale() { return s_scale; }

std::chrono::milliseconds Timers::scaled(std::chrono::milliseconds duration)
{
    const double ms = double(duration.count()) * s_scale;
    return std::chrono::milliseconds(std::max<qint64>(0, qint64(ms + 0.5)));
}

QTimer *Timers::singleShot(QObject *owner, std::chrono::milliseconds duration,
                           std::function<void()> fn)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(scaled(duration));
    QObject::connect(timer, &QTimer::timeout, owner, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start();
    return timer;
}

} // namespace tamvo::app

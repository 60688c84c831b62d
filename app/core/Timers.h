#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tamvo::app {

// The long waits of the services (ask waits, reconnection delays, polling)
// start here, so tests can shorten them all at once instead of sitting through
// real seconds. Time-outs on someone else's answer (a request, a page load, a
// connection) are guards against silence: a loaded machine may answer slowly,
// so they keep a scale of their own that only a test of the time-out itself
// shortens. Waits the server dictates (its ping timing) are not ours to shorten
// and use plain timers.
class Timers {
public:
    enum Kind { Delay, Guard };

    // 1.0 in the app; a test may set 0.01 to run 10-second waits in 100 ms.
    static void setScale(double scale);
    static double scale();
    static void setGuardScale(double scale);

    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration, Kind kind = Delay);

    // A single-shot timer owned by `owner` (it dies with it); fires `fn` after
    // the scaled duration unless stopped or deleted first.
    static QTimer *singleShot(QObject *owner, std::chrono::milliseconds duration,
                              std::function<void()> fn, Kind kind = Delay);
};

} // namespace tamvo::app

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tamvo::app {

// The long waits of the services (request time-outs, ask waits, reconnection
// delays) start here, so tests can shorten them all at once instead of
// sitting through real seconds. Waits the server dictates (its ping timing)
// are not ours to shorten and use plain timers.
class Timers {
public:
    // 1.0 in the app; a test may set 0.01 to run 10-second waits in 100 ms.
    static void setScale(double scale);
    static double scale();

    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration);

    // A single-shot timer owned by `owner` (it dies with it); fires `fn` after
    // the scaled duration unless stopped or deleted first.
    static QTimer *singleShot(QObject *owner, std::chrono::milliseconds duration,
                              std::function<void()> fn);
};

} // namespace tamvo::app

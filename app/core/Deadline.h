#pragma once

#include "core/ApiException.h"

#include <QObject>
#include <chrono>
#include <functional>

namespace tamvo::app {

// A total deadline over a wait made of one or more calls. Each call has its
// own time-outs, but a server that trickles a byte now and then keeps those
// from ever firing; this one ends the wait all the same.
class Deadline {
public:
    using Finish = std::function<void(const ApiResult &result)>;

    // Starts `work`, which ends by calling its Finish once. When `limit`
    // (scaled by Timers) passes first, `done` gets the no-connection failure
    // and whatever the work finishes later is dropped. Nothing runs once
    // `context` is gone.
    static void run(QObject *context, std::chrono::milliseconds limit, const std::function<void(Finish)> &work,
                    Finish done);
};

} // namespace tamvo::app

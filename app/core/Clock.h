#pragma once

#include <QDateTime>
#include <functional>

namespace tamvo::app {

// The time the app's gaps, deadlines and dates read. A test puts in its own
// with Clock::Override to move time in steps or hold it still.
class Clock {
public:
    // Milliseconds of a steady clock, for gaps and deadlines: setting the
    // system's time does not move it.
    static qint64 msecs();
    // The local date and time.
    static QDateTime now();

    // A test's clock (milliseconds, read as since the epoch by now()) while
    // this lives; the clock before it comes back when it goes.
    class Override {
    public:
        explicit Override(std::function<qint64()> msecs);
        ~Override();
        Override(const Override &) = delete;
        Override &operator=(const Override &) = delete;

    private:
        std::function<qint64()> m_previous;
    };
};

} // namespace tamvo::app

/*
 * Takes both readings from one replaceable function while it is set, and otherwise from the steady
 * clock or the system's.
 */
#include "core/Clock.h"

#include <chrono>
#include <utility>

namespace tamvo::app {

namespace {
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

qint64 Clock::msecs()
{
    if (testClock())
        return testClock()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime Clock::now()
{
    return testClock() ? QDateTime::fromMSecsSinceEpoch(testClock()()) : QDateTime::currentDateTime();
}

// Keeps the clock it replaces, so nested overrides must end in the reverse order of their making.
Clock::Override::Override(std::function<qint64()> msecs) : m_previous(std::exchange(testClock(), std::move(msecs))) {}

Clock::Override::~Override()
{
    testClock() = std::move(m_previous);
}

} // namespace tamvo::app

#pragma once

// Small measuring helpers every benchmark shares.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace tamvo::bench {

// This thread's CPU time in ms: on a shared machine the wall clock also
// counts the waits for a core.
inline double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The value at quantile `q` (0 to 1) of `v`; 0 when there is none.
inline double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

inline double p95Of(const std::vector<double> &values) { return quantile(values, 0.95); }

// The frames' 95th percentiles of wall and CPU time as counters.
inline void reportP95(benchmark::State &state, const std::vector<double> &wall, const std::vector<double> &cpu)
{
    if (wall.empty())
        return;
    state.counters["p95_wall_ms"] = p95Of(wall);
    state.counters["p95_cpu_ms"] = p95Of(cpu);
}

// The whole process's CPU time in ms, every thread.
inline double processMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The process's resident memory in MB (VmRSS); -1 when unknown.
inline double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The program's own event loop for a while, as under a user who looks away.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` or `ms` passed, waking every `tickMs`.
inline bool spin(const std::function<bool()> &done, int ms, int tickMs = 1)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(tickMs);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

} // namespace tamvo::bench

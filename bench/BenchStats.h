#pragma once

// Small measuring helpers every benchmark shares.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <unistd.h>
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

// The sum of fields of /proc/self/status given in kB, in MB; -1 when one
// is missing.
inline double statusMB(std::initializer_list<QByteArray> fields)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    double kb = 0;
    int found = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        for (const QByteArray &field : fields) {
            if (line.startsWith(field + ':')) {
                kb += line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
                ++found;
            }
        }
    }
    return found == int(fields.size()) ? kb / 1024.0 : -1;
}

// The process's resident memory in MB (VmRSS); -1 when unknown.
inline double residentMB()
{
    return statusMB({"VmRSS"});
}

// What the process wrote and holds (MB): its anonymous and shared pages,
// without the clean pages of the files it maps.
inline double writtenMB()
{
    return statusMB({"RssAnon", "RssShmem"});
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

// The machine's load over the last minute, as /proc/loadavg tells it.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// CPU ms of each of the process's threads so far, summed by thread name.
inline std::map<QString, double> threadTicks()
{
    std::map<QString, double> out;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || rest.size() < 13)
            continue;
        out[QString::fromUtf8(line.mid(open + 1, close - open - 1))] +=
            (rest[11].toDouble() + rest[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    return out;
}

// What the process kept busy over a while: cores (every thread), resident
// memory at the end and the machine's load.
struct Phase {
    double cores = 0;
    double rssMB = 0;
    double load = 0;
};

// Runs the event loop `settleMs`, then measures over `measureMs`; the line
// it logs names the busiest threads, so a profile's suspects show at once.
inline Phase measurePhase(const char *bench, const char *phase, int settleMs = 3000, int measureMs = 10000)
{
    runFor(settleMs);
    const auto ticks0 = threadTicks();
    const double before = processMs();
    QElapsedTimer wall;
    wall.start();
    runFor(measureMs);
    Phase out;
    out.cores = (processMs() - before) / double(wall.elapsed());
    out.rssMB = residentMB();
    out.load = loadAverage();
    std::vector<std::pair<double, QString>> busy;
    for (const auto &[name, t] : threadTicks()) {
        const auto it = ticks0.find(name);
        busy.push_back({(t - (it == ticks0.end() ? 0 : it->second)) / double(wall.elapsed()), name});
    }
    std::sort(busy.rbegin(), busy.rend());
    std::fprintf(stderr, "%s: %s %.2f cores, rss %.0f MB, load %.1f:", bench, phase, out.cores, out.rssMB, out.load);
    for (size_t i = 0; i < busy.size() && i < 8; ++i)
        std::fprintf(stderr, " %s %.2f", qPrintable(busy[i].second), busy[i].first);
    std::fprintf(stderr, "\n");
    return out;
}

// A phase's figures as counters named `prefix`_cores, _rss_MB and _load.
inline void reportPhase(benchmark::State &state, const std::string &prefix, const Phase &p)
{
    state.counters[prefix + "_cores"] = p.cores;
    state.counters[prefix + "_rss_MB"] = p.rssMB;
    state.counters[prefix + "_load"] = p.load;
}

} // namespace tamvo::bench

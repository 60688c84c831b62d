#pragma once

// What runs beside a measured program: busy loops that make the machine
// busy, and the bare capture and encode chain the studio is compared with.
#include "BenchStats.h"

#include "engine/media/EncoderSettings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <thread>

namespace tamvo::bench {

// TAMVO_BENCH_BUSY busy loops per core (1.5, say), each a process of its
// own on any core, for as long as this object lives; none when unset.
class BusyLoops {
public:
    BusyLoops()
    {
        const double perCore = qEnvironmentVariable("TAMVO_BENCH_BUSY").toDouble();
        const int n = int(std::lround(perCore * std::thread::hardware_concurrency()));
        for (int i = 0; i < n; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Free of a pinning the benchmark may run under.
                cpu_set_t all;
                CPU_ZERO(&all);
                for (unsigned c = 0; c < std::thread::hardware_concurrency(); ++c)
                    CPU_SET(c, &all);
                sched_setaffinity(0, sizeof all, &all);
                for (;;)
                    asm volatile("" ::: "memory");
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;
    int count() const { return int(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

// A line's number from another process's /proc file; -1 when it is gone.
inline double procField(qint64 pid, const char *file, const QByteArray &key)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return -1;
}

// CPU ms of another process so far; -1 when it is gone.
inline double processMsOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13)
        return -1;
    return (rest[11].toDouble() + rest[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The test camera (720 x 1280 at 30 frames a second) and microphone through
// the senders' own encoders into nothing, in a gst-launch process: what
// capturing and encoding cost with no program around them. The video is
// encoded at `videoBitrate` (bits per second), the rate the program compared
// sends at. Cores and the machine's load as measurePhase gives them; cores -1
// when it did not run.
inline Phase measureBareChain(const char *bench, int settleMs = 3000, int measureMs = 10000, int videoBitrate = 1500000)
{
    using tamvo::media::encoderElement;
    // A property given again is set again: the later rate holds.
    const QString chain =
        QStringLiteral("videotestsrc is-live=true ! video/x-raw,width=720,height=1280,framerate=30/1 ! videoconvert ! "
                       "video/x-raw,format=I420 ! %1 target-bitrate=%3 ! rtpvp8pay mtu=1200 ! fakesink sync=false "
                       "audiotestsrc is-live=true ! audioconvert ! audioresample ! "
                       "audio/x-raw,format=S16LE,rate=48000,channels=1 ! %2 ! rtpopuspay ! fakesink sync=false")
            .arg(encoderElement(true), encoderElement(false))
            .arg(videoBitrate);
    QProcess gst;
    gst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(chain));
    Phase out;
    out.cores = -1;
    if (!gst.waitForStarted(5000))
        return out;
    runFor(settleMs);
    const double before = processMsOf(gst.processId());
    QElapsedTimer wall;
    wall.start();
    runFor(measureMs);
    const double after = processMsOf(gst.processId());
    if (before >= 0 && after >= 0)
        out.cores = (after - before) / double(wall.elapsed());
    out.load = loadAverage();
    out.rssMB = procField(gst.processId(), "status", "VmRSS:") / 1024.0;
    std::fprintf(stderr, "%s: bare chain at %d kbps %.2f cores, rss %.0f MB, load %.1f\n", bench, videoBitrate / 1000,
                 out.cores, out.rssMB, out.load);
    gst.kill();
    gst.waitForFinished(5000);
    return out;
}

} // namespace tamvo::bench

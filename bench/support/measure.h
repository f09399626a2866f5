#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QElapsedTimer>
#include <QTimer>

#include <sys/types.h>

#include <vector>

// What the benchmarks share: clocks, medians, the shell baseline, the
// machine's load and a meter of UI stalls.
namespace vtr::bench {

// User plus system CPU seconds of this process (all its threads, not its
// children).
double cpuSeconds();
// The same of this process's ended and waited-for children, all together.
double childrenCpuSeconds();
// Resident memory of this process now and at its peak, in MiB.
double residentMiB();
double peakResidentMiB();
// Resident memory of another process now, in MiB; -1 when it is gone.
double residentMiB(qint64 pid);
// Its proportional share of memory (shared pages divided among the processes
// that map them), in MiB; -1 when it is gone.
double proportionalMiB(qint64 pid);

double median(QList<double> values);
// " 1.010 0.990 ...": each value with three decimals.
QString listed(const QList<double> &values);

// An empty folder of that name under parent (emptied when it was there).
QString freshFolder(const QString &parent, const QString &name);

// "load average 3.10 2.90 2.70 on 8 cores" from /proc/loadavg.
QString machineLoad();

// True when the windows go to a real X server (not the offscreen platform);
// otherwise says how to run the benchmark and returns false.
bool onRealDisplay(const char *benchName);

// Runs the command lines one after another through bash (stopping at the
// first that fails) in the folder `work`, their output dropped; the wall
// time in seconds, or -1 when a line failed.
double runShellLines(const QString &work, const QStringList &lines);

// Idle processes until the system lists `wanted` processes of this user, as
// a desktop session would: the program waits for its tools by name, and a
// name test walks every process. Plain spawns that no event loop watches.
class ProcessFiller {
public:
    explicit ProcessFiller(int wanted);
    ~ProcessFiller();
    ProcessFiller(const ProcessFiller &) = delete;
    ProcessFiller &operator=(const ProcessFiller &) = delete;
    int started() const { return static_cast<int>(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

// The UI thread's longest stall while it runs: a 10 ms timer on the UI
// thread and the worst lateness of its ticks.
class StallMeter : public QObject {
public:
    StallMeter();
    void start();
    // Stops and returns the worst lateness in milliseconds.
    double stop();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_worstNs = 0;
};

} // namespace vtr::bench

/*
 * Shared benchmark helpers: CPU time comes from getrusage, memory figures from files under /proc,
 * and medians and shell timings are computed here. ProcessFiller spawns idle sleep processes when
 * built and kills and reaps them when destroyed. StallMeter needs a running event loop between
 * start and stop: each 10 ms tick records how late it came, and stop returns the worst lateness.
 */
#include "measure.h"

#include "platform/process_list.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace vtr::bench {

namespace {

constexpr int kTickMs = 10;

double statusMiB(const char *field, const QString &process = QStringLiteral("self"),
                 const QString &file = QStringLiteral("status"))
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(process, file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace

namespace {

double seconds(const rusage &u)
{
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

} // namespace

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u);
}

double childrenCpuSeconds()
{
    rusage u{};
    // Counts only children that have ended and been waited for, so tools that are still running
    // add nothing yet.
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u);
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}

double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

double residentMiB(qint64 pid)
{
    return statusMiB("VmRSS:", QString::number(pid));
}

double proportionalMiB(qint64 pid)
{
    return statusMiB("Pss:", QString::number(pid), QStringLiteral("smaps_rollup"));
}

double median(QList<double> values)
{
    // -1 on an empty list, so callers can tell that no rounds were measured.
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper of the two middle values: {1, 2, 3, 4} gives 3.
    return values.at(values.size() / 2);
}

QString listed(const QList<double> &values)
{
    QString text;
    for (const double v : values)
        text += u' ' + QString::number(v, 'f', 3);
    return text;
}

QString freshFolder(const QString &parent, const QString &name)
{
    const QString path = QDir(parent).filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString machineLoad()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    // If /proc/loadavg can't be read, the three load fields print empty.
    const QList<QByteArray> fields = load.open(QIODevice::ReadOnly) ? load.readAll().split(' ') : QList<QByteArray>();
    return QStringLiteral("load average %1 %2 %3 on %4 cores")
        .arg(QString::fromLatin1(fields.value(0)), QString::fromLatin1(fields.value(1)),
             QString::fromLatin1(fields.value(2)))
        .arg(QThread::idealThreadCount());
}

bool onRealDisplay(const char *benchName)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    std::fprintf(stderr,
                 "%s times the shown window on a real X server; the platform here is \"%s\".\n"
                 "Run it as: xvfb-run -a -s '-screen 0 1600x1000x24' %s (without QT_QPA_PLATFORM=offscreen)\n",
                 benchName, qPrintable(QGuiApplication::platformName()), benchName);
    return false;
}

double runShellLines(const QString &work, const QStringList &lines)
{
    QStringList quiet;
    for (const QString &line : lines)
        quiet += line + QStringLiteral(" >/dev/null 2>&1");
    QProcess shell;
    shell.setWorkingDirectory(work);
    shell.setProgram(QStringLiteral("/bin/bash"));
    // The && chain stops at the first line that exits nonzero, and the rest never run.
    shell.setArguments({QStringLiteral("-c"), quiet.join(QStringLiteral(" && "))});
    QElapsedTimer clock;
    clock.start();
    shell.start();
    shell.waitForFinished(-1);
    const double wall = clock.nsecsElapsed() / 1e9;
    // A crash or a nonzero exit gives -1 rather than a time.
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? wall : -1;
}

ProcessFiller::ProcessFiller(int wanted)
{
    const qsizetype listed = platform::listProcesses().size();
    char sleep[] = "sleep";
    char seconds[] = "3600";
    char *args[] = {sleep, seconds, nullptr};
    // Starts from the count already listed, so no filler starts when that count already reaches
    // wanted. The first spawn failure ends the loop, so started() can fall short of the gap.
    for (qsizetype i = listed; i < wanted; ++i) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) != 0)
            break;
        m_pids.push_back(pid);
    }
}

ProcessFiller::~ProcessFiller()
{
    // Every filler is killed before any is reaped, so one slow exit does not delay the others'
    // signals. The waitpid calls leave no zombies behind.
    for (const pid_t pid : m_pids)
        kill(pid, SIGKILL);
    for (const pid_t pid : m_pids)
        waitpid(pid, nullptr, 0);
}

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &StallMeter::tick);
}

void StallMeter::start()
{
    m_worstNs = 0;
    m_clock.start();
    // Starting from zero right after the clock starts means the first tick measures its gap from
    // start().
    m_lastNs = 0;
    m_timer.start();
}

double StallMeter::stop()
{
    tick(); // a stall that lasts to the end counts too
    m_timer.stop();
    return m_worstNs / 1e6;
}

void StallMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Lateness is the gap between ticks minus one 10 ms interval: ticks at 0 and 45 ms give 35 ms.
    // Early ticks give negative values, which never beat the worst, since that starts at 0.
    m_worstNs = std::max(m_worstNs, now - m_lastNs - kTickMs * 1000000LL);
    m_lastNs = now;
}

} // namespace vtr::bench

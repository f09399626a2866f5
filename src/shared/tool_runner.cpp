#include "shared/tool_runner.h"

#include "shared/process_control.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace vtr {

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kReapTimeoutMs = 5000;
constexpr qint64 kLogTailBytes = 16 * 1024;

const QString kLogPrefix = QStringLiteral("run-");
const QString kLogSuffix = QStringLiteral(".log");

// The argument list as one line for the log (items with blanks quoted).
QString commandLineText(const QString &program, const QStringList &arguments)
{
    QStringList parts{program};
    for (const QString &a : arguments)
        parts += (a.isEmpty() || a.contains(u' ')) ? u'"' + a + u'"' : a;
    return parts.join(u' ');
}

// The run logs of a folder ("run-*.log" files, letter case ignored).
QStringList logFileNames(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        if (name.startsWith(kLogPrefix, Qt::CaseInsensitive) && name.endsWith(kLogSuffix, Qt::CaseInsensitive))
            names += name;
    }
    return names;
}

} // namespace

QString ToolRunResult::lastLogLines(int count) const
{
    if (logPath.isEmpty() || count <= 0)
        return {};
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const bool cut = file.size() > kLogTailBytes;
    if (cut)
        file.seek(file.size() - kLogTailBytes);
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (cut && !lines.isEmpty())
        lines.removeFirst(); // begins in the middle of a line
    lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(u'\n');
}

struct ToolRunner::Run {
    ToolRunResult result;
    std::unique_ptr<QProcess> process; // released once the run has ended
    bool taken = false;                // handed out by takeResults()
};

ToolRunner::ToolRunner(QString logDir, QObject *parent)
    : QObject(parent)
    , m_logDir(std::move(logDir))
{
}

ToolRunner::~ToolRunner()
{
    for (const auto &run : m_runs) {
        QProcess *p = run->process.get();
        if (!p)
            continue;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kReapTimeoutMs);
        }
    }
}

ToolRunner::Run &ToolRunner::addRun(const QString &toolName, const QStringList &arguments)
{
    releaseEndedProcesses();
    auto run = std::make_unique<Run>();
    run->result.toolName = toolName;
    run->result.arguments = arguments;
    m_runs.push_back(std::move(run));
    return *m_runs.back();
}

bool ToolRunner::start(const QString &toolName, const ToolCommand &command, const QString &workingDir)
{
    Run &run = addRun(toolName, command.arguments());
    // Relative paths are the tool's: they count from its working folder.
    const QDir base(workingDir);
    const QStringList inputs = command.inputs();
    for (const QString &out : command.outputs()) {
        if (out.trimmed().isEmpty())
            continue;
        for (const QString &in : inputs) {
            if (!in.trimmed().isEmpty() && isSameFile(base.absoluteFilePath(out), base.absoluteFilePath(in))) {
                run.result.refusal = QStringLiteral("输出文件与源文件相同，已跳过");
                return false;
            }
        }
    }
    return launch(run, workingDir);
}

bool ToolRunner::start(const QString &toolName, const QStringList &arguments, const QString &workingDir)
{
    return launch(addRun(toolName, arguments), workingDir);
}

bool ToolRunner::launch(Run &run, const QString &workingDir)
{
    ToolRunResult &result = run.result;
    // The tool is always the copy in the working folder: a bare file name.
    if (result.toolName.isEmpty() || result.toolName.contains(u'/') || workingDir.isEmpty()) {
        result.startError = QStringLiteral("没有指定程序或工作文件夹");
        return false;
    }
    const QString program = QDir::cleanPath(QFileInfo(workingDir).absoluteFilePath() + u'/' + result.toolName);

    auto process = std::make_unique<QProcess>();
    QProcess *p = process.get();
    p->setProgram(program);
    p->setArguments(result.arguments);
    p->setWorkingDirectory(workingDir);
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::MergedChannels);
    result.logPath = newLogPath(result.toolName, commandLineText(program, result.arguments));
    if (result.logPath.isEmpty())
        p->setStandardOutputFile(QProcess::nullDevice());
    else
        p->setStandardOutputFile(result.logPath, QIODevice::Append);

    Run *target = &run;
    connect(p, &QProcess::finished, this, [target](int exitCode, QProcess::ExitStatus status) {
        target->result.finished = true;
        target->result.exitCode = exitCode;
        target->result.crashed = status == QProcess::CrashExit;
    });
    connect(p, &QProcess::errorOccurred, this, [target, p](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            target->result.started = false;
            target->result.startError = p->errorString();
        }
    });

    p->start();
    if (!p->waitForStarted(kStartTimeoutMs)) {
        result.started = false;
        if (result.startError.isEmpty())
            result.startError = p->errorString();
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kReapTimeoutMs);
        }
        return false;
    }
    result.started = true;
    run.process = std::move(process);
    return true;
}

QString ToolRunner::newLogPath(const QString &toolName, const QString &commandLine)
{
    if (m_logDir.isEmpty() || !QDir().mkpath(m_logDir))
        return {};
    const QDir dir(m_logDir);
    const QString name = kLogPrefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                         + u'-' + QString::number(QCoreApplication::applicationPid()) + u'-'
                         + QStringLiteral("%1").arg(++m_logCounter, 4, 10, QLatin1Char('0')) + u'-'
                         + QFileInfo(toolName).completeBaseName() + kLogSuffix;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(commandLine.toUtf8() + "\n\n");
    file.close();

    // Only the newest logs stay. The folder is read once per runner (its
    // names sort by the time they were made); after that the runner keeps the
    // list itself, in the order it made them, so a tool start costs no
    // folder listing.
    if (!m_logsListed) {
        m_logNames = logFileNames(m_logDir);
        m_logNames.removeAll(name);
        std::sort(m_logNames.begin(), m_logNames.end());
        m_logsListed = true;
    }
    m_logNames += name;
    while (m_logNames.size() > kLogFilesKept)
        QFile::remove(dir.filePath(m_logNames.takeFirst()));
    return path;
}

ToolRunner::WaitEnd ToolRunner::wait(const QString &toolName, const std::function<void()> &perPoll,
                                     const std::function<bool()> &stopRequested)
{
    const QPointer<ToolRunner> self(this);
    for (;;) {
        // The name test comes first: a tool that has already ended never
        // sees the per-poll work or a pause.
        const bool ownRunning = ownRunRunning(toolName);
        if (!ownRunning && !IsProcessRunning(toolName)) {
            releaseEndedProcesses();
            return WaitEnd::ToolGone;
        }
        if (perPoll)
            perPoll();
        if (!self)
            return WaitEnd::Stopped;
        pauseForEvents(ownRunning);
        if (!self)
            return WaitEnd::Stopped; // deleted by an event handler
        if (stopRequested && stopRequested())
            return WaitEnd::Stopped;
    }
}

bool ToolRunner::ownRunRunning(const QString &toolName)
{
    // Runs of this runner are asked directly: an exit that has not been
    // handled yet is taken in here, and a tool copy whose process shows under
    // another name (a link) is still waited for. The walk over all processes
    // is only needed once none of them runs.
    bool running = false;
    for (const auto &run : m_runs) {
        QProcess *p = run->process.get();
        if (!p || p->state() == QProcess::NotRunning
            || run->result.toolName.compare(toolName, Qt::CaseInsensitive) != 0)
            continue;
        if (!p->waitForFinished(0))
            running = true;
    }
    return running;
}

void ToolRunner::pauseForEvents(bool ownWereRunning)
{
    QEventLoop loop;
    bool anyRunning = false;
    for (const auto &run : m_runs) {
        QProcess *p = run->process.get();
        if (p && p->state() != QProcess::NotRunning) {
            connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
            anyRunning = true;
        }
    }
    if (ownWereRunning && !anyRunning) {
        // They ended after the name test (taken in by the per-poll work):
        // nothing would wake the pause, and the next name test is due now.
        QCoreApplication::processEvents();
        return;
    }
    // Woken at once when a run of this runner ends; a process started by
    // someone else is looked at again after the interval.
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(m_pollIntervalMs);
    loop.exec();
}

void ToolRunner::releaseEndedProcesses()
{
    for (const auto &run : m_runs) {
        if (run->process && run->process->state() == QProcess::NotRunning)
            run->process.reset();
    }
}

ToolRunResult ToolRunner::run(const QString &toolName, const ToolCommand &command, const QString &workingDir,
                              const std::function<void()> &perPoll, const std::function<bool()> &stopRequested)
{
    const QPointer<ToolRunner> self(this);
    if (!start(toolName, command, workingDir))
        return m_runs.back()->result;
    Run *run = m_runs.back().get();
    wait(toolName, perPoll, stopRequested);
    if (!self)
        return {};
    // takeResults() during the wait may have dropped the run.
    const bool held =
        std::any_of(m_runs.begin(), m_runs.end(), [run](const std::unique_ptr<Run> &r) { return r.get() == run; });
    return held ? run->result : ToolRunResult{};
}

QList<ToolRunResult> ToolRunner::takeResults()
{
    releaseEndedProcesses();
    QList<ToolRunResult> results;
    for (const auto &run : m_runs) {
        if (!run->taken) {
            results += run->result;
            run->taken = true;
        }
    }
    // Runs that still have a process stay until it has ended.
    std::erase_if(m_runs, [](const std::unique_ptr<Run> &r) { return r->taken && !r->process; });
    return results;
}

bool ToolRunner::allOk() const
{
    return std::all_of(m_runs.begin(), m_runs.end(),
                       [](const std::unique_ptr<Run> &r) { return r->taken || r->result.ok(); });
}

void ToolRunner::stopAll(int graceMs)
{
    std::vector<QProcess *> live;
    for (const auto &run : m_runs) {
        QProcess *p = run->process.get();
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            live.push_back(p);
        }
    }
    const QDeadlineTimer grace(std::max(graceMs, 0));
    for (QProcess *p : live) {
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(static_cast<int>(std::max<qint64>(grace.remainingTime(), 0)));
    }
    for (QProcess *p : live) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kReapTimeoutMs);
        }
    }
    releaseEndedProcesses();
}

} // namespace vtr

#pragma once

#include "shared/file_set.h" // isSameFile, which the run checks use
#include "shared/tool_command.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vtr {

// What became of one started tool run.
struct ToolRunResult {
    QString toolName;
    QStringList arguments;
    bool started = false;  // the process could be started at all
    bool finished = false; // it has ended (normally or by a crash/kill)
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QString logPath;    // the run's console output (empty when none was kept)
    QString refusal;    // set when the run was refused before starting
    QString startError; // why the process could not be started
    bool ok() const { return started && finished && !crashed && exitCode == 0 && refusal.isEmpty(); }
    // The last non-blank lines of the run's log, for a failed row's detail.
    QString lastLogLines(int count = 5) const;
};

// Starts the media tool and waits for it by name.
//
// start() runs the runnable copy "<workingDir>/<toolName>" with an argument
// list (no shell) in the working folder, its console output (both channels)
// going to a log file of its own; only the newest kLogFilesKept logs are kept.
// wait() polls until no process of that name is left, which covers several
// starts made back to back and tool processes started by someone else. Between
// polls it sleeps (at most kPollIntervalMs) while the event loop keeps
// running, and wakes at once when a run of this runner ends.
//
// Do not delete the runner from inside its own wait (use deleteLater()); a
// runner destroyed while its tools run kills them.
class ToolRunner : public QObject {
    Q_OBJECT
public:
    enum class WaitEnd { ToolGone, Stopped };

    static constexpr int kPollIntervalMs = 100;
    static constexpr int kLogFilesKept = 20;

    // logDir: where the per-run log files go (made when missing). With an
    // empty logDir the output is dropped.
    explicit ToolRunner(QString logDir, QObject *parent = nullptr);
    ~ToolRunner() override;

    // Start step. Returns false (and records a failed result) when the run
    // was refused (an output that is one of its inputs; relative paths count
    // from the working folder) or could not start. The plain-list form cannot
    // tell paths from other arguments and makes no such check.
    bool start(const QString &toolName, const ToolCommand &command, const QString &workingDir);
    bool start(const QString &toolName, const QStringList &arguments, const QString &workingDir);

    // Wait step. Each poll: the name test (leave with ToolGone when no process
    // of that name is left), perPoll, one pause for the event loop, then
    // stopRequested (leave with Stopped when it says so; the tools go on
    // running).
    WaitEnd wait(const QString &toolName, const std::function<void()> &perPoll = {},
                 const std::function<bool()> &stopRequested = {});

    // start() then wait(); the result of that one run (at once when it was
    // refused or could not start). It also stays in the list of results.
    ToolRunResult run(const QString &toolName, const ToolCommand &command, const QString &workingDir,
                      const std::function<void()> &perPoll = {}, const std::function<bool()> &stopRequested = {});

    // Results of the runs started since the last call, in start order.
    QList<ToolRunResult> takeResults();
    // True when every run started since the last takeResults() went well
    // (also when there was none).
    bool allOk() const;

    // True while a run of this runner with that tool name has not ended (an
    // exit not yet handled is taken in here).
    bool ownRunRunning(const QString &toolName);

    // The longest pause between two polls (kPollIntervalMs). A test makes it
    // long to show that the end of a run wakes the wait, not the pause's end.
    void setPollInterval(int ms) { m_pollIntervalMs = ms; }

    // Ends every process this runner started that still runs: terminate,
    // a grace period, then kill; returns when all of them are reaped.
    void stopAll(int graceMs = 1500);

private:
    struct Run;
    Run &addRun(const QString &toolName, const QStringList &arguments);
    bool launch(Run &run, const QString &workingDir);
    QString newLogPath(const QString &toolName, const QString &commandLine);
    void pauseForEvents(bool ownWereRunning);
    void releaseEndedProcesses();

    std::vector<std::unique_ptr<Run>> m_runs;
    QString m_logDir;
    int m_logCounter = 0;
    QStringList m_logNames; // this folder's run logs, oldest first
    bool m_logsListed = false;
    int m_pollIntervalMs = kPollIntervalMs;
};

} // namespace vtr

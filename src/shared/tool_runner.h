#pragma once

#include "shared/tool_command.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace vtr {

// What became of one started tool run.
struct ToolRunResult {
    QString toolName;
    QStringList arguments;
    bool started = false;   // the process could be started at all
    bool finished = false;  // it has ended (normally or by a crash/kill)
    bool crashed = false;   // ended by a signal
    int exitCode = -1;
    QString logPath;        // the run's console output
    QString refusal;        // set when the run was refused before starting
    bool ok() const { return started && finished && !crashed && exitCode == 0 && refusal.isEmpty(); }
    // The last lines of the run's log, for a failed row's detail.
    QString lastLogLines(int count = 5) const;
};

// Starts the media tool and waits for it by name.
//
// start() runs the runnable copy "<workingDir>/<toolName>" with an argument
// list (no shell), its console output going to a log file of its own. wait()
// polls until no process of that name is left, which covers several starts made
// back to back. Between polls it sleeps (at most 100 ms) while the event loop
// keeps running, and wakes at once when a started run ends.
class ToolRunner : public QObject {
    Q_OBJECT
public:
    enum class WaitEnd { ToolGone, Stopped };

    // logDir: where the per-run log files go (the work folder's "logs").
    explicit ToolRunner(QString logDir, QObject *parent = nullptr);
    ~ToolRunner() override;

    // Start step. Returns false (and records a failed result) when the run
    // was refused (an output that is one of its inputs) or could not start.
    bool start(const QString &toolName, const ToolCommand &command, const QString &workingDir);
    bool start(const QString &toolName, const QStringList &arguments, const QString &workingDir);

    // Wait step. perPoll runs after each name test that found the tool still
    // running; stopRequested is asked after each yield to the event loop.
    WaitEnd wait(const QString &toolName,
                 const std::function<void()> &perPoll = {},
                 const std::function<bool()> &stopRequested = {});

    // start() then wait(); the result of that one run.
    ToolRunResult run(const QString &toolName, const ToolCommand &command, const QString &workingDir,
                      const std::function<void()> &perPoll = {},
                      const std::function<bool()> &stopRequested = {});

    // Results of the runs started since the last call, in start order.
    QList<ToolRunResult> takeResults();
    // True when every run started since the last takeResults() went well.
    bool allOk() const;

    // Ends every process this runner started that still runs: terminate,
    // a short grace period, then kill.
    void stopAll(int graceMs = 1500);

private:
    struct Run;
    std::vector<std::unique_ptr<Run>> m_runs;
    QString m_logDir;
    int m_logCounter = 0;
};

// True when both paths name the same file (canonical paths; for files that do
// not exist yet, the canonical folder plus the name).
bool isSameFile(const QString &a, const QString &b);

} // namespace vtr

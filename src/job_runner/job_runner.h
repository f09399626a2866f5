#pragma once

#include "job_runner/elapsed_times.h"
#include "job_runner/job_step.h"
#include "job_runner/output_check.h"
#include "job_runner/row_status.h"
#include "shared/file_set.h"
#include "shared/media_probe.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vtr {

class KeptThread;
class ToolRunner;

// Runs the steps of a job row by row: start, wait with progress, stop, and
// the outcome of each step. It knows no window and no table row; the window
// gives it a progress callback and a stop test.
class JobRunner {
public:
    // Status cell text and status panel text at each poll of a wait.
    using ProgressHandler = std::function<void(const QString &cellText, const QString &panelText)>;

    // workDir: the tool's working folder with the runnable tool copies.
    // logDir: where the tool runs' console logs go (empty: none kept).
    JobRunner(QString workDir, QString logDir);
    ~JobRunner();
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    const QString &workDir() const { return m_workDir; }

    // Files no step may write or remove: every source file of the run, and
    // every result a step of this run has written (so that two rows whose
    // outputs get one name take "_1" rather than overwrite each other).
    void setProtectedInputs(const QStringList &paths);
    const FileSet &protectedInputs() const { return m_guarded; }
    // What this run has written: the results of its steps, and what a job
    // put in place itself and noted (a picture folder it filled).
    const FileSet &writtenThisRun() const { return m_writtenFiles; }
    // Notes such a result: guarded like a step's outputs for the rest of the run.
    void noteWritten(const QString &path);
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    // Asked at every poll of a wait and before each step starts.
    void setStopRequested(std::function<bool()> test) { m_stopRequested = std::move(test); }

    // A private folder of the user whose files, like the work folder's, are
    // the job's intermediates: rewritten freely by later steps and removed
    // when the job ends (the special merge's temporary folder).
    void addScratchFolder(const QString &folder);

    void beginJob(); // JobStart = now; forgets the results of an earlier run
    // FileStart = now. rowCounter: the row's place in the run ("3/22",
    // rowCounterText()), shown by the steps that ask for it (JobStep::rowCounter).
    void beginRow(const QString &rowCounter = {});
    // The job has ended, whatever its outcome: its intermediates (the list
    // files and temp files of its steps that lie in the work folder or a
    // scratch folder) are removed. Other outputs are results wherever they lie.
    void endJob();

    // Runs one step: guards its outputs (and its list file), removes its temp
    // files, writes its concat list, starts its commands and waits with
    // progress under the step's stage text. Each output is written under a
    // temporary name in its own folder and renamed over its final name only
    // after a good run, so a failed or stopped step leaves every file that
    // was there before as it was; after a stop every process the step
    // started is ended. After a good run its post actions run. The outcome
    // carries the step's last progress text.
    StepOutcome runStep(const JobStep &step);

    // Where an output of the running step is written meanwhile (its
    // temporary name, for a progress of one's own); otherwise the path.
    QString fileBeingWritten(const QString &output) const;

    // The word the status cells put before the elapsed time, for the steps
    // from now on and the statuses of rowStatus() (empty: none).
    void setElapsedLabel(const QString &label) { m_elapsedLabel = label; }

    // The row's status with the current FileElapsed.
    RowStatus rowStatus(RowState state, const QString &stage, const QString &doneText, const QString &progress,
                        const QString &detail = {}) const;

    ElapsedTimes elapsed() const;
    // TotalElapsed as last computed at a poll (empty while no wait has run).
    const QString &lastTotalElapsed() const { return m_lastTotal; }
    // The tool of the step a stop request interrupted (empty when none was).
    const QString &stoppedToolName() const { return m_stoppedTool; }
    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }

    ToolRunner &tools() { return *m_tools; }

    // What the job's files hold (media, whole or cut off, length, streams),
    // in the order of the paths: each file is read once a job while it stays
    // as it was (its size and time unchanged), so the input check of a step
    // finds what a job read before it, and the reverse; files not read yet
    // are read side by side on the runner's reader thread while the window
    // turns. A file that is not there has empty facts.
    QList<SourceFacts> sourceFacts(const QStringList &paths);

private:
    // The files a step's commands read, checked: why one cannot be read (a
    // missing or cut-off file), and per output (by its resolved path) the
    // length its command's inputs hold together (0: unknown) and the
    // streams they hold.
    struct StepInputs {
        QString problem;
        QHash<QString, double> hold;
        QHash<QString, InputStreams> streams;
    };
    struct InputFacts {
        qint64 size = -1;
        QDateTime modified;
        SourceFacts facts;
    };
    StepInputs readStepInputs(const JobStep &step, const QString &listPath, const QStringList &listed);
    KeptThread &outputReader();
    QString resolve(const QString &path) const;
    QString progressOf(const JobStep &step);
    void report(const JobStep &step);
    QString runPostActions(const JobStep &step) const;
    bool isIntermediate(const QString &path) const;
    void noteIntermediate(const QString &path);

    QString m_workDir;
    QStringList m_scratchFolders;
    std::unique_ptr<ToolRunner> m_tools;
    QStringList m_protected;
    QStringList m_written;  // results of this run
    FileSet m_writtenFiles; // the same as a set, to tell such a clash from one with a source
    FileSet m_guarded;      // m_protected + m_written
    QStringList m_intermediates;
    QHash<QString, QString> m_writingAs;        // final output -> temporary name, while a step runs
    std::unique_ptr<KeptThread> m_outputReader; // one thread that reads the outputs, made at the first
    QHash<QString, InputFacts> m_inputFacts;    // inputs read in this job
    ProgressHandler m_progress;
    std::function<bool()> m_stopRequested;
    QDateTime m_jobStart;
    QDateTime m_fileStart;
    QString m_lastTotal;
    QString m_lastSize;
    QString m_stoppedTool;
    QString m_elapsedLabel;
    QString m_rowCounter;
};

} // namespace vtr

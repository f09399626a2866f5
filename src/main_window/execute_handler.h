#pragma once

#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "job_runner/run_values.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTableWidget;

namespace vtr {

class FVantorclip;
struct WatermarkOptions;
class JobRunner;
enum class JobType;

// The execute button CmdDo of the main window: the gates before a run, the
// lock (CmdStop shown in CmdDo's place), the row loop that hands each row of
// the media list to its job, and the end of the run. The stop button itself
// belongs to the media list, which asks and sets the stop flag; the runner's
// stop test reads that flag. Jobs get plain options read once per run and
// report through the runner's callbacks; the media list draws the statuses.
class ExecuteHandler : public QObject {
    Q_OBJECT
public:
    explicit ExecuteHandler(FVantorclip *window);
    ~ExecuteHandler() override;

    // The CmdDo click: one whole run, returning when it has ended.
    void runCmdDo();
    bool running() const { return m_running; }

    // The special-merge window's run, wired by the window; while the special
    // merge mode is on the run calls it once instead of running a job.
    void setSpecialMergeRun(std::function<void()> run) { m_specialMergeRun = std::move(run); }

    // Ends processes of a tool name after a stopped run (KillProcessByName
    // unless replaced, e.g. by a test that must not touch other processes).
    void setKillByName(std::function<bool(const QString &)> kill) { m_killByName = std::move(kill); }

    // Rows that failed in the last run.
    int failedRows() const { return m_failedRows; }

    // The program is to end: the run stops as with the stop button, skips
    // its final question and then emits quitAfterRun().
    void stopAndQuit();

Q_SIGNALS:
    void quitAfterRun();

private:
    bool gates(int type, RunValues &run);
    // The text watermark taken from a row's file shows in the page's text box.
    void showWatermarkText(const WatermarkOptions &options, const MediaRow &row);
    bool precheck(int type, RunValues &run);
    // The runnable tools are there, after the download offer where needed.
    bool haveTools(const QStringList &needed);
    void lock(bool locked);
    // Every source file of the run: the grid's files and the job's side inputs.
    QStringList allInputs(int type) const;
    void selectRow(int row);
    void writeStatus(int row, const RowStatus &status);
    // The job of one row for the job type, with its options read now.
    using RowJob = std::function<RowStatus(const MediaRow &)>;
    RowJob rowJob(int type, RunValues &run);
    // Writes a row's status and counts a failure; true when the run stops.
    bool showStatus(int row, const RowStatus &status);
    // The merge: one pass over all rows (stream copy), or every row
    // normalised and the intermediates joined. True when stopped.
    bool runMerge();
    // The subtitle job: the entries of the subtitle-job list (all with the
    // batch box, else the selected one or the first), each entry's status in
    // its own field. True when stopped.
    bool runSubtitleEntries();
    void finish(bool stopped);

    FVantorclip *m_window;
    QTableWidget *m_grid;
    std::unique_ptr<JobRunner> m_runner;
    std::function<bool(const QString &)> m_killByName;
    std::function<void()> m_specialMergeRun;
    bool m_running = false;
    bool m_quitAfterRun = false;
    int m_currentRow = -1;
    bool m_subtitleEntries = false; // m_currentRow counts the subtitle-job list's entries
    int m_failedRows = 0;
};

} // namespace vtr

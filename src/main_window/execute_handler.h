#pragma once

#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "job_runner/run_values.h"
#include "main_window/job_controls.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTableWidget;
class QWidget;

namespace Ui {
class FVantorclip;
class PageConvert;
class PageCropTrim;
class PageSubtitle;
class PageWatermark;
} // namespace Ui

namespace vtr {

class JobRunner;
class MatchLists;
class MediaList;
class SideLists;
class StatusPanels;
struct JobTypeRow;

// What the execute button works with, handed over by the window.
struct ExecuteParts {
    QWidget &window; // the parent of its messages
    Ui::FVantorclip &main;
    JobControls controls; // what the option readers read
    // The input checks send the user to a control of these pages; the
    // watermark job shows a row's text on its page.
    Ui::PageSubtitle &subtitle;
    Ui::PageCropTrim &cropTrim;
    Ui::PageWatermark &watermark;
    MediaList &media;
    SideLists &sides;
    MatchLists &lists;
    StatusPanels &panels;
};

// The execute button CmdDo of the main window: the gates before a run, the
// lock (CmdStop shown in CmdDo's place), the row loop that hands each row of
// the media list to its job, and the end of the run. The stop button itself
// belongs to the media list, which asks and sets the stop flag; the runner's
// stop test reads that flag. Jobs get plain options read once per run and
// report through the runner's callbacks; the media list draws the statuses.
class ExecuteHandler : public QObject {
    Q_OBJECT
public:
    explicit ExecuteHandler(const ExecuteParts &parts);
    ~ExecuteHandler() override;

    // The CmdDo click: one whole run, returning when it has ended.
    void runCmdDo();
    bool running() const { return m_running; }

    // The special-merge window's run, wired by the window; while the special
    // merge mode is on the run calls it once instead of running a job. It
    // returns true when the merge was stopped.
    void setSpecialMergeRun(std::function<bool()> run) { m_specialMergeRun = std::move(run); }

    // Runs before the gates of every run (the window waits there for a
    // first-run acceleration test, whose tool shares the run's tool name).
    void setBeforeRun(std::function<void()> wait) { m_beforeRun = std::move(wait); }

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
    const JobControls &controls() const { return m_parts.controls; }
    bool gates(const JobTypeRow &type, RunValues &run);
    bool precheck(const JobTypeRow &type, RunValues &run);
    // The runnable tools are there, after the download offer where needed.
    bool haveTools(const QStringList &needed);
    void lock(bool locked);
    // Every source file of the run: the grid's files and the job's side inputs.
    QStringList allInputs(const JobTypeRow &type) const;
    void selectRow(int row);
    void writeStatus(int row, const RowStatus &status);
    // Writes a row's status and counts a failure; true when the run stops.
    bool showStatus(int row, const RowStatus &status);
    // The merge: one pass over all rows (stream copy), or every row
    // normalised and, when all were, the intermediates joined. True when
    // stopped.
    bool runMerge();
    // The subtitle job: the entries of the subtitle-job list (all with the
    // batch box, else the selected one or the first), each entry's status in
    // its own field. True when stopped.
    bool runSubtitleEntries();
    void finish(bool stopped);

    ExecuteParts m_parts;
    QTableWidget *m_grid;
    std::function<void()> m_beforeRun;
    std::unique_ptr<JobRunner> m_runner;
    std::function<bool(const QString &)> m_killByName;
    std::function<bool()> m_specialMergeRun;
    bool m_running = false;
    bool m_quitAfterRun = false;
    // This run is the special merge's: it ends with the merge window's own
    // question, also when that window handed back during the run.
    bool m_specialMerge = false;
    int m_currentRow = -1;
    bool m_subtitleEntries = false; // m_currentRow counts the subtitle-job list's entries
    int m_failedRows = 0;
    bool m_joining = false; // the merge's join runs: its progress goes to the status bar only
    QString m_mergeNotMade; // why the merge made no output (mergeNotMadeText), or empty
};

} // namespace vtr

#include "main_window/execute_handler.h"

#include "ui_fvantorclip.h"
#include "ui_page_convert.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_watermark.h"

#include "job_runner/job_runner.h"
#include "job_runner/job_types.h"
#include "job_runner/jobs/merge_job.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/output_guard.h"
#include "job_runner/tool_check.h"
#include "main_window/input_checks.h"
#include "main_window/job_controls.h"
#include "main_window/job_type_table.h"
#include "main_window/match_lists.h"
#include "main_window/media_list.h"
#include "main_window/merge_controls.h"
#include "main_window/page_common.h"
#include "main_window/run_controls.h"
#include "main_window/side_lists.h"
#include "main_window/status_panel.h"
#include "platform/desktop/desktop_shell.h"
#include "shared/app_state.h"
#include "shared/process_control.h"
#include "shared/ui/dialogs.h"
#include "update/ui/download_with_progress.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

namespace vtr {

using ui::Answer;
using ui::Buttons;
using ui::Dialogs;
using ui::Icon;

namespace {

constexpr int kRowsAboveCurrent = 12;

const QString kPreciseHint =
    QStringLiteral("如果裁剪后所得的片段时间分割不精确，请启用【精确裁剪】功能！\r\n是否继续？");
const QString kEmptyGrid = QStringLiteral("请先加载文件列表！");

// "精确裁剪" of the job type's page, for a job type that has it.
bool wantsPreciseCut(const JobTypeRow &type, const JobControls &controls)
{
    return type.preciseCut && type.preciseCut(controls);
}

} // namespace

ExecuteHandler::ExecuteHandler(const ExecuteParts &parts)
    : QObject(&parts.window)
    , m_parts(parts)
    , m_grid(parts.main.MSF)
    , m_killByName(&KillProcessByName)
{
    setObjectName(QStringLiteral("ExecuteHandler"));
    connect(parts.main.CmdDo, &QAbstractButton::clicked, this, &ExecuteHandler::runCmdDo);
}

ExecuteHandler::~ExecuteHandler() = default;

bool ExecuteHandler::gates(const JobTypeRow &type, RunValues &run)
{
    // A first-run acceleration test still running would share the tool's
    // name with this run's tools.
    if (m_beforeRun)
        m_beforeRun();
    const AppState &app = appState();
    // With the pairing window open this button runs nothing: no question first.
    if (app.pairMode) {
        Dialogs::beep();
        return false;
    }
    // The special merge runs instead of the job type shown: no question of that type's.
    if (!app.specialMergeMode && type.preciseCut && !wantsPreciseCut(type, controls())
        && Dialogs::message(&m_parts.window, kPreciseHint, Icon::Information, Buttons::YesNo, Answer::Yes)
               != Answer::Yes)
        return false;
    const Ui::PageConvert &convert = controls().convert;
    // A box without a colour pads in magenta.
    const QColor pad =
        boxColour(convert.Picture2).isValid() ? boxColour(convert.Picture2).toRgb() : QColor(255, 0, 255);
    run.padColor = padColorText(pad.red(), pad.green(), pad.blue());
    run.compressArgs = compressArgs(convert.ChComp->isChecked(), convert.TCRF->text());

    // The runnable copies are refreshed first: they are what the run uses.
    refreshToolCopies(app.installDir, app.workDir);
    QStringList needed{kToolExe};
    if (wantsPreciseCut(type, controls()))
        needed += kToolExe64;
    if (!haveTools(needed))
        return false;

    if (m_parts.media.rowCount() == 0) {
        Dialogs::message(&m_parts.window, kEmptyGrid, Icon::Error, Buttons::Ok, Answer::Ok);
        m_parts.main.CmdAdd->setFocus();
        m_parts.media.addFromDialog();
        return false;
    }
    const QString folderProblem = outputFolderProblem(m_parts.main.LOutDir->text());
    if (!folderProblem.isEmpty()) {
        Dialogs::message(&m_parts.window, folderProblem, Icon::Error, Buttons::Ok, Answer::Ok);
        return false;
    }
    return true;
}

bool ExecuteHandler::haveTools(const QStringList &needed)
{
    const AppState &app = appState();
    QStringList missing = missingTools(app.workDir, needed);
    if (missing.isEmpty())
        return true;
    // The signed media tool of the download folder can stand in for the
    // install folder's copy, where the user may write there.
    if (missing.contains(kToolExe) && QFileInfo(app.installDir).isWritable()
        && Dialogs::message(&m_parts.window, toolDownloadQuestion(missing), Icon::Error, Buttons::OkCancel, Answer::Ok)
               == Answer::Ok
        && downloadToolResource(&m_parts.window)) {
        refreshToolCopies(app.installDir, app.workDir);
        missing = missingTools(app.workDir, needed);
        if (missing.isEmpty())
            return true;
    }
    Dialogs::message(&m_parts.window, toolPackageMessage(missing), Icon::Error, Buttons::Ok, Answer::Ok);
    return false;
}

bool ExecuteHandler::precheck(const JobTypeRow &type, RunValues &run)
{
    // The special merge checks its own lists and options.
    const InputCheckPlaces places{m_parts.window,    m_parts.subtitle, m_parts.cropTrim,
                                  m_parts.watermark, m_parts.sides,    m_parts.lists};
    return appState().specialMergeMode || runInputChecks(places, type, run);
}

// Only the batch box, the job type, its pages and the grid are locked. The
// folder and add buttons and the boxes outside the pages stay usable: the
// jobs read them when they use them, the special merge's disk guard lets
// the user pick another output folder through CmdOut's picker, and files
// added now join the list after the rows this run works on.
void ExecuteHandler::lock(bool locked)
{
    Ui::FVantorclip *ui = &m_parts.main;
    ui->CmdStop->setVisible(locked);
    ui->CmdDo->setVisible(!locked); // the stop button stands in its place
    ui->ChBat->setEnabled(!locked);
    // While the special-merge window is open the job type and its pages stay locked.
    const bool jobControls = !locked && !appState().specialMergeMode;
    ui->CmbType->setEnabled(jobControls);
    ui->SSTab1->setEnabled(jobControls);
    ui->MSF->setEnabled(!locked);
    m_parts.media.setRunActive(locked);
}

QStringList ExecuteHandler::allInputs(const JobTypeRow &type) const
{
    QStringList inputs;
    for (const MediaRow &row : m_parts.media.rows()) {
        const QString path = row.inputPath();
        if (!path.isEmpty())
            inputs += path;
    }
    // The side inputs of the job types that read them.
    if (type.sideInputs)
        inputs += type.sideInputs(m_parts.sides, m_parts.lists);
    inputs.removeAll(QString());
    return inputs;
}

void ExecuteHandler::selectRow(int row)
{
    m_currentRow = row;
    m_grid->setCurrentCell(row, 0);
    m_grid->selectRow(row);
    m_grid->scrollTo(m_grid->model()->index(std::max(0, row - kRowsAboveCurrent), 0), QAbstractItemView::PositionAtTop);
}

void ExecuteHandler::writeStatus(int row, const RowStatus &status)
{
    m_parts.media.setStatus(row, statusCellText(status), status.detail);
}

void ExecuteHandler::runCmdDo()
{
    if (m_running)
        return;
    const std::optional<JobType> chosen = jobTypeAt(m_parts.main.CmbType->currentIndex());
    if (!chosen)
        return;
    const JobTypeRow &type = jobTypeRow(*chosen);
    RunValues run;
    if (!gates(type, run) || !precheck(type, run))
        return;

    AppState &app = appState();
    m_running = true;
    m_specialMerge = app.specialMergeMode;
    m_failedRows = 0;
    m_mergeNotMade.clear();
    app.stopFlag = false;
    lock(true);

    m_runner = std::make_unique<JobRunner>(app.workDir, app.workDir + QStringLiteral("/logs"));
    m_runner->setProtectedInputs(allInputs(type));
    m_runner->setStopRequested([] { return appState().stopFlag; });
    m_runner->setProgressHandler([this](const QString &cell, const QString &panel) {
        if (m_subtitleEntries)
            m_parts.lists.setSubtitleJobStatus(m_currentRow, cell, {});
        else if (!m_joining)
            m_parts.media.setStatus(m_currentRow, cell);
        m_parts.panels.setText(4, panel);
    });
    m_runner->beginJob();

    int first = m_grid->currentRow() < 0 ? 0 : m_grid->currentRow();
    int last = first;
    if (type.pass == RunPass::Merge || m_parts.main.ChBat->isChecked()) {
        first = 0;
        last = m_parts.media.rowCount() - 1;
    }

    // The cells of the rows this run will work on lose what an earlier run
    // wrote there, so a row this run never reaches (after a stop) shows no
    // earlier "Ok".
    if (type.pass != RunPass::SubtitleEntries || app.specialMergeMode) {
        for (int row = first; row <= last; ++row)
            m_parts.media.setStatus(row, {});
    }

    bool stopped = false;
    if (type.pass == RunPass::Merge && !app.specialMergeMode) {
        stopped = runMerge();
    } else if (type.pass == RunPass::SubtitleEntries && !app.specialMergeMode) {
        stopped = runSubtitleEntries();
    } else {
        // Each job's options are read once, before the first row; a job type
        // without a row job leaves the rows as they are.
        const RowJobContext context{controls(), *m_runner, run, m_parts.sides, m_parts.watermark};
        RowJob job = [](const MediaRow &) { return RowStatus{}; };
        if (!app.specialMergeMode && type.rowJob)
            job = type.rowJob(context);
        for (int row = first; row <= last; ++row) {
            selectRow(row);
            // Counted as the grid counts its rows: the first file is row 1.
            m_runner->beginRow(rowCounterText(row + 1, last + 1));
            if (app.specialMergeMode) {
                if (m_specialMergeRun)
                    stopped = m_specialMergeRun();
                break;
            }
            // A copy: files added while the job waits for its tool grow the list.
            const MediaRow current = m_parts.media.row(row);
            if (showStatus(row, job(current))) {
                stopped = true;
                break;
            }
        }
    }
    finish(stopped);
}

bool ExecuteHandler::showStatus(int row, const RowStatus &status)
{
    if (status.state != RowState::Pending)
        writeStatus(row, status);
    if (status.state == RowState::Ok && !status.panelDoneText.isEmpty())
        m_parts.panels.setText(4, statusPanelText(status.panelDoneText, status.progress, m_runner->elapsed().total()));
    if (status.state == RowState::Failed)
        ++m_failedRows;
    return status.state == RowState::Stopped || appState().stopFlag;
}

bool ExecuteHandler::runSubtitleEntries()
{
    MatchLists &lists = m_parts.lists;
    const QList<SubtitleJobEntry> entries = lists.subtitleJobs();
    int first = std::max(lists.selectedSubtitleJob(), 0);
    int last = first;
    if (m_parts.main.ChBat->isChecked()) {
        first = 0;
        last = static_cast<int>(entries.size()) - 1;
    }
    const SubtitleBurnOptions options{outputFolder(m_parts.main), appState().workDir};
    m_subtitleEntries = true;
    for (int i = first; i <= last && i < entries.size(); ++i)
        lists.setSubtitleJobStatus(i, {}, {});
    bool stopped = false;
    for (int i = first; i <= last && i < entries.size(); ++i) {
        m_currentRow = i;
        lists.selectSubtitleJob(i);
        // The list's entries are counted from 0.
        m_runner->beginRow(rowCounterText(i, last));
        const RowStatus status = runSubtitleBurnEntry(*m_runner, entries.at(i), options);
        lists.setSubtitleJobStatus(i, statusCellText(status), status.detail);
        if (status.state == RowState::Failed)
            ++m_failedRows;
        if (status.state == RowState::Stopped || appState().stopFlag) {
            stopped = true;
            break;
        }
    }
    m_subtitleEntries = false;
    return stopped;
}

bool ExecuteHandler::runMerge()
{
    MergeOptions options = mergeOptionsFromControls(controls(), appState().workDir);
    // The rows as the run found them: files added during the run are not merged.
    const QList<MediaRow> rows = m_parts.media.rows();
    if (!options.sameSource)
        options.frameRate = partsFrameRate(rows);
    const int last = static_cast<int>(rows.size()) - 1;
    if (options.sameSource) {
        // One pass over every row: the join's status goes to the last row,
        // and a part that kept it from running says why on its own row too.
        selectRow(last);
        m_runner->beginRow();
        PartFailure part;
        const RowStatus status = runStreamCopyMerge(*m_runner, rows, options, &part);
        if (part.part >= 0 && part.part != last)
            writeStatus(part.part, m_runner->rowStatus(RowState::Failed, kMergeStage, kMergeDone, {}, part.reason));
        if (status.state == RowState::Failed)
            m_mergeNotMade = mergeNotMadeText(failureReason(status.detail));
        return showStatus(last, status);
    }

    // A part without a picture is refused before any part is made: the
    // others would be normalised for a merge that cannot be.
    if (const PartFailure part = partWithoutPicture(*m_runner, rows); part.part >= 0) {
        selectRow(part.part);
        m_runner->beginRow();
        showStatus(part.part, m_runner->rowStatus(RowState::Failed, kNormaliseStage, kNormaliseDone, {}, part.reason));
        m_mergeNotMade = mergeNotMadeText(failureReason(part.reason));
        return false;
    }
    QStringList made;
    for (int row = 0; row <= last; ++row) {
        selectRow(row);
        m_runner->beginRow();
        if (showStatus(row, runNormaliseRow(*m_runner, rows.at(row), row + 1, options, &made)))
            return true;
    }
    // A merge without one of its parts is no merge: the rows say why, no
    // output replaces an earlier one, and the end says that none was made.
    if (made.size() < rows.size()) {
        m_mergeNotMade = mergeNotMadeText(kPartsFailed);
        return false;
    }
    selectRow(last);
    m_runner->beginRow();
    // The join shows its progress and its result in the status bar; every
    // row keeps its own state.
    m_joining = true;
    const RowStatus joined = runNormalisedJoin(*m_runner, made, rows, options);
    m_joining = false;
    if (joined.state == RowState::Ok) {
        m_parts.panels.setText(4, statusPanelText(kMergeDone, joined.progress, m_runner->elapsed().total()));
    } else if (joined.state == RowState::Failed) {
        ++m_failedRows;
        m_mergeNotMade = mergeNotMadeText(failureReason(joined.detail));
        m_parts.panels.setText(4, QStringLiteral("状态：") + statusCellText(joined));
    }
    return joined.state == RowState::Stopped || appState().stopFlag;
}

void ExecuteHandler::stopAndQuit()
{
    if (!m_running)
        return;
    m_quitAfterRun = true;
    appState().stopFlag = true;
}

void ExecuteHandler::finish(bool stopped)
{
    AppState &app = appState();
    stopped = stopped || m_quitAfterRun;
    // The run ends with its last row: its time is taken now, not after the
    // question, and its intermediates go.
    QString panel = stopped ? QStringLiteral("状态：操作已终止，总耗时：") : QStringLiteral("状态：处理完毕，总耗时：");
    panel += m_runner->elapsed().total();
    if (m_failedRows > 0)
        panel += QStringLiteral("；%1个文件处理失败").arg(m_failedRows);
    // A merge that made no output says so at the end, first.
    const QString notMade = stopped ? QString() : m_mergeNotMade;
    if (!notMade.isEmpty())
        panel += QStringLiteral("；") + notMade;
    m_runner->endJob();

    // The special merge ends with its own question, or with its refusal:
    // one end message per run, none after a refusal. While the question is
    // up the panel still shows how the last row ended.
    const QString outDir = m_parts.main.LOutDir->text();
    const QString question =
        (notMade.isEmpty() ? QString() : notMade + QStringLiteral("\r\n")) + finishQuestion(stopped, m_failedRows);
    if (!m_quitAfterRun && !m_specialMerge
        && Dialogs::message(&m_parts.window, question, Icon::Information, Buttons::YesNo, Answer::Yes) == Answer::Yes)
        platform::openFolder(outDir);
    m_parts.panels.setText(4, panel);

    // Tools the interrupted step started are already ended; a copy of the
    // tool that outlived them by name goes now.
    if (stopped && m_killByName) {
        m_killByName(kToolExe);
        if (m_runner->stoppedToolName() == kToolExe64)
            m_killByName(kToolExe64);
    }
    app.stopFlag = false;
    lock(false);
    m_runner.reset();
    m_currentRow = -1;
    m_running = false;
    if (m_quitAfterRun) {
        m_quitAfterRun = false;
        Q_EMIT quitAfterRun();
    }
}

} // namespace vtr

#pragma once

#include <QString>
#include <QList>

namespace vtr {

// Where a row of the media grid stands in a run.
enum class RowState { Pending, Running, Ok, Failed, Stopped };

// How one step of a job ended: stopped by the user, refused before it ran
// (an output that would overwrite an input, a missing output folder), or run
// with the tool's own verdict.
// An output a step left out as too small (OutputRule::leftOutBelowBytes).
struct LeftOutFile {
    QString path;
    qint64 bytes = 0;
};

struct StepOutcome {
    bool stopped = false;
    QString refusal;            // why the step was not run
    bool started = false;       // the tool process could be started
    bool toolOk = false;        // it ended normally with exit status 0
    bool outputsMade = true;    // every expected output exists and is not empty
    QString detail;             // the tool's last lines, or the refusal
    QString progress;           // the step's progress text when it ended (its output size)
    QList<LeftOutFile> leftOut; // outputs left out as too small
};

// The one mapping from a step's outcome to a row state. A step is Ok only when
// it was not stopped, not refused, the tool ran and said so, and the outputs are there.
RowState rowStateFrom(const StepOutcome &outcome);

// What a row's status cell shows.
struct RowStatus {
    RowState state = RowState::Pending;
    QString stage;        // the job's stage text, e.g. "分割中..."
    QString doneText;     // the job's word for a finished row, e.g. "Ok！"
    QString progress;     // "3/10" or "12.5Mb"
    QString elapsed;      // the row's elapsed time (FileElapsed)
    QString detail;       // why it failed: the cell's tool tip, its last line in the cell
    QString elapsedLabel; // the job's word before the elapsed time ("已耗时："), mostly none
    // Status panel 4's word for a finished row ("水印Ok！"), shown with the
    // progress and the run's total time; empty: the panel keeps the text of
    // the row's last step.
    QString panelDoneText;
};

// The one function that writes a status cell (label: elapsedLabel):
//   Pending  ""
//   Running  stage + progress + "；" + label + elapsed
//   Ok       doneText + progress + "；" + label + elapsed
//   Failed   stage + "失败" + "：" + failureReason(detail) (no "：" without a reason)
//   Stopped  "已终止！" + progress + "；" + label + elapsed
QString statusCellText(const RowStatus &status);

// The reason a failed row's cell names: one short line from the row's detail.
// The last line that says more than the tool's closing "Conversion failed!"
// or the program's advice after its reason (a line beginning with "请"),
// without the tool's "[component @ 0x…] " head, a path shortened to its file
// name, and at most kFailureReasonLength characters (cut with "…").
inline constexpr int kFailureReasonLength = 60;
QString failureReason(const QString &detail);

// Whether the tool's lines say that the disk it wrote to is full. The tool
// may still end with exit code 0 then, leaving a cut-off output.
bool saysDiskFull(const QString &toolLines);
// The reason of a run that filled the disk, naming the output's own path
// (never the temporary name it was written under).
QString diskFullText(const QString &outputPath);

// Status panel 4 while a step runs: "状态：" + stage + progress + "；" + total.
QString statusPanelText(const QString &stage, const QString &progress, const QString &totalElapsed);

// Where status panel 4 shows the row counter of the run ("3/22") while a
// step runs: nowhere (most jobs), after the progress ("状态：字幕中...37.5Mb；
// 3/22；0:13:56") or in its place ("状态：伪MTV中...3/22；0:13:56").
enum class RowCounter { None, AfterProgress, InsteadOfProgress };
// The panel's part between the stage and the total time; a counter that is
// not given leaves the progress alone.
QString panelProgressText(RowCounter shown, const QString &progress, const QString &counter);
// The counter itself: row + "/" + last row ("3/22").
QString rowCounterText(qsizetype row, qsizetype last);

// The question at the end of a run. A run in which every row went well asks
// "处理完毕！  要打开输出目录吗？"; otherwise the question says first that the
// run was stopped and how many rows failed.
QString finishQuestion(bool stopped, int failedRows);

enum class SizeUnit { Mb, Kb };
// Output size for the progress texts: bytes / 1024 / 1024 (or / 1024) rounded
// to two decimals, half to even, with "Mb" or "kb" ("12.5Mb").
QString sizeText(qint64 bytes, SizeUnit unit = SizeUnit::Mb);

} // namespace vtr

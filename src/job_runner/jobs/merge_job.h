#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "job_runner/jobs/work_files.h"
#include "shared/file_set.h"
#include "shared/media_probe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vtr {

class JobRunner;

// Picture size to which the merge normalises videos of different sources.
struct MergeSize {
    int width = 1920;
    int height = 1080;
};

// What the merge job reads from the main window: filled once per run, before
// the first row, by mergeOptionsFromControls.
struct MergeOptions {
    bool sameSource = true; // ChAllSame: join by stream copy
    QString mergeName;      // TMergeName text: base name of the output
    MergeSize size;         // mergeSize() of CmbVSize's text (normalised mode)
    AccelChoice accel;      // ChSpeed ticked (normalised mode)
    double frameRate = 0;   // normalised mode: every part's frame rate (partsFrameRate); 0 gives 25
    QString outputFolder;   // caption of LOutDir
    QString workDir;        // WorkDir: the list file and the intermediates
};

inline const QString kMergeStage = QStringLiteral("合并中...");
inline const QString kMergeDone = QStringLiteral("Ok！");
inline const QString kNormaliseStage = QStringLiteral("合并预处理中...");
inline const QString kNormaliseDone = QStringLiteral("合并预处理中Ok！");
// Why the normalised merge made no output when a row failed.
inline const QString kPartsFailed = QStringLiteral("有视频预处理失败");

// The end of a merge that made no output: "未生成合并后的视频：" + why.
QString mergeNotMadeText(const QString &why);

// The merge size from a text "<width>x<height>": each part read by its leading
// number, odd values raised by 1, a width outside 100..1920 becomes 1920 and a
// height outside 100..1920 becomes 1080.
MergeSize mergeSize(const QString &sizeText);

// The frame rate every normalised part is made at: the first known constant
// rate of the parts in merge order (rates are 0 when unknown or variable),
// else 25. Parts of one rate and time base join without drift; parts at
// their own rates would freeze the picture while the sound runs ahead.
double commonFrameRate(const QList<double> &rates);
// commonFrameRate of the rows' probed frame rates, read off the calling
// thread (its event loop turning) up to the first known rate.
double partsFrameRate(const QList<MediaRow> &rows);

// Output folder + mergeOutputName(TMergeName) + "." + the last row's extension, never one of
// the protected files (the inputs, the intermediates, the list file).
QString mergeOutputPath(const MergeOptions &options, const QString &lastExtension, const FileSet &protectedPaths);

// Same-source mode: every row joined by stream copy through the list file;
// the output takes the last row's extension and must last as long as the
// rows together.
StepPlan streamCopyMergeSteps(const MergeOptions &options, const QList<MediaRow> &rows);

// Normalised mode, one row: the input re-encoded to the merge size into the
// intermediate "<workDir>/<row>.mp4" (never one of the protected files),
// its picture fitted into the merge size keeping its aspect and brought to
// the common frame rate, with a silent track when the input has no sound
// (hasSound false).
QString intermediatePath(const QString &workDir, int row, const FileSet &protectedPaths = {});
StepPlan normaliseSteps(const MergeOptions &options, const MediaRow &row, int rowNumber,
                        const FileSet &protectedPaths = {}, bool hasSound = true);

// How long the parts last together: the sum of the rows' lengths, 0 when
// one of them is unknown.
double partsSeconds(const QList<MediaRow> &rows);

// Normalised mode, the final join of the intermediates that were made
// (pass only those whose run went well); it must last seconds, the parts'
// lengths together (0: unknown).
StepPlan normalisedJoinSteps(const MergeOptions &options, const QStringList &intermediates, double seconds,
                             const QString &lastExtension, const FileSet &protectedPaths = {});

// Same-source mode: every row joined by stream copy in one run; the status
// belongs to the last row.
// The stream copy joins parts as they are: the first part whose streams
// differ from the first one's (format, size, frame rate, sound), or -1 when
// all match. Such a join would write a broken file.
int firstDifferingPart(const QList<StreamParameters> &parts);
// The message for a stream copy refused at that part.
QString differingPartMessage(const QString &path);

// A part that kept the stream copy from running: its index in the rows and
// why, for its own row.
struct PartFailure {
    int part = -1;
    QString reason;
};
// The rows' files are read off the calling thread, its event loop turning.
// A part that is gone, unreadable or differs refuses the join before it runs
// (*failedPart says which).
RowStatus runStreamCopyMerge(JobRunner &runner, const QList<MediaRow> &rows, const MergeOptions &options,
                             PartFailure *failedPart = nullptr);

// Normalised mode, before any part is made: the first part that holds sound
// but no picture (a merged video cannot take it), with why; part -1 when
// every part has a picture or no stream the probe reads (those are left to
// their own row). The rows' files are read through the runner (side by
// side, off the calling thread, once for the job).
PartFailure partWithoutPicture(JobRunner &runner, const QList<MediaRow> &rows);

// Normalised mode, one row (rowNumber counts from 1): its intermediate, whose
// path is added to *made when the run went well. The row's file is read off
// the calling thread, its event loop turning.
RowStatus runNormaliseRow(JobRunner &runner, const MediaRow &row, int rowNumber, const MergeOptions &options,
                          QStringList *made);

// Normalised mode, the final join of the intermediates, run only when every
// row made its own: a merge without one of its parts is no merge. The output
// takes the last row's extension and must last as long as the rows together
// (an intermediate lost before the join makes it short). Its status is the
// join's own, which no row's cell shows (each row keeps its own).
RowStatus runNormalisedJoin(JobRunner &runner, const QStringList &made, const QList<MediaRow> &rows,
                            const MergeOptions &options);

} // namespace vtr

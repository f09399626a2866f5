#include "job_runner/jobs/crop_trim_job.h"

#include "job_runner/accel_retry.h"
#include "job_runner/job_runner.h"
#include "job_runner/output_check.h"
#include "job_runner/source_check.h"
#include "job_runner/run_values.h"
#include "shared/numbers.h"
#include "shared/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vtr {

namespace {

const QString kPicturesDone = QStringLiteral("Ok！");

RowStatus statusOf(JobRunner &runner, const JobStep &step, const StepOutcome &outcome)
{
    return runner.rowStatus(rowStateFrom(outcome), step.stage, step.doneText, outcome.progress, outcome.detail);
}

// Puts the pictures of a good row in place: every file of the staging folder
// under its name in the picture folder, replacing one of that name. Empty
// when all went, else the name that could not.
QString movePicturesIn(const QString &staging, const QString &folder)
{
    const QStringList names = QDir(staging).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        std::error_code error;
        std::filesystem::rename(QFileInfo(staging + u'/' + name).filesystemAbsoluteFilePath(),
                                QFileInfo(folder + u'/' + name).filesystemAbsoluteFilePath(), error);
        if (error)
            return name;
    }
    return {};
}

RowStatus runPictures(JobRunner &runner, const MediaRow &row, const CropTrimOptions &o)
{
    const QString stage = o.pictureOptions.perSecond ? QStringLiteral("截图中...") : QStringLiteral("转换中...");
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, problem);
    // The add found no picture in the file (sound only): the tool would only
    // fail with an exit code.
    if (row.width <= 0 || row.height <= 0)
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {},
                                QStringLiteral("没有视频画面，无法转成图片：") + row.inputPath());
    // A picture folder this run has filled is never written again: a later
    // row of the same name takes "<name>_1".
    PictureOptions options = o.pictureOptions;
    options.filledFolders = runner.writtenThisRun();
    PicturePlan plan = buildPicturePlan(options, row);
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, plan.error);

    // The numbered pictures of the folder are written without a name check:
    // a source of the run must not live there.
    const FileSet &sources = runner.protectedInputs();
    const QDir folder(plan.folder);
    const QStringList there = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (std::any_of(there.begin(), there.end(),
                    [&](const QString &name) { return sources.contains(folder.filePath(name)); }))
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {},
                                QStringLiteral("图片目录中有源文件，已跳过：") + plan.folder);
    const bool folderWasThere = QFileInfo(plan.folder).isDir();
    QString error;
    if (!preparePictureFolder(plan.folder, &error))
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, error);

    // The pictures are written into a hidden folder of their own inside the
    // picture folder and moved in only after the whole row went well: a failed
    // or stopped row leaves the pictures that were there as they were and
    // takes away only what it wrote (a folder it made stays only when it
    // holds something).
    QTemporaryDir staging(plan.folder + QStringLiteral("/.vtr-XXXXXX"));
    const auto unfinished = [&](const RowStatus &status) {
        staging.remove();
        if (!folderWasThere)
            QDir().rmdir(plan.folder);
        return status;
    };
    if (!staging.isValid())
        return unfinished(runner.rowStatus(RowState::Failed, stage, kPicturesDone, {},
                                           QStringLiteral("无法写入图片目录：") + plan.folder));
    plan = buildPicturePlan(options, row, staging.path());
    // The user knows the pictures by the folder they go to, not by the
    // hidden one they are written in.
    const auto statusOfPictures = [&](const JobStep &step, StepOutcome outcome) {
        outcome.detail.replace(staging.path(), plan.folder);
        return statusOf(runner, step, outcome);
    };
    const auto finished = [&](const RowStatus &status) {
        runner.noteWritten(plan.folder);
        if (const QString name = movePicturesIn(staging.path(), plan.folder); !name.isEmpty())
            return unfinished(
                runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, QStringLiteral("无法保存图片：") + name));
        staging.remove();
        return status;
    };

    if (plan.perSecond) {
        const JobStep &step = plan.steps.first();
        const StepOutcome outcome = runner.runStep(step);
        if (rowStateFrom(outcome) != RowState::Ok)
            return unfinished(statusOfPictures(step, outcome));
        // As many pictures as the source's length asks, give or take the
        // length a media output may be short: a source whose data ends early
        // gives the pictures of what is there.
        const qsizetype made = pictureCount(plan.writeFolder);
        if (made == 0)
            return unfinished(runner.rowStatus(RowState::Failed, step.stage, step.doneText, {},
                                               QStringLiteral("没有生成图片：") + plan.folder));
        if (static_cast<double>(made) < plan.expectedCount - plan.rate * outputLengthTolerance(row.duration))
            return unfinished(runner.rowStatus(
                RowState::Failed, step.stage, step.doneText, outcome.progress,
                QStringLiteral("图片不完整，生成%1张，应为%2张：").arg(made).arg(numberText(plan.expectedCount))
                    + plan.folder));
        return finished(statusOfPictures(step, outcome));
    }

    int taken = 0;
    for (qsizetype i = 0; i < plan.steps.size(); ++i) {
        const JobStep &step = plan.steps.at(i);
        const StepOutcome outcome = runner.runStep(step);
        const RowState state = rowStateFrom(outcome);
        if (state == RowState::Ok) {
            ++taken;
            continue;
        }
        // A time the tool found no picture at is filled with the one before.
        if (state == RowState::Failed && outcome.toolOk && !outcome.outputsMade) {
            const QString before = plan.fillFrom.at(i);
            if (!before.isEmpty() && QFile::copy(before, mainOutput(step)))
                ++taken;
            continue;
        }
        return unfinished(statusOfPictures(step, outcome));
    }
    // Not one picture taken: the tool ended well and wrote none (or none
    // under the names asked).
    if (taken == 0)
        return unfinished(runner.rowStatus(RowState::Failed, stage, kPicturesDone,
                                           QStringLiteral("0/") + plan.framesText,
                                           QStringLiteral("没有生成图片：") + plan.folder));
    return finished(
        runner.rowStatus(RowState::Ok, stage, kPicturesDone, QString::number(taken) + u'/' + plan.framesText));
}

RowStatus runMiddleCut(JobRunner &runner, const MediaRow &row, const CropTrimOptions &o, const CropArgs &crop,
                       RunValues &run)
{
    MiddleCutOptions m = o.middle;
    m.cropArgs = crop.text;
    m.protectedPaths = runner.protectedInputs();

    MiddleCutPlan plan = buildMiddleCutPlan(m, row);
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, kCutStage, kCutDone, {}, plan.error);
    // Both parts are started together and waited for once; without a working
    // accelerator both go again without it.
    const auto build = [&](bool accelerate) {
        m.accel.use = accelerate;
        plan = buildMiddleCutPlan(m, row);
        return plan.parts;
    };
    const AccelRun parts =
        runWithAccelRetry(runner, run, o.middle.precise && o.middle.accel.use, build,
                          [](const AccelRun &ran) { return rowStateFrom(ran.outcome) == RowState::Ok; });
    if (rowStateFrom(parts.outcome) != RowState::Ok)
        return statusOf(runner, parts.step, parts.outcome);
    return statusOf(runner, plan.join, runner.runStep(plan.join));
}

RowStatus runTrim(JobRunner &runner, const MediaRow &row, const CropTrimOptions &o, const CropArgs &crop,
                  RunValues &run)
{
    TrimOptions t = o.trim;
    t.cropArgs = crop.text;
    t.protectedPaths = runner.protectedInputs();

    TrimPlan plan = buildTrimPlan(t, row);
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, kCutStage, kCutDone, {}, plan.error);
    const auto build = [&](bool accelerate) {
        t.accel.use = accelerate;
        plan = buildTrimPlan(t, row);
        return plan.step;
    };
    const AccelRun ran = runWithAccelRetry(runner, run, plan.accelerated, build);
    return statusOf(runner, ran.step, ran.outcome);
}

} // namespace

RowStatus runCropTrimRow(JobRunner &runner, const MediaRow &row, const CropTrimOptions &options, RunValues &run)
{
    if (options.pictures)
        return runPictures(runner, row, options);
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return runner.rowStatus(RowState::Failed, kCutStage, kCutDone, {}, problem);

    CropInput in = options.crop;
    in.frameMode = false;
    in.width = row.width;
    in.height = row.height;
    const CropArgs crop = CropGeometry(in);
    if (crop.refused())
        return runner.rowStatus(RowState::Failed, kCutStage, kCutDone, {}, crop.refusal);
    if (options.middleCut)
        return runMiddleCut(runner, row, options, crop, run);
    return runTrim(runner, row, options, crop, run);
}

} // namespace vtr

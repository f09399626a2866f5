#include "job_runner/jobs/crop_trim_job.h"

#include "job_runner/accel_retry.h"
#include "job_runner/job_runner.h"
#include "job_runner/run_values.h"
#include "shared/tool_runner.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vtr {

namespace {

const QString kPicturesDone = QStringLiteral("Ok！");

RowStatus statusOf(JobRunner &runner, const JobStep &step, const StepOutcome &outcome)
{
    return runner.rowStatus(rowStateFrom(outcome), step.stage, step.doneText, outcome.progress, outcome.detail);
}

RowStatus runPictures(JobRunner &runner, const MediaRow &row, const CropTrimOptions &o)
{
    const PicturePlan plan = buildPicturePlan(o.pictureOptions, row);
    const QString stage = o.pictureOptions.perSecond ? QStringLiteral("截图中...") : QStringLiteral("转换中...");
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, plan.error);

    // The numbered pictures of the folder are written without a name check:
    // a source of the run must not live there.
    const QStringList &sources = runner.protectedInputs();
    if (std::any_of(sources.begin(), sources.end(), [&plan](const QString &source) {
            return isSameFile(QFileInfo(source).absolutePath(), plan.folder);
        }))
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {},
                                QStringLiteral("图片目录中有源文件，已跳过：") + plan.folder);
    QString error;
    if (!preparePictureFolder(plan.folder, &error))
        return runner.rowStatus(RowState::Failed, stage, kPicturesDone, {}, error);

    if (plan.perSecond) {
        const JobStep &step = plan.steps.first();
        const StepOutcome outcome = runner.runStep(step);
        if (rowStateFrom(outcome) == RowState::Ok && pictureCount(plan.folder) == 0)
            return runner.rowStatus(RowState::Failed, step.stage, step.doneText, {},
                                    QStringLiteral("没有生成图片：") + plan.folder);
        return statusOf(runner, step, outcome);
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
        return statusOf(runner, step, outcome);
    }
    return runner.rowStatus(RowState::Ok, stage, kPicturesDone,
                            QString::number(taken) + u'/' + plan.framesText);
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
    const AccelRun parts = runWithAccelRetry(runner, run, o.middle.precise && o.middle.accel.use, build,
                                             [](const AccelRun &ran) {
                                                 return rowStateFrom(ran.outcome) == RowState::Ok;
                                             });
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
    if (row.inputPath().isEmpty())
        return runner.rowStatus(RowState::Failed, kCutStage, kCutDone, {}, QStringLiteral("没有源文件"));
    if (options.pictures)
        return runPictures(runner, row, options);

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

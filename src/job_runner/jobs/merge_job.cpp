#include "job_runner/jobs/merge_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "job_runner/stream_copy_codecs.h"
#include "shared/background_call.h"
#include "shared/file_names.h"
#include "shared/media_probe.h"
#include "shared/numbers.h"
#include "shared/text_file.h"

#include <cmath>
#include <vector>

namespace vtr {

namespace {

// Argument lines of the merge. The blanks are part of each line. The list
// holds absolute paths, which the concat input reads only with "-safe 0";
// {copy} stands for the codecs of the stream copy.
const QString kStreamCopyTemplate = QStringLiteral(R"(-safe 0 -f concat -i List.txt -y {copy} -q:v 0 -q:a 0 "{out}")");
// The join fills a gap in a part's sound (sound shorter than its picture)
// with silence, so the sound of the parts after it keeps its place.
const QString kJoinTemplate =
    QStringLiteral(R"(-safe 0 -f concat -i List.txt -y -crf 32 -q:v 0 -q:a 0 -af aresample=async=1 "{out}")");
// Every intermediate gets the same streams and the same sound format, so
// that the join decodes each part with the right parameters and picture and
// sound stay in step: a part without sound gets a silent track as long as its
// picture. The picture is scaled keeping its aspect, padded to the merge
// size and brought to one frame rate and one time base. {dec} and {enc} stand for the accelerator's option texts, {sound} for
// the silent input and the stream choice of a part without sound.
const QString kNormaliseAccelTemplate =
    QStringLiteral(R"({dec}-i "{in}" {sound} -vf {fit} -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 )"
                   R"(-ar 44100 -ac 2 {enc} "{out}")");
const QString kNormaliseTemplate =
    QStringLiteral(R"(-i "{in}" {sound} -vf {fit} -video_track_timescale 90000 -y -b:v 1830k -q:v 0 -q:a 0 )"
                   R"(-ar 44100 -ac 2 "{out}")");
const QString kSilentTrack = QStringLiteral("-f lavfi -i anullsrc=r=44100:cl=stereo -map 0:v:0 -map 1:a:0 -shortest");

constexpr double kFallbackFrameRate = 25;
constexpr double kHighestFrameRate = 240;

QString fitFilter(const MergeSize &size, double frameRate)
{
    return fitPictureFilter(size.width, size.height) + QStringLiteral(",fps=")
           + numberText(frameRate > 0 ? frameRate : kFallbackFrameRate);
}

bool usableFrameRate(double rate)
{
    return std::isfinite(rate) && rate > 0 && rate <= kHighestFrameRate;
}

int normalisedSide(const QString &part, int fallback)
{
    const double number = leadingNumber(part);
    qint64 value = std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<qint64>(number) : 0;
    if (value % 2 != 0)
        ++value;
    if (value > 1920 || value < 100)
        return fallback;
    return static_cast<int>(value);
}

// A join through the list file, which the runner writes before the run; the
// list's entries are inputs of the run too.
JobStep concatStep(const QString &templ, const MergeOptions &options, const QStringList &entries, const QString &out)
{
    JobStep step;
    step.concatListPath = pathInFolder(options.workDir, kConcatListName);
    step.concatEntries = entries;
    ToolCommand command(encodesH264(templ, out) ? withH264Picture(templ) : templ);
    command.output(QStringLiteral("out"), out);
    command.input(QStringLiteral("list file"), step.concatListPath);
    for (int i = 0; i < entries.size(); ++i)
        command.input(QStringLiteral("list entry %1").arg(i + 1), entries.at(i));
    step.commands = {command};
    step.stage = kMergeStage;
    step.doneText = kMergeDone;
    return step;
}

QString checkFolders(const MergeOptions &options)
{
    if (options.outputFolder.trimmed().isEmpty())
        return QStringLiteral("输出目录未指定！");
    if (options.workDir.trimmed().isEmpty())
        return QStringLiteral("工作目录未指定！");
    return {};
}

} // namespace

QString mergeNotMadeText(const QString &why)
{
    return QStringLiteral("未生成合并后的视频：") + why;
}

double commonFrameRate(const QList<double> &rates)
{
    for (double rate : rates) {
        if (usableFrameRate(rate))
            return rate;
    }
    return kFallbackFrameRate;
}

double partsFrameRate(const QList<MediaRow> &rows)
{
    QStringList paths;
    for (const MediaRow &row : rows)
        paths += row.inputPath();
    // Read off the window's thread; the files after the first known rate
    // cannot change the choice and are not read.
    return resultWhileEventsTurn([paths] {
        QList<double> rates;
        for (const QString &path : paths) {
            rates += GetMediaShape(path).value_or(MediaShape{}).frameRate;
            if (usableFrameRate(rates.last()))
                break;
        }
        return commonFrameRate(rates);
    });
}

MergeSize mergeSize(const QString &sizeText)
{
    const QStringList parts = sizeText.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
    MergeSize size;
    size.width = normalisedSide(parts.value(0), 1920);
    size.height = normalisedSide(parts.value(1), 1080);
    return size;
}

QString mergeOutputPath(const MergeOptions &options, const QString &lastExtension, const FileSet &protectedPaths)
{
    const QString name = safeFileName(mergeOutputName(options.mergeName), lastExtension);
    return avoidProtectedPath(pathInFolder(options.outputFolder, name), protectedPaths);
}

StepPlan streamCopyMergeSteps(const MergeOptions &options, const QList<MediaRow> &rows)
{
    StepPlan plan;
    plan.error = checkFolders(options);
    if (plan.error.isEmpty() && rows.isEmpty())
        plan.error = QStringLiteral("没有可合并的视频！");
    QStringList entries;
    for (const MediaRow &row : rows)
        entries += row.inputPath();
    if (plan.error.isEmpty())
        concatListBytes(entries, nullptr, &plan.error);
    if (!plan.ok())
        return plan;

    FileSet protectedPaths(entries);
    protectedPaths.add(pathInFolder(options.workDir, kConcatListName));
    const QString out = mergeOutputPath(options, rows.last().extension, protectedPaths);
    // The copy's codecs stand in the text, so that it is seen to copy the picture.
    JobStep step = concatStep(QString(kStreamCopyTemplate).replace(QStringLiteral("{copy}"), streamCopyCodecs(out)),
                              options, entries, out);
    // The parts are alike: the output holds the first one's picture, the
    // streams they hold, and lasts as long as all of them.
    step.expect(out,
                ExpectedMedia::lasting(rows.first().width > 0 && rows.first().height > 0, false, partsSeconds(rows))
                    .keepsPicture()
                    .keepsSound());
    plan.steps.append(step);
    return plan;
}

double partsSeconds(const QList<MediaRow> &rows)
{
    double seconds = 0;
    for (const MediaRow &row : rows) {
        if (!(row.duration > 0))
            return 0;
        seconds += row.duration;
    }
    return seconds;
}

QString intermediatePath(const QString &workDir, int row, const FileSet &protectedPaths)
{
    return avoidProtectedPath(pathInFolder(workDir, QString::number(row) + QStringLiteral(".mp4")), protectedPaths);
}

StepPlan normaliseSteps(const MergeOptions &options, const MediaRow &row, int rowNumber, const FileSet &protectedPaths,
                        bool hasSound)
{
    const QString inputPath = row.inputPath();
    StepPlan plan;
    plan.error = checkFolders(options);
    if (plan.error.isEmpty() && inputPath.isEmpty())
        plan.error = QStringLiteral("输入文件未指定！");
    if (!plan.ok())
        return plan;

    FileSet keep = protectedPaths;
    keep.add(inputPath);
    QString templ = kNormaliseTemplate;
    if (options.accel.use) {
        const AccelOptions accel = options.accel.options();
        templ = QString(kNormaliseAccelTemplate)
                    .replace(QStringLiteral("{dec}"), accel.beforeInput)
                    .replace(QStringLiteral("{enc}"), accel.beforeOutput);
    }
    const QString out = intermediatePath(options.workDir, rowNumber, keep);
    if (encodesH264(templ, out))
        templ = withH264Picture(templ);
    JobStep step;
    step.commands = {ToolCommand(templ)
                         .input(QStringLiteral("in"), inputPath)
                         .options(QStringLiteral("sound"), hasSound ? QString() : kSilentTrack)
                         .value(QStringLiteral("fit"), fitFilter(options.size, options.frameRate))
                         .output(QStringLiteral("out"), out)};
    // An intermediate left by an earlier job must not stand in for a failed run.
    step.tempFiles = {out};
    // Every intermediate has picture and sound (silence where the part has none).
    step.expect(out, ExpectedMedia::lasting(true, true, row.duration));
    step.stage = kNormaliseStage;
    step.doneText = kNormaliseDone;
    plan.steps.append(step);
    return plan;
}

StepPlan normalisedJoinSteps(const MergeOptions &options, const QStringList &intermediates, double seconds,
                             const QString &lastExtension, const FileSet &protectedPaths)
{
    StepPlan plan;
    plan.error = checkFolders(options);
    if (plan.error.isEmpty() && intermediates.isEmpty())
        plan.error = QStringLiteral("没有可合并的视频！");
    if (plan.error.isEmpty())
        concatListBytes(intermediates, nullptr, &plan.error);
    if (!plan.ok())
        return plan;

    FileSet keep = protectedPaths;
    keep.add(intermediates);
    keep.add(pathInFolder(options.workDir, kConcatListName));
    const QString out = mergeOutputPath(options, lastExtension, keep);
    JobStep step = concatStep(kJoinTemplate, options, intermediates, out);
    step.expect(out, ExpectedMedia::lasting(true, true, seconds));
    plan.steps.append(step);
    return plan;
}

namespace {

// Runs the plan's one step and gives the row's status under its texts.
RowStatus runPlan(JobRunner &runner, const StepPlan &plan, const QString &stage, const QString &doneText,
                  QString *output = nullptr)
{
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, stage, doneText, {}, plan.error);
    const JobStep &step = plan.steps.first();
    const StepOutcome outcome = runner.runStep(step);
    const RowState state = rowStateFrom(outcome);
    if (output && state == RowState::Ok)
        *output = mainOutput(step);
    return runner.rowStatus(state, step.stage, step.doneText, outcome.progress, outcome.detail);
}

} // namespace

namespace {

// What the stream copy reads of its parts before the join: the first part
// that cannot be joined and why, else every part's streams.
struct StreamCopyParts {
    int unusable = -1;
    QString problem;
    QList<StreamParameters> streams;
};

// A file of sound alone has no picture to scale: the tool would make
// nothing, and only the work file's name would tell of it. (A file that
// shows no stream at all is left to the tool, whose line says why.)
bool soundOnly(const StreamParameters &streams)
{
    return streams.videoFormat.isEmpty() && !streams.audioFormat.isEmpty();
}

QString noPictureText(const QString &path)
{
    return QStringLiteral("没有视频画面，无法合并：") + path;
}

// The parts' facts come from the runner, which reads them side by side and
// keeps them for the join's own input check: each part is read once.
StreamCopyParts readStreamCopyParts(JobRunner &runner, const QStringList &paths, const QList<bool> &cutOff)
{
    QStringList problems;
    QStringList readable;
    for (const QString &path : paths) {
        problems += sourceFileProblem(path, false);
        if (problems.last().isEmpty())
            readable += path;
    }
    const QList<SourceFacts> facts = runner.sourceFacts(readable);
    // Judged in list order: the first part that cannot be joined is named.
    StreamCopyParts parts;
    for (qsizetype i = 0, read = 0; i < paths.size(); ++i) {
        QString problem = problems.at(i);
        if (problem.isEmpty()) {
            const SourceFacts &part = facts.at(read++);
            if (cutOff.at(i) || part.truncated)
                problem = kCutOffSource;
            else if (part.streams.videoFormat.isEmpty() && part.streams.audioFormat.isEmpty())
                problem = noMediaProblem(part); // a picture says so
            else
                parts.streams += part.streams;
        }
        if (!problem.isEmpty()) {
            parts.unusable = int(i);
            parts.problem = problem;
            return parts;
        }
    }
    return parts;
}

} // namespace

RowStatus runStreamCopyMerge(JobRunner &runner, const QList<MediaRow> &rows, const MergeOptions &options,
                             PartFailure *failedPart)
{
    QStringList paths;
    QList<bool> cutOff; // as the rows were found when added
    for (const MediaRow &row : rows) {
        paths += row.inputPath();
        cutOff += row.truncated;
    }
    const auto refuse = [&](int part, const QString &partReason, const QString &detail) {
        if (failedPart)
            *failedPart = {part, partReason};
        return runner.rowStatus(RowState::Failed, kMergeStage, kMergeDone, {}, detail);
    };
    const StreamCopyParts parts = readStreamCopyParts(runner, paths, cutOff);
    // The concat reader skips a file it cannot open and still ends well,
    // which would give a shorter output that looks complete.
    if (parts.unusable >= 0)
        return refuse(parts.unusable, parts.problem,
                      parts.problem + QStringLiteral("，不能合并：") + paths.at(parts.unusable));
    if (const int differing = firstDifferingPart(parts.streams); differing >= 0)
        return refuse(differing, differingPartMessage(paths.at(differing)), differingPartMessage(paths.at(differing)));
    return runPlan(runner, streamCopyMergeSteps(options, rows), kMergeStage, kMergeDone);
}

int firstDifferingPart(const QList<StreamParameters> &parts)
{
    for (int i = 1; i < parts.size(); ++i) {
        if (!(parts[i] == parts.first()))
            return i;
    }
    return -1;
}

QString differingPartMessage(const QString &path)
{
    return QStringLiteral("视频的编码、尺寸、帧率或音频与第一个视频不同，不能直接合并：") + path
           + QStringLiteral("\r\n请取消【同源视频】，用普通合并（统一尺寸后合并）。");
}

PartFailure partWithoutPicture(JobRunner &runner, const QList<MediaRow> &rows)
{
    QStringList paths;
    for (const MediaRow &row : rows)
        paths += row.inputPath();
    // Read side by side, once for the job: the parts' own steps find them read.
    const QList<SourceFacts> facts = runner.sourceFacts(paths);
    for (int i = 0; i < int(facts.size()); ++i) {
        if (soundOnly(facts.at(i).streams))
            return {i, noPictureText(paths.at(i))};
    }
    return {};
}

RowStatus runNormaliseRow(JobRunner &runner, const MediaRow &row, int rowNumber, const MergeOptions &options,
                          QStringList *made)
{
    // The part is read off the window's thread, once for the job: the
    // runner keeps its facts for the step's input check.
    struct Part {
        QString problem;
        bool hasSound = false;
    };
    Part part;
    part.problem = resultWhileEventsTurn([row] { return rowSourceProblem(row); });
    if (part.problem.isEmpty()) {
        const StreamParameters streams = runner.sourceFacts({row.inputPath()}).first().streams;
        if (soundOnly(streams))
            part.problem = noPictureText(row.inputPath());
        part.hasSound = !streams.audioFormat.isEmpty();
    }
    if (!part.problem.isEmpty())
        return runner.rowStatus(RowState::Failed, kNormaliseStage, kNormaliseDone, {}, part.problem);
    QString output;
    const bool hasSound = part.hasSound;
    const RowStatus status =
        runPlan(runner, normaliseSteps(options, row, rowNumber, runner.protectedInputs(), hasSound), kNormaliseStage,
                kNormaliseDone, &output);
    if (made && !output.isEmpty())
        made->append(output);
    return status;
}

RowStatus runNormalisedJoin(JobRunner &runner, const QStringList &made, const QList<MediaRow> &rows,
                            const MergeOptions &options)
{
    const QString lastExtension = rows.isEmpty() ? QString() : rows.last().extension;
    return runPlan(runner,
                   normalisedJoinSteps(options, made, partsSeconds(rows), lastExtension, runner.protectedInputs()),
                   kMergeStage, kMergeDone);
}

} // namespace vtr

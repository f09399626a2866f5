#include "job_runner/jobs/middle_cut_job.h"

#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "job_runner/stream_copy_codecs.h"
#include "shared/file_names.h"
#include "shared/numbers.h"

#include <algorithm>

namespace vtr {

namespace {

struct CommandPair {
    QChar pair;
    QString head;
    QString end;
};

// {dec} and {enc} stand for the accelerator's option texts (pairs D and E),
// {copy} for the codecs of a stream copy.
const CommandPair kPairs[] = {
    {u'A', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y {copy}  -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y {copy}  -q:v 0 -q:a 0 "{end}")")},
    {u'B', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y -acodec copy -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y  -acodec copy  -q:v 0 -q:a 0 "{end}")")},
    {u'C', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y  -q:v 0 -q:a 0 "{end}")")},
    {u'D', QStringLiteral(R"({dec}-ss 0 -t {s} -i "{in}" -y  -q:v 0 -q:a 0 {enc} "{head}")"),
     QStringLiteral(R"({dec}-ss {e} -i "{in}" -y  -q:v 0 -q:a 0  {enc} "{end}")")},
    {u'E', QStringLiteral(R"({dec}-ss 0 -t {s} -i "{in}" -y -acodec copy -q:v 0 -q:a 0  {enc} "{head}")"),
     QStringLiteral(R"({dec}-ss {e} -i "{in}" -y  -acodec copy  -q:v 0 -q:a 0  {enc} "{end}")")},
};

// The list names absolute paths, which the concat reader accepts only with
// "-safe 0".
const QString kJoin = QStringLiteral(R"(-safe 0 -f concat -i "{list}" -y -q:v 0 -q:a 0 {copy} "{out}")");

QChar choosePair(const MiddleCutOptions &o)
{
    const bool crop = !o.cropArgs.isEmpty();
    if (!o.precise)
        return crop ? u'B' : u'A';
    if (!o.accel.use)
        return crop ? u'B' : u'C';
    // Both parts go through the same accelerator, so the join can copy them.
    return o.accel.accelerator == Accelerator::Intel ? u'D' : u'E';
}

const CommandPair &pairFor(QChar pair)
{
    for (const CommandPair &p : kPairs)
        if (p.pair == pair)
            return p;
    return kPairs[0];
}

ToolCommand partCommand(QString templ, const MiddleCutOptions &o, const QString &inputPath, const QString &slot,
                        const QString &path, const MiddleCutPlan &plan)
{
    const AccelOptions accel = o.accel.options();
    templ.replace(QStringLiteral("{dec}"), accel.beforeInput).replace(QStringLiteral("{enc}"), accel.beforeOutput);
    // A copy's codecs stand in the text, so that it is seen to copy the picture.
    templ.replace(QStringLiteral("{copy}"), streamCopyCodecs(path));
    if (encodesH264(templ, path))
        templ = withH264Picture(templ);
    return ToolCommand(templ)
        .value(QStringLiteral("s"), plan.spanStart)
        .value(QStringLiteral("e"), plan.partEnd)
        .input(QStringLiteral("in"), inputPath)
        .output(slot, path);
}

} // namespace

MiddleCutPlan buildMiddleCutPlan(const MiddleCutOptions &o, const MediaRow &row)
{
    const QString inputPath = row.inputPath();
    const double duration = row.duration;
    MiddleCutPlan plan;
    // An output folder that was never chosen is no folder (never the root).
    if (o.outputDir.trimmed().isEmpty()) {
        plan.error = outputFolderProblem(o.outputDir);
        return plan;
    }
    if (o.spanStartMs < 0 || o.spanLengthMs < 0) {
        plan.error = QStringLiteral("裁剪片中的时间不能为负数！");
        return plan;
    }
    const double start = o.spanStartMs / 1000.0;
    const double end = start + o.spanLengthMs / 1000.0;
    if (duration > 0 && start >= duration) {
        plan.error = QStringLiteral("裁剪片中的起点超出了视频时长！");
        return plan;
    }
    const bool wantHead = start > 0;
    const bool wantEnd = !(duration > 0 && end >= duration);
    if (!wantHead && !wantEnd) {
        plan.error = QStringLiteral("裁剪掉的片段覆盖了整个视频，没有剩余的片段！");
        return plan;
    }

    plan.pair = choosePair(o);
    plan.spanStart = numberText(start);
    plan.partEnd = numberText(end);
    const CommandPair &cmds = pairFor(plan.pair);

    // The parts never stand in for a source, and the output never for a part.
    FileSet sources = o.protectedPaths;
    sources.add(inputPath);
    const QString headPath =
        avoidProtectedPath(pathInFolder(o.workDir, QStringLiteral("Head.") + row.extension), sources);
    const QString endPath =
        avoidProtectedPath(pathInFolder(o.workDir, QStringLiteral("End.") + row.extension), sources);
    QStringList listed;
    JobStep &parts = plan.parts;
    if (wantHead) {
        parts.commands.append(partCommand(cmds.head, o, inputPath, QStringLiteral("head"), headPath, plan));
        listed.append(headPath);
    }
    if (wantEnd) {
        parts.commands.append(partCommand(cmds.end, o, inputPath, QStringLiteral("end"), endPath, plan));
        listed.append(endPath);
    }
    parts.stage = kCutStage;
    parts.doneText = kCutDone;
    parts.sizePaths = listed;
    parts.tempFiles = listed;
    // The head up to the span, the end from the span's end on.
    const bool picture = row.width > 0 && row.height > 0;
    const bool copied = plan.pair == u'A'; // both parts a stream copy
    // The end part must not hold the span before it.
    const auto part = [&](double seconds, double removedBefore) {
        return ExpectedMedia::lasting(picture, false, seconds)
            .keepsPicture()
            .keepsSound()
            .cutByStreamCopy(copied, inputPath, removedBefore);
    };
    if (wantHead)
        parts.expect(headPath, part(start, 0));
    if (wantEnd)
        parts.expect(endPath, part(duration > 0 ? duration - end : 0, end - start));

    JobStep &j = plan.join;
    j.concatListPath = pathInFolder(o.workDir, QStringLiteral("List.txt"));
    j.concatEntries = listed;
    sources.add(listed);
    sources.add(j.concatListPath);
    const QString out = avoidProtectedPath(pathInFolder(o.outputDir, safeFileName(row.name, row.extension)), sources);
    j.commands = {ToolCommand(kJoin)
                      .input(QStringLiteral("list"), j.concatListPath)
                      .options(QStringLiteral("copy"), streamCopyCodecs(out))
                      .output(QStringLiteral("out"), out)};
    j.stage = kCutStage;
    j.doneText = kCutDone;
    // The source without the span cut out of it.
    const double kept = duration > 0 ? duration - std::max(0.0, std::min(end, duration) - start) : 0;
    j.expect(out, ExpectedMedia::lasting(picture, false, kept).keepsPicture().keepsSound());
    return plan;
}

} // namespace vtr

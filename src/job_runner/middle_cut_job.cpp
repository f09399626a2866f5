/*
 * Plans a middle cut. The source is split into a head before the span and an end after it, each
 * written as its own part, and the concat reader then joins the parts into the output.
 * buildMiddleCutPlan checks the times, picks a command pair and builds one step per kept part plus
 * the join step. writeMiddleCutList writes the list file the join reads, so it has to run before
 * the join. The part steps, the list and the join share the head, end and list paths that the plan
 * records.
 */
#include "job_runner/middle_cut_job.h"

#include "shared/numbers.h"

#include <QSaveFile>

namespace vtr {

namespace {

// One command pair keyed by a letter. The head template keeps 0 to {s} seconds, and the end
// template keeps {e} seconds to the source's end.
struct CommandPair {
    QChar pair;
    QString head;
    QString end;
};

// A copies both streams and B copies only the sound. C re-encodes both. D and E decode and encode
// with hardware H.264 codecs.
const CommandPair kPairs[] = {
    {u'A', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y -c copy  -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y -c copy  -q:v 0 -q:a 0 "{end}")")},
    {u'B', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y -acodec copy -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y  -acodec copy  -q:v 0 -q:a 0 "{end}")")},
    {u'C', QStringLiteral(R"(-ss 0 -t {s} -i "{in}" -y -q:v 0 -q:a 0 "{head}")"),
     QStringLiteral(R"(-ss {e} -i "{in}" -y  -q:v 0 -q:a 0 "{end}")")},
    {u'D',
     QStringLiteral(R"(-c:v h264_qsv  -noautorotate  -ss 0 -t {s} -i "{in}" -y  -q:v 0 -q:a 0   -c:v h264_qsv  "{head}")"),
     QStringLiteral(R"(-c:v h264_qsv  -noautorotate  -ss {e} -i "{in}" -y  -q:v 0 -q:a 0    -c:v h264_qsv  "{end}")")},
    {u'E',
     QStringLiteral(
         R"( -c:v h264_cuvid   -noautorotate -ss 0 -t {s} -i "{in}" -y -acodec copy -q:v 0 -q:a 0   -c:v h264_nvenc  "{head}")"),
     QStringLiteral(
         R"( -c:v h264_cuvid   -noautorotate -ss {e} -i "{in}" -y  -acodec copy  -q:v 0 -q:a 0   -c:v h264_nvenc  "{end}")")},
};

// The list names absolute paths, which the concat reader accepts only with
// "-safe 0".
const QString kJoin = QStringLiteral(R"(-safe 0 -f concat -i "{list}" -y -q:v 0 -q:a 0 -c copy "{out}")");

const QString kCutting = QStringLiteral("裁剪中...");
const QString kCuttingPanel = QStringLiteral("状态：裁剪中...");

QChar choosePair(const MiddleCutOptions &o)
{
    const bool crop = !o.cropArgs.isEmpty();
    // For a plain cut: with crop arguments B, else A. For a precise cut without acceleration: with
    // crop arguments B, else C.
    if (!o.precise)
        return crop ? u'B' : u'A';
    if (!o.accelerate)
        return crop ? u'B' : u'C';
    // Both parts go through the same accelerator, so the join can copy them.
    return o.intelAccel ? u'D' : u'E';
}

const CommandPair &pairFor(QChar pair)
{
    for (const CommandPair &p : kPairs)
        if (p.pair == pair)
            return p;
    // An unknown letter falls back to the first pair, A.
    return kPairs[0];
}

CropTrimStep partStep(const QString &templ, const MiddleCutOptions &o, const QString &slot,
                      const QString &path, const MiddleCutPlan &plan)
{
    CropTrimStep s;
    s.command = ToolCommand(templ);
    // {s} and {e} take the plan's number texts, so spanStart and partEnd must be set before any
    // part is built.
    s.command.value(QStringLiteral("s"), plan.spanStart)
        .value(QStringLiteral("e"), plan.partEnd)
        .input(QStringLiteral("in"), o.inputPath)
        .output(slot, path);
    s.stage = kCutting;
    s.panelStage = kCuttingPanel;
    s.outputPath = path;
    s.removeBefore = {path};
    return s;
}

QString listLine(const QString &path) { return QStringLiteral("file '") + path + QStringLiteral("'"); }

} // namespace

MiddleCutPlan buildMiddleCutPlan(const MiddleCutOptions &o)
{
    MiddleCutPlan plan;
    if (o.spanStartMs < 0 || o.spanLengthMs < 0) {
        plan.error = QStringLiteral("裁剪片中的时间不能为负数！");
        return plan;
    }
    // Start 10000 ms with length 5000 ms gives start 10 and end 15. The head keeps 0–10 s and the
    // end keeps everything from 15 s.
    const double start = o.spanStartMs / 1000.0;
    const double end = start + o.spanLengthMs / 1000.0;
    if (o.duration > 0 && start >= o.duration) {
        plan.error = QStringLiteral("裁剪片中的起点超出了视频时长！");
        return plan;
    }
    const bool wantHead = start > 0;
    // With an unknown duration (0), the end part is always kept. A span that reaches the known end
    // drops it.
    const bool wantEnd = !(o.duration > 0 && end >= o.duration);
    // A span from 0 that reaches the end leaves no part, which is an error.
    if (!wantHead && !wantEnd) {
        plan.error = QStringLiteral("裁剪掉的片段覆盖了整个视频，没有剩余的片段！");
        return plan;
    }

    plan.pair = choosePair(o);
    plan.spanStart = numberText(start);
    plan.partEnd = numberText(end);
    const CommandPair &cmds = pairFor(plan.pair);

    // The parts never stand in for the source, and the output never for a part.
    const QString headPath = cropTrimOutputPath(o.workDir, QStringLiteral("Head"), o.extension, {o.inputPath});
    const QString endPath = cropTrimOutputPath(o.workDir, QStringLiteral("End"), o.extension, {o.inputPath});
    if (wantHead) {
        plan.parts.append(partStep(cmds.head, o, QStringLiteral("head"), headPath, plan));
        plan.listEntries.append(headPath);
    }
    if (wantEnd) {
        plan.parts.append(partStep(cmds.end, o, QStringLiteral("end"), endPath, plan));
        plan.listEntries.append(endPath);
    }
    // sizePaths is filled after both parts are known, so each part carries every kept part's path.
    for (CropTrimStep &part : plan.parts)
        part.sizePaths = plan.listEntries;

    // This is the fixed name "List.txt" in the work folder, the same name clearWorkFiles removes
    // before a row.
    plan.listPath = o.workDir + QStringLiteral("/List.txt");
    // The output name is chosen with the source, both part paths and the list path passed in, even
    // a part that is not kept.
    const QString out = cropTrimOutputPath(o.outputDir, o.name, o.extension,
                                           {o.inputPath, headPath, endPath, plan.listPath});
    CropTrimStep &j = plan.join;
    j.command = ToolCommand(kJoin);
    j.command.input(QStringLiteral("list"), plan.listPath).output(QStringLiteral("out"), out);
    j.stage = kCutting;
    j.panelStage = kCuttingPanel;
    j.doneText = QStringLiteral("裁剪Ok");
    j.panelDoneText = QStringLiteral("状态：裁剪Ok！");
    j.outputPath = out;
    j.sizePaths = {out};
    return plan;
}

bool writeMiddleCutList(const MiddleCutPlan &plan, QString *error)
{
    QByteArray text;
    // Each path is escaped for the concat list. One path that cannot be escaped fails the whole
    // list before anything is written.
    for (const QString &path : plan.listEntries) {
        bool ok = false;
        const QString escaped = escapeConcatPath(path, &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("文件路径无法写入列表文件：") + path;
            return false;
        }
        // Each line is UTF-8 "file '<path>'" ended by CR LF.
        text += listLine(escaped).toUtf8() + "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves any earlier list as it was.
    QSaveFile file(plan.listPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入列表文件：") + plan.listPath;
        return false;
    }
    return true;
}

} // namespace vtr

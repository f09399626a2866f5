/*
 * Builds, without running them, the media-tool runs for the crop page's trim and video-to-picture
 * jobs. buildTrimPlan checks the head and tail times against the probed duration, picks a command
 * template by precision, acceleration and crop, and fills in start, length and an output path that
 * cropTrimOutputPath keeps off the source. trimNeedsRetry tells the caller when an accelerated run
 * must be rebuilt. buildPicturePlan makes either one per-second run or one run per picture, and
 * preparePictureFolder must succeed before they write.
 */
#include "job_runner/trim_job.h"

#include "shared/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

const QString kCutting = QStringLiteral("裁剪中...");
const QString kCuttingPanel = QStringLiteral("状态：裁剪中...");
const QString kCutDone = QStringLiteral("裁剪Ok");
const QString kCutDonePanel = QStringLiteral("状态：裁剪Ok！");

// Trim commands: without crop, then with crop; unaccelerated, Intel, NVIDIA.
const QString kTrimCopy = QStringLiteral(R"(-ss {t0} -t {len} -i "{in}" -y -c copy  -q:v 0 -q:a 0 "{out}")");
// This is the copy form without "-c copy", so the tool re-encodes the streams; it is chosen for
// precise trims that have no acceleration and no crop.
const QString kTrimPrecise = QStringLiteral(R"(-ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0 "{out}")");
const QString kTrimIntel = QStringLiteral(
    R"(-c:v h264_qsv  -noautorotate  -ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0   -c:v h264_qsv  "{out}")");
const QString kTrimNvidia = QStringLiteral(
    R"( -c:v h264_cuvid   -noautorotate -ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0  -c:v h264_nvenc  "{out}")");
// The crop forms put the row's crop options before the output and copy the audio as it is.
const QString kTrimCrop = QStringLiteral(
    R"(-ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0 "{out}")");
const QString kTrimCropIntel = QStringLiteral(
    R"(-c:v h264_qsv  -noautorotate  -ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0    -c:v h264_qsv  "{out}")");
const QString kTrimCropNvidia = QStringLiteral(
    R"( -c:v h264_cuvid   -noautorotate -ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0  -c:v h264_nvenc  "{out}")");

// Pictures. The per-second pattern names the folder through "%%" so that a
// "%" of the folder stays literal; a single picture is written with
// "-update 1", which makes the tool take its name as it is.
const QString kPicturesPerSecond = QStringLiteral(R"(-i "{in}" -r {rate} -y -q:v 0 -f image2  "{pattern}")");
const QString kPictureAt = QStringLiteral(R"(-i "{in}" -ss {t} -vframes 1 -y -q:v 0 -f image2 -update 1  "{picture}")");

// Only one trailing slash is recognised: "out/" gives "out/a", but "out//" keeps both slashes.
QString joinPath(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// Canonical form of a path; for a file that does not exist yet, the
// canonical folder plus the name.
QString canonicalForm(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // The folder is resolved on its own, so an output that does not exist yet still compares equal
    // to another spelling of its path.
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((dir.isEmpty() ? info.absolutePath() : dir) + u'/' + info.fileName());
}

bool namesAny(const QString &path, const QStringList &others)
{
    const QString mine = canonicalForm(path);
    // Empty entries never match.
    return std::any_of(others.begin(), others.end(),
                       [&](const QString &o) { return !o.isEmpty() && canonicalForm(o) == mine; });
}

// Rounds to milliseconds: 10 s over 3 pictures gives 3.333.
double roundTo3(double value) { return std::round(value * 1000.0) / 1000.0; }

} // namespace

QString cropTrimOutputPath(const QString &outputDir, const QString &name, const QString &extension,
                           const QStringList &protectedPaths)
{
    const QString ext = QStringLiteral(".") + extension;
    QString path = joinPath(outputDir, name + ext);
    // Numbering starts only on a clash: if the source is "<outputDir>/clip.mp4", the output
    // becomes "clip_1.mp4", or "clip_2.mp4" if that is protected too.
    for (int n = 1; namesAny(path, protectedPaths); ++n)
        path = joinPath(outputDir, name + u'_' + QString::number(n) + ext);
    return path;
}

TrimPlan buildTrimPlan(const TrimOptions &o)
{
    TrimPlan plan;
    plan.start = o.trimHead ? o.headMs / 1000.0 : 0.0;
    // With a 60 s duration and both a 3000 ms head and a 2000 ms tail ticked: start is 3 and
    // length is 60 - 3 - 2 = 55.
    plan.length = o.duration - plan.start - (o.trimTail ? o.tailMs / 1000.0 : 0.0);
    // Duration is checked first; otherwise an unreadable duration would be reported as the trim
    // leaving nothing.
    if (o.duration <= 0) {
        plan.error = QStringLiteral("无法读取视频时长，不能裁剪！");
        return plan;
    }
    // This check is needed because a negative time would pass the length check: it makes length
    // longer than the duration.
    if ((o.trimHead && o.headMs < 0) || (o.trimTail && o.tailMs < 0)) {
        plan.error = QStringLiteral("裁剪的时间不能为负数！");
        return plan;
    }
    if (plan.length <= 0) {
        plan.error = QStringLiteral("裁剪掉的时长不短于视频时长，没有剩余的片段！");
        return plan;
    }

    const bool crop = !o.cropArgs.trimmed().isEmpty();
    // Acceleration applies only to precise trims, and once accelFailed is set, the rebuilt plan
    // falls back to the plain templates.
    plan.accelerated = o.precise && o.accelerate && !o.accelFailed;
    QString templ;
    // An accelerated trim picks Intel or NVIDIA, with or without crop. Otherwise any crop
    // re-encodes through kTrimCrop whatever precise says, and only an uncropped trim chooses
    // between re-encoding and stream copy.
    if (plan.accelerated)
        templ = crop ? (o.intelAccel ? kTrimCropIntel : kTrimCropNvidia) : (o.intelAccel ? kTrimIntel : kTrimNvidia);
    else if (crop)
        templ = kTrimCrop;
    else
        templ = o.precise ? kTrimPrecise : kTrimCopy;

    // Only the source is protected, so the output may replace an earlier file of the same name.
    const QString out = cropTrimOutputPath(o.outputDir, o.name, o.extension, {o.inputPath});
    ToolCommand cmd(templ);
    cmd.value(QStringLiteral("t0"), plan.start)
        .value(QStringLiteral("len"), plan.length)
        .input(QStringLiteral("in"), o.inputPath)
        .output(QStringLiteral("out"), out);
    if (crop)
        cmd.options(QStringLiteral("crop"), o.cropArgs);

    CropTrimStep &s = plan.step;
    s.toolName = o.precise ? kToolExe64 : kToolExe;
    s.command = cmd;
    s.stage = kCutting;
    s.panelStage = kCuttingPanel;
    s.doneText = kCutDone;
    s.panelDoneText = kCutDonePanel;
    s.outputPath = out;
    s.sizePaths = {out};
    return plan;
}

bool trimNeedsRetry(const TrimPlan &plan, double outputDuration)
{
    return plan.ok() && plan.accelerated && outputDuration <= 0;
}

PicturePlan buildPicturePlan(const PictureOptions &o)
{
    PicturePlan plan;
    plan.perSecond = o.perSecond;
    plan.folder = joinPath(o.outputDir, o.name);
    plan.framesText = QString::number(o.frames);

    if (o.perSecond) {
        // The rate is held between 1 and 30, so 45 becomes 30 and 0 becomes 1. A 12.5 s video at
        // 10 per second expects 125 pictures.
        plan.rate = std::clamp(o.frames, 1, 30);
        plan.expectedCount = std::max(0.0, o.duration) * plan.rate;
        // Only the folder is escaped; the "%06d" part stays a pattern, so the tool numbers the
        // pictures with six digits.
        const QString pattern = joinPath(escapeSequencePath(plan.folder), QStringLiteral("%06d.jpg"));
        CropTrimStep s;
        s.command = ToolCommand(kPicturesPerSecond);
        s.command.input(QStringLiteral("in"), o.inputPath)
            .value(QStringLiteral("rate"), QString::number(plan.rate))
            .output(QStringLiteral("pattern"), pattern);
        s.stage = QStringLiteral("截图中...");
        s.panelStage = QStringLiteral("状态：视频转图片中...");
        s.doneText = QStringLiteral("Ok！");
        s.panelDoneText = QStringLiteral("状态：视频转图片中...Ok");
        s.outputPath = plan.folder;
        plan.steps.append(s);
        return plan;
    }

    // Checked only per video, since per second the rate is clamped instead; it also keeps the
    // division below from using zero.
    if (o.frames < 1) {
        plan.error = QStringLiteral("每个视频转换的图片张数至少为1！");
        return plan;
    }
    plan.step = roundTo3(o.duration / o.frames);
    double t = 0;
    QString previous;
    // At least one picture is taken, at time 0. The loop stops after TFrames pictures or once the
    // next time reaches the duration. Duration 10 with frames 4 gives a step of 2.5 and pictures
    // at 0, 2.5, 5 and 7.5. Duration 0 gives one picture.
    for (int k = 1;; ++k) {
        // Padded to three digits (001.jpg); from 1000 on, the names just grow longer.
        const QString picture = joinPath(plan.folder, QStringLiteral("%1.jpg").arg(k, 3, 10, QLatin1Char('0')));
        CropTrimStep s;
        s.command = ToolCommand(kPictureAt);
        s.command.input(QStringLiteral("in"), o.inputPath)
            .value(QStringLiteral("t"), t)
            .output(QStringLiteral("picture"), picture);
        const QString progress = QString::number(k) + u'/' + plan.framesText;
        s.stage = QStringLiteral("转换中...") + progress;
        s.panelStage = QStringLiteral("状态：视频转图片中...") + progress;
        s.doneText = QStringLiteral("Ok！");
        s.panelDoneText = QStringLiteral("状态：视频转图片中...");
        s.outputPath = picture;
        s.sizePaths = {picture};
        plan.steps.append(s);
        plan.fillFrom.append(previous);
        previous = picture;
        t += plan.step;
        if (k + 1 > o.frames || !(t < o.duration))
            break;
    }
    return plan;
}

bool preparePictureFolder(const QString &folder, QString *error)
{
    const QFileInfo info(folder);
    // A file standing in the folder's place is reported on its own, before mkpath is tried.
    if (info.exists() && !info.isDir()) {
        if (error)
            *error = QStringLiteral("无法创建图片目录，已有同名文件：") + folder;
        return false;
    }
    if (!info.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建图片目录：") + folder;
        return false;
    }
    return true;
}

} // namespace vtr

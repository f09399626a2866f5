#include "job_runner/jobs/trim_job.h"

#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "job_runner/stream_copy_codecs.h"
#include "shared/file_names.h"
#include "shared/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// Trim commands: without crop, then with crop; {dec} and {enc} stand for the
// accelerator's option texts, {copy} for the codecs of the stream copy.
const QString kTrimCopy = QStringLiteral(R"(-ss {t0} -t {len} -i "{in}" -y {copy}  -q:v 0 -q:a 0 "{out}")");
const QString kTrimPrecise = QStringLiteral(R"(-ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0 "{out}")");
const QString kTrimAccel = QStringLiteral(R"({dec}-ss {t0} -t {len} -i "{in}" -y -q:v 0 -q:a 0 {enc} "{out}")");
const QString kTrimCrop = QStringLiteral(R"(-ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0 "{out}")");
const QString kTrimCropIntel =
    QStringLiteral(R"({dec}-ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0  {enc} "{out}")");
const QString kTrimCropNvidia =
    QStringLiteral(R"({dec}-ss {t0} -t {len} -i "{in}" {crop} -y -acodec copy -q:v 0 -q:a 0 {enc} "{out}")");

// Pictures. The per-second pattern names the folder through "%%" so that a
// "%" of the folder stays literal; a single picture is written with
// "-update 1", which makes the tool take its name as it is.
const QString kPicturesPerSecond = QStringLiteral(R"(-i "{in}" -r {rate} -y -q:v 0 -f image2  "{pattern}")");
const QString kPictureAt = QStringLiteral(R"(-i "{in}" -ss {t} -vframes 1 -y -q:v 0 -f image2 -update 1  "{picture}")");

QString withAccel(const QString &templ, Accelerator accelerator)
{
    const AccelOptions accel = accelOptions(accelerator);
    return QString(templ)
        .replace(QStringLiteral("{dec}"), accel.beforeInput)
        .replace(QStringLiteral("{enc}"), accel.beforeOutput);
}

double roundToMilliseconds(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

// The row's picture folder: its name, or the first of "<name>_1",
// "<name>_2", ... that no earlier row of the run has filled. The number is
// kept whole when the name is cut to the longest a file system takes.
QString pictureFolder(const PictureOptions &o, const MediaRow &row)
{
    const QString name = safeFileName(row.name);
    QString folder = pathInFolder(o.outputDir, name);
    for (int n = 1; o.filledFolders.contains(folder); ++n) {
        const QString suffix = u'_' + QString::number(n);
        folder = pathInFolder(o.outputDir, cutToUtf8Bytes(name, kMaxFileNameBytes - fileNameBytes(suffix)) + suffix);
    }
    return folder;
}

} // namespace

qsizetype pictureCount(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).size();
}

TrimPlan buildTrimPlan(const TrimOptions &o, const MediaRow &row)
{
    const QString inputPath = row.inputPath();
    TrimPlan plan;
    plan.start = o.trimHead ? o.headMs / 1000.0 : 0.0;
    plan.length = row.duration - plan.start - (o.trimTail ? o.tailMs / 1000.0 : 0.0);
    // An output folder that was never chosen is no folder (never the root).
    if (o.outputDir.trimmed().isEmpty()) {
        plan.error = outputFolderProblem(o.outputDir);
        return plan;
    }
    if (row.duration <= 0) {
        plan.error = QStringLiteral("无法读取视频时长，不能裁剪！");
        return plan;
    }
    if ((o.trimHead && o.headMs < 0) || (o.trimTail && o.tailMs < 0)) {
        plan.error = QStringLiteral("裁剪的时间不能为负数！");
        return plan;
    }
    if (plan.length <= 0) {
        plan.error = QStringLiteral("裁剪掉的时长不短于视频时长，没有剩余的片段！");
        return plan;
    }

    const bool crop = !o.cropArgs.trimmed().isEmpty();
    plan.accelerated = o.precise && o.accel.use;
    QString templ;
    if (plan.accelerated)
        templ = withAccel(!crop                                       ? kTrimAccel
                          : o.accel.accelerator == Accelerator::Intel ? kTrimCropIntel
                                                                      : kTrimCropNvidia,
                          o.accel.accelerator);
    else if (crop)
        templ = kTrimCrop;
    else
        templ = o.precise ? kTrimPrecise : kTrimCopy;

    FileSet sources = o.protectedPaths;
    sources.add(inputPath);
    const QString out = avoidProtectedPath(pathInFolder(o.outputDir, safeFileName(row.name, row.extension)), sources);
    const bool copy = templ == kTrimCopy;
    // The crop's own "-vf" chain ends with the H.264 picture filter; a copy's
    // codecs stand in the text, so that it is seen to copy the picture.
    if (crop)
        templ.replace(QStringLiteral("{crop}"), o.cropArgs);
    if (copy)
        templ.replace(QStringLiteral("{copy}"), streamCopyCodecs(out));
    if (encodesH264(templ, out))
        templ = withH264Picture(templ);
    ToolCommand cmd(templ);
    cmd.value(QStringLiteral("t0"), plan.start)
        .value(QStringLiteral("len"), plan.length)
        .input(QStringLiteral("in"), inputPath)
        .output(QStringLiteral("out"), out);

    JobStep &s = plan.step;
    s.toolName = o.precise ? kToolExe64 : kToolExe;
    s.commands = {cmd};
    s.stage = kCutStage;
    s.doneText = kCutDone;
    s.expect(out, ExpectedMedia::lasting(row.width > 0 && row.height > 0, false, plan.length)
                      .keepsPicture()
                      .keepsSound()
                      .cutByStreamCopy(copy, inputPath, plan.start));
    return plan;
}

PicturePlan buildPicturePlan(const PictureOptions &o, const MediaRow &row, const QString &writeFolder)
{
    const QString inputPath = row.inputPath();
    PicturePlan plan;
    plan.perSecond = o.perSecond;
    if (o.outputDir.trimmed().isEmpty()) {
        plan.error = outputFolderProblem(o.outputDir);
        return plan;
    }
    plan.folder = pictureFolder(o, row);
    plan.writeFolder = writeFolder.isEmpty() ? plan.folder : writeFolder;
    plan.framesText = QString::number(o.frames);

    if (o.perSecond) {
        plan.rate = std::clamp(o.frames, 1, 30);
        // A count of pictures is a whole number.
        plan.expectedCount = std::round(std::max(0.0, row.duration) * plan.rate);
        // The pattern is no file name, so it goes in as a value; the pictures
        // land in the picture folder that the job has made.
        const QString pattern = pathInFolder(escapeSequencePath(plan.writeFolder), QStringLiteral("%06d.jpg"));
        JobStep s;
        s.commands = {ToolCommand(kPicturesPerSecond)
                          .input(QStringLiteral("in"), inputPath)
                          .value(QStringLiteral("rate"), QString::number(plan.rate))
                          .value(QStringLiteral("pattern"), pattern)};
        s.stage = QStringLiteral("截图中...");
        s.doneText = QStringLiteral("Ok！");
        s.writesInto = plan.folder;
        s.progressOf = [folder = plan.writeFolder, expected = plan.expectedCount]() mutable {
            const double count = static_cast<double>(pictureCount(folder));
            expected = std::max(expected, count);
            return numberText(count) + u'/' + numberText(expected);
        };
        plan.steps.append(s);
        return plan;
    }

    if (o.frames < 1) {
        plan.error = QStringLiteral("每个视频转换的图片张数至少为1！");
        return plan;
    }
    plan.step = roundToMilliseconds(row.duration / o.frames);
    double t = 0;
    QString previous;
    for (int k = 1;; ++k) {
        const QString picture =
            pathInFolder(plan.writeFolder, QStringLiteral("%1.jpg").arg(k, 3, 10, QLatin1Char('0')));
        JobStep s;
        s.commands = {ToolCommand(kPictureAt)
                          .input(QStringLiteral("in"), inputPath)
                          .value(QStringLiteral("t"), t)
                          .output(QStringLiteral("picture"), picture)};
        s.stage = QStringLiteral("转换中...");
        s.doneText = QStringLiteral("Ok！");
        s.progressText = QString::number(k) + u'/' + plan.framesText;
        s.expectFile(picture);
        plan.steps.append(s);
        plan.fillFrom.append(previous);
        previous = picture;
        t += plan.step;
        if (k + 1 > o.frames || !(t < row.duration))
            break;
    }
    return plan;
}

bool preparePictureFolder(const QString &folder, QString *error)
{
    const QFileInfo info(folder);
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

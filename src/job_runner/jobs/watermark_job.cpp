/*
 * Builds and runs the watermark job's tool passes for one media row: a picture overlay, a
 * burned-in ASS text, or a delogo removal. Percent regions become pixel rectangles, the
 * work-folder pictures and subtitle file are made through the callbacks in WatermarkWork, and each
 * pass goes to JobRunner as a JobStep. The work folder's Png.png and ass.ass are shared by every
 * row and are deleted before each row makes them again. When both adding passes run, the picture
 * pass writes the output and the text pass reads it back.
 */
#include "job_runner/jobs/watermark_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "shared/file_names.h"
#include "shared/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// A non-finite value (NaN, infinity) counts as 0, and any other value is held within 0..100. For
// example, 130 gives 100 and -5 gives 0.
double percent(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 100.0);
}

// The picture is read by the picture-sequence reader, named outright, which
// takes "%%" of its (escaped) path as a literal "%": a work folder with "%d"
// in its name is no numbered sequence.
const QString kMovieOverlay =
    QStringLiteral(" -vf \"movie={png}:f=image2[watermark];[in][watermark] overlay={x}:{y}\" ");
const QString kAssText = QStringLiteral(" -vf \"ass={ass}\"  -sn   ");
// The x, y, w and h placeholders are filled from delogoRect, so the rectangle never touches the
// frame edge.
const QString kDelogo = QStringLiteral(" -vf delogo=x={x}:y={y}:w={w}:h={h} ");

// A file name in the output folder for the text pass's intermediate result
// that names nothing that exists (nor a source of the run).
QString freshIntermediate(const QString &folder, const QString &extension, const FileSet &protectedPaths)
{
    // With no extension the candidate is a bare "Tmp", with no trailing dot.
    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    // Tries Tmp, Tmp_1 … Tmp_999. A name is taken only if no file has it and avoidProtectedPath
    // leaves it unchanged, meaning it is not a protected source. After 1000 misses it returns
    // empty and the caller fails the row.
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? QStringLiteral("Tmp") : QStringLiteral("Tmp_%1").arg(n);
        const QString path = pathInFolder(folder, name + suffix);
        if (!QFileInfo::exists(path) && avoidProtectedPath(path, protectedPaths) == path)
            return path;
    }
    return {};
}

// Failure carries no progress, only the reason as detail. Unlike ended, it sets no panel text.
RowStatus watermarkFailed(JobRunner &runner, const QString &stage, const QString &why)
{
    return runner.rowStatus(RowState::Failed, stage, kWatermarkDone, {}, why);
}

// The row's end after its last pass: a finished row also says so in the panel.
RowStatus ended(JobRunner &runner, RowState state, const QString &stage, const QString &progress,
                const QString &detail = {})
{
    // Only ended sets panelDoneText. Every other return in this file leaves the panel without the
    // done text.
    RowStatus status = runner.rowStatus(state, stage, kWatermarkDone, progress, detail);
    status.panelDoneText = kWatermarkPanelDone;
    return status;
}

} // namespace

// Example for 1920×1080 with left 98.5, width 5: x = 1891.2, w = min(96, 28.8) = 28.8, X = 1891,
// pictureW = min(floor 28.8, 1920 − 1891) = 28. A frame side of zero or less gives an all-zero
// region, so hasPicture() is false.
PixelRegion watermarkPixels(const WatermarkRegion &region, int frameWidth, int frameHeight)
{
    PixelRegion p;
    if (frameWidth <= 0 || frameHeight <= 0)
        return p;
    const double W = frameWidth;
    const double H = frameHeight;
    p.x = W * percent(region.left) / 100.0;
    p.y = H * percent(region.top) / 100.0;
    p.w = std::min(std::trunc(W * percent(region.width) / 100.0), W - p.x);
    p.h = std::min(std::trunc(H * percent(region.height) / 100.0), H - p.y);
    p.X = static_cast<int>(std::max<qint64>(0, roundHalfEven(p.x)));
    p.Y = static_cast<int>(std::max<qint64>(0, roundHalfEven(p.y)));
    // The cap uses X, not x. If X rounded up past x, the whole pixels from X must still end inside
    // the frame.
    p.pictureW = std::max(0, std::min(static_cast<int>(std::floor(p.w)), frameWidth - p.X));
    p.pictureH = std::max(0, std::min(static_cast<int>(std::floor(p.h)), frameHeight - p.Y));
    return p;
}

// Example on 1920×1080 with x = 1891.2, w = 28.8: x becomes 1891 and w = min(28, 1920 − 1 − 1891)
// = 28, so the right edge is 1919. A region at x = 0 starts at 1 instead. When w or h is below 1
// the result is a zero-size QRect, which runWatermarkRow treats as empty and fails the row.
QRect delogoRect(const PixelRegion &region, int frameWidth, int frameHeight)
{
    const int x = std::max(1, static_cast<int>(std::floor(region.x)));
    const int y = std::max(1, static_cast<int>(std::floor(region.y)));
    const int w = std::min(static_cast<int>(std::floor(region.w)), frameWidth - 1 - x);
    const int h = std::min(static_cast<int>(std::floor(region.h)), frameHeight - 1 - y);
    if (w < 1 || h < 1)
        return QRect(x, y, 0, 0);
    return QRect(x, y, w, h);
}

// Any textFrom other than 1 or 2 (including negative values) gives the fixed text. An invalid date
// gives an empty string, and that string still goes to the ASS builder.
QString watermarkText(int textFrom, const QString &fixedText, const QString &fileName, const QDateTime &modified)
{
    switch (textFrom) {
    case 1:
        return fileName;
    case 2:
        if (!modified.isValid())
            return {};
        return QStringLiteral("%1-%2-%3")
            .arg(modified.date().year())
            .arg(modified.date().month())
            .arg(modified.date().day());
    default:
        return fixedText;
    }
}

// A blank, whitespace-only or relative output folder gives an empty path, which the caller reports
// as an invalid output folder.
QString watermarkOutputPath(const WatermarkOptions &options, const MediaRow &row, const FileSet &protectedPaths)
{
    if (options.outputFolder.trimmed().isEmpty() || !QDir::isAbsolutePath(options.outputFolder))
        return {};
    return avoidProtectedPath(pathInFolder(options.outputFolder, safeFileName(row.name, row.extension)),
                              protectedPaths);
}

// Three templates: no acceleration; Intel, which decodes and encodes with qsv; and any other
// accelerator, which decodes with cuvid and encodes with nvenc. When encodesH264 holds for the
// template and output, withH264Picture rewrites the template before the placeholders are bound.
ToolCommand pictureOverlayCommand(const WatermarkOptions &options, const QString &input, const QString &pngPath,
                                  QPoint at, const QString &output)
{
    QString templ;
    if (!options.accel.use)
        templ = QStringLiteral("-i \"{in}\" -y") + kMovieOverlay + QStringLiteral("-q:v 0 -q:a 0 \"{out}\"");
    else if (options.accel.accelerator == Accelerator::Intel)
        templ = QStringLiteral("-c:v h264_qsv  -noautorotate  -i \"{in}\" -y") + kMovieOverlay
                + QStringLiteral("-q:v 0 -q:a 0   -c:v h264_qsv  \"{out}\"");
    else
        templ = QStringLiteral(" -c:v h264_cuvid   -noautorotate -i \"{in}\" -y") + kMovieOverlay
                + QStringLiteral("-q:v 0 -q:a 0   -c:v h264_nvenc  \"{out}\"");
    if (encodesH264(templ, output))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    command.input(QStringLiteral("in"), input)
        .pictureFilterPath(QStringLiteral("png"), pngPath)
        .value(QStringLiteral("x"), QString::number(at.x()))
        .value(QStringLiteral("y"), QString::number(at.y()))
        .output(QStringLiteral("out"), output);
    return command;
}

ToolCommand textOverlayCommand(const WatermarkOptions &options, const QString &input, const QString &assPath,
                               const QString &output)
{
    // The afterPictures branches differ only in spacing inside the accelerated templates. The
    // options passed to the tool are the same either way.
    const bool afterPictures = options.addPicture;
    QString templ;
    if (!options.accel.use)
        templ = QStringLiteral("-i \"{in}\" -y") + kAssText + QStringLiteral("-q:v 0 -q:a 0 \"{out}\"");
    else if (options.accel.accelerator == Accelerator::Intel)
        templ = (afterPictures ? QStringLiteral("-c:v h264_qsv  -noautorotate   -i \"{in}\" -y")
                               : QStringLiteral("-c:v h264_qsv  -noautorotate  -i \"{in}\" -y"))
                + kAssText
                + (afterPictures ? QStringLiteral("-q:v 0 -q:a 0   -c:v h264_qsv  \"{out}\"")
                                 : QStringLiteral("-q:v 0 -q:a 0    -c:v h264_qsv  \"{out}\""));
    else
        templ = (afterPictures ? QStringLiteral(" -c:v h264_cuvid   -noautorotate  -i \"{in}\" -y")
                               : QStringLiteral(" -c:v h264_cuvid   -noautorotate -i \"{in}\" -y"))
                + kAssText
                + (afterPictures ? QStringLiteral("-q:v 0 -q:a 0   -c:v h264_nvenc  \"{out}\"")
                                 : QStringLiteral("-q:v 0 -q:a 0  -c:v h264_nvenc  \"{out}\""));
    if (encodesH264(templ, output))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    command.input(QStringLiteral("in"), input)
        .filterPath(QStringLiteral("ass"), assPath)
        .output(QStringLiteral("out"), output);
    return command;
}

ToolCommand delogoCommand(const WatermarkOptions &options, const QString &input, const QRect &logo,
                          const QString &output)
{
    QString templ;
    // All three removal templates keep the same -threads 2 -preset slow -crf 32 settings.
    if (!options.accel.use)
        templ = QStringLiteral("-i \"{in}\"") + kDelogo
                + QStringLiteral("-y -q:v 0 -q:a 0  -threads 2 -preset slow -crf 32   \"{out}\"");
    else if (options.accel.accelerator == Accelerator::Intel)
        templ = QStringLiteral("-c:v h264_qsv  -noautorotate  -i \"{in}\"") + kDelogo
                + QStringLiteral("-y -q:v 0 -q:a 0   -c:v h264_qsv  -threads 2 -preset slow -crf 32  \"{out}\"");
    else
        templ = QStringLiteral(" -c:v h264_cuvid   -noautorotate -i \"{in}\"") + kDelogo
                + QStringLiteral("-y -q:v 0 -q:a 0  -c:v h264_nvenc   -threads 2 -preset slow -crf 32  \"{out}\"");
    if (encodesH264(templ, output))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    command.input(QStringLiteral("in"), input)
        .value(QStringLiteral("x"), QString::number(logo.x()))
        .value(QStringLiteral("y"), QString::number(logo.y()))
        .value(QStringLiteral("w"), QString::number(logo.width()))
        .value(QStringLiteral("h"), QString::number(logo.height()))
        .output(QStringLiteral("out"), output);
    return command;
}

namespace {

// Makes the work folder's Png.png for the row; empty when it was made, else why not.
QString makePictures(const WatermarkOptions &options, const MediaRow &row, const WatermarkWork &work,
                     const QString &picture1, QPoint *overlayAt)
{
    // Png.png, Png1.png and Png2.png are deleted first. Otherwise a failed scale could leave an
    // earlier row's picture to be overlaid on this row.
    const QDir dir(options.workDir);
    const QString png = dir.filePath(kWatermarkPng);
    // Nothing of an earlier row or job may be laid over this one.
    for (const QString &name : {kWatermarkPng, kWatermarkPng1, kWatermarkPng2})
        QFile::remove(dir.filePath(name));

    const PixelRegion r1 = watermarkPixels(options.region1, row.width, row.height);
    if (!r1.hasPicture())
        return QStringLiteral("水印区域在画面之外或为空");
    // Two pictures need both secondPicture and addPicture. The colour-block path, where addPicture
    // is off, always uses one picture.
    const bool two = options.secondPicture && options.addPicture;
    if (!two) {
        // A missing scalePicture callback fails the row the same way an unreadable picture does.
        // On success the single picture is scaled to the region's whole pixels and placed at X, Y.
        if (!work.scalePicture || !work.scalePicture(png, picture1, QSize(r1.pictureW, r1.pictureH)))
            return QStringLiteral("水印图片无法读取：") + picture1;
        *overlayAt = QPoint(r1.X, r1.Y);
        return {};
    }
    // With two pictures, each is scaled to its own region and both are composed onto a canvas the
    // size of the frame. A single overlay at 0,0 then lays both at once.
    const PixelRegion r2 = watermarkPixels(options.region2, row.width, row.height);
    if (!r2.hasPicture())
        return QStringLiteral("第二水印区域在画面之外或为空");
    const QString png1 = dir.filePath(kWatermarkPng1);
    const QString png2 = dir.filePath(kWatermarkPng2);
    if (!work.scalePicture || !work.scalePicture(png1, picture1, QSize(r1.pictureW, r1.pictureH)))
        return QStringLiteral("水印图片无法读取：") + picture1;
    if (!work.scalePicture(png2, options.picture2, QSize(r2.pictureW, r2.pictureH)))
        return QStringLiteral("第二水印图片无法读取：") + options.picture2;
    const QList<QPair<QString, QRect>> placed = {
        {png1, QRect(r1.X, r1.Y, r1.pictureW, r1.pictureH)},
        {png2, QRect(r2.X, r2.Y, r2.pictureW, r2.pictureH)},
    };
    if (!work.composePictures || !work.composePictures(png, QSize(row.width, row.height), placed))
        return QStringLiteral("水印图片合成失败");
    *overlayAt = QPoint(0, 0);
    return {};
}

// Every pass gives the row's video at its full length, with the sound of
// its input.
JobStep watermarkStep(const QString &stage, const ToolCommand &command, const MediaRow &row)
{
    // Each output the command names gets the same expectation, built from row.duration and marked
    // to keep sound.
    JobStep step;
    step.stage = stage;
    step.doneText = kWatermarkDone;
    step.commands = {command};
    for (const QString &out : command.outputs())
        step.expect(out, ExpectedMedia::lasting(true, false, row.duration).keepsSound());
    return step;
}

} // namespace

RowStatus runWatermarkRow(JobRunner &runner, const MediaRow &row, const WatermarkOptions &options,
                          const WatermarkWork &work)
{
    // Example: addText and colorBlock on, addPicture off. pictures is false, so only the text pass
    // runs and no block is laid. With all three off, the row does logo removal.
    const bool pictures = options.addPicture || (!options.addText && options.colorBlock);
    const bool text = options.addText;
    // firstStage is the stage shown when the row fails before any tool run.
    const QString firstStage = pictures ? kWatermarkPictureStage : text ? kWatermarkTextStage : kWatermarkRemoveStage;
    const QString input = row.inputPath();
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return watermarkFailed(runner, firstStage, problem);
    if (row.width <= 0 || row.height <= 0)
        return watermarkFailed(runner, firstStage, QStringLiteral("没有画面尺寸（不是视频？）"));
    const QString output = watermarkOutputPath(options, row, runner.protectedInputs());
    if (output.isEmpty())
        return watermarkFailed(runner, firstStage, QStringLiteral("输出目录无效"));

    // Removal is one delogo pass and ends the row directly.
    if (!pictures && !text) {
        const QRect logo = delogoRect(watermarkPixels(options.region1, row.width, row.height), row.width, row.height);
        if (logo.isEmpty())
            return watermarkFailed(runner, kWatermarkRemoveStage, QStringLiteral("去水印区域在画面之外或为空"));
        const JobStep step = watermarkStep(kWatermarkRemoveStage, delogoCommand(options, input, logo, output), row);
        const StepOutcome outcome = runner.runStep(step);
        return ended(runner, rowStateFrom(outcome), step.stage, outcome.progress, outcome.detail);
    }

    StepOutcome last;
    if (pictures) {
        QString picture1 = options.picture1;
        if (!options.addPicture) {
            // The colour block is written as a 64×64 SY.bmp. makePictures then scales it to the
            // region like any picture.
            picture1 = QDir(options.workDir).filePath(kColourBlockFile);
            if (!work.colourBlock || !work.colourBlock(picture1, options.blockRgb, QSize(64, 64)))
                return watermarkFailed(runner, kWatermarkPictureStage, QStringLiteral("色块图片无法写入：") + picture1);
        }
        QPoint at;
        if (const QString why = makePictures(options, row, work, picture1, &at); !why.isEmpty())
            return watermarkFailed(runner, kWatermarkPictureStage, why);
        const QString png = QDir(options.workDir).filePath(kWatermarkPng);
        const JobStep step =
            watermarkStep(kWatermarkPictureStage, pictureOverlayCommand(options, input, png, at, output), row);
        last = runner.runStep(step);
        // A failed picture pass ends the row here, so the text pass never runs and no panel text
        // is set.
        if (const RowState state = rowStateFrom(last); state != RowState::Ok)
            return runner.rowStatus(state, step.stage, kWatermarkDone, last.progress, last.detail);
    }

    if (text) {
        const QString assPath = QDir(options.workDir).filePath(kWatermarkAss);
        // The old ass.ass is deleted first, so the existence check below only sees this row's
        // file.
        QFile::remove(assPath);
        // The date option uses the input file's modification time.
        const QString words = watermarkText(options.textFrom, options.text, row.name, QFileInfo(input).lastModified());
        const QString why = work.buildAss ? work.buildAss(assPath, words, row) : QStringLiteral("没有字幕生成器");
        if (!why.isEmpty() || !QFileInfo::exists(assPath))
            return watermarkFailed(runner, kWatermarkTextStage,
                                   QStringLiteral("文字水印字幕无法生成") + (why.isEmpty() ? QString() : u'：' + why));
        // On the picture pass's output the text goes through an intermediate
        // file, which replaces that output only after a good run.
        const QString textOut =
            pictures ? freshIntermediate(options.outputFolder, row.extension, runner.protectedInputs()) : output;
        if (textOut.isEmpty())
            return watermarkFailed(runner, kWatermarkTextStage, QStringLiteral("无法为中间文件命名"));
        const JobStep step = watermarkStep(
            kWatermarkTextStage, textOverlayCommand(options, pictures ? output : input, assPath, textOut), row);
        last = runner.runStep(step);
        const RowState state = rowStateFrom(last);
        if (state != RowState::Ok)
            return runner.rowStatus(state, step.stage, kWatermarkDone, last.progress, last.detail);
        if (pictures) {
            // The intermediate replaces the picture pass's output only after the text pass
            // succeeded.
            QFile::remove(output);
            if (!QFile::rename(textOut, output))
                return watermarkFailed(runner, kWatermarkTextStage, QStringLiteral("无法改名：") + textOut);
        }
    }
    // The final status carries the last pass's progress, which is the text pass when it ran, else
    // the picture pass.
    return ended(runner, RowState::Ok, kWatermarkPictureStage, last.progress);
}

} // namespace vtr

#include "job_runner/jobs/convert_job.h"
#include "job_runner/jobs/output_types.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "shared/file_names.h"
#include "shared/media_probe.h"
#include "shared/numbers.h"

#include <QFileInfo>

#include <cmath>

namespace vtr {

namespace {

// Argument lines of the conversion. The blanks are part of each line.
const QString kAudioTemplate = QStringLiteral(R"(-i "{in}" -y -q:a 0 {format} -vn -sn "{out}")");
const QString kSubtitleTextTemplate =
    QStringLiteral(R"(-i "{in}" -an -vn -bsf:s mov2textsub  -scodec copy -f rawvideo -y "{out}")");
// The subtitle is encoded in the chosen format rather than copied: the srt and
// ass writers take no stream copy of an MP4 (mov_text) subtitle.
const QString kSubtitleTemplate = QStringLiteral(R"(-i "{in}" -an -vn -scodec {scodec} -y "{out}")");
// The picture, sound and container options come from the output type's
// row (output_types.h).
const QString kPitchTemplate =
    QStringLiteral(R"(-i "{in}" -y -q:v {q} -q:a 0 {pitch} {picture} {sound} {compress} {format} "{out}")");
const QString kConvertTemplate =
    QStringLiteral(R"(-i "{in}" -y -q:v {q} -q:a 0 {picture} {sound} {compress} {format} "{out}")");
const QString kPortrait720Template = QStringLiteral(
    R"(-i "{in}" -vf pad={W}:{P}:0:{Y}:{colour} -s 720:960 -y -q:v 0 -q:a 0 {sound} -b:v {K}k {format} "{out}")");
const QString kPortraitTemplate =
    QStringLiteral(R"(-i "{in}" -vf pad={W}:{P}:0:{Y}:{colour} -y -q:v 0 -q:a 0 {sound} -b:v {K}k {format} "{out}")");

struct PortraitGeometry {
    qint64 paddedHeight = 0;
    qint64 offsetY = 0;
};

bool isLandscape(const MediaRow &row)
{
    return row.height < row.width;
}

OutputType outputTypeOf(const ConvertOptions &options, const MediaRow &row)
{
    return outputTypeFor(QFileInfo(convertOutputName(options, row)).suffix());
}

PortraitGeometry portraitGeometry(const MediaRow &row)
{
    const double width = row.width;
    const double height = row.height;
    PortraitGeometry g;
    g.paddedHeight = static_cast<qint64>(std::floor(width * 960.0 / 720.0));
    if (g.paddedHeight % 2 != 0)
        ++g.paddedHeight;
    g.offsetY = static_cast<qint64>(std::trunc((static_cast<double>(g.paddedHeight) - height) / 2.0));
    return g;
}

ToolCommand modeCommand(const ConvertOptions &o, const MediaRow &row, const ConvertFacts &facts, const QString &out)
{
    const QString inputPath = row.inputPath();
    if (o.extractAudio)
        return ToolCommand(kAudioTemplate)
            .input(QStringLiteral("in"), inputPath)
            .options(QStringLiteral("format"), outputFormatArgs(outputTypeFor(QStringLiteral("mp3"))))
            .output(QStringLiteral("out"), out);
    if (o.extractSubtitle) {
        const QString type = o.subtitleType.trimmed().toLower();
        if (type == u"txt")
            return ToolCommand(kSubtitleTextTemplate)
                .input(QStringLiteral("in"), inputPath)
                .output(QStringLiteral("out"), out);
        const QString codec = (type == u"srt" || type == u"ass") ? type : QStringLiteral("copy");
        return ToolCommand(kSubtitleTemplate)
            .input(QStringLiteral("in"), inputPath)
            .value(QStringLiteral("scodec"), codec)
            .output(QStringLiteral("out"), out);
    }
    const QString quality = isWholeNumberText(o.quality.trimmed()) ? o.quality.trimmed() : QStringLiteral("0");
    const OutputType type = outputTypeOf(o, row);
    // A type without sound takes no sound filter; one that cannot hold H.264
    // pictures is compressed by its own encoder's quality.
    const QString pitch =
        type.holds == OutputHolds::Picture ? QString() : pitchFilterArg(o.pitchLevel, facts.audioSampleRate);
    const bool pitched = !pitch.trimmed().isEmpty();
    const bool compress = !o.compressArgs.trimmed().isEmpty() && type.takesH264;
    const QString pictureArgs = outputPictureArgs(type, compress);
    QString templ = pitched ? kPitchTemplate : kConvertTemplate;
    if (encodesH264(templ + u' ' + pictureArgs + u' ' + (compress ? o.compressArgs : QString()), out))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    command.input(QStringLiteral("in"), inputPath)
        .value(QStringLiteral("q"), quality)
        .options(QStringLiteral("picture"), pictureArgs)
        .options(QStringLiteral("sound"), outputSoundArgs(type, facts.audioFormat, pitched))
        .options(QStringLiteral("compress"), compress ? o.compressArgs : QString())
        .options(QStringLiteral("format"), outputFormatArgs(type))
        .output(QStringLiteral("out"), out);
    if (pitched)
        command.options(QStringLiteral("pitch"), pitch);
    return command;
}

ToolCommand portraitCommand(const ConvertOptions &o, const MediaRow &row, const ConvertFacts &facts, const QString &out)
{
    QString templ = o.portrait720x960 ? kPortrait720Template : kPortraitTemplate;
    MediaRow sized = row;
    // The type's own picture encoder tells where the name alone does not
    // (*.qt is QuickTime, whose encoder is H.264).
    if (encodesH264(templ + u' ' + outputPictureArgs(outputTypeOf(o, row), false), out)) {
        // The pad keeps its sides even, so an odd picture would not fit in
        // it: the picture is made even (and 8-bit 4:2:0) before the pad.
        sized.width -= sized.width % 2;
        sized.height -= sized.height % 2;
        templ.replace(QStringLiteral("-vf pad="),
                      QStringLiteral("-vf ") + h264PictureFilter() + QStringLiteral(",pad="));
    }
    const PortraitGeometry g = portraitGeometry(sized);
    return ToolCommand(templ)
        .input(QStringLiteral("in"), row.inputPath())
        .value(QStringLiteral("W"), QString::number(sized.width))
        .value(QStringLiteral("P"), QString::number(g.paddedHeight))
        .value(QStringLiteral("Y"), QString::number(g.offsetY))
        .value(QStringLiteral("colour"), o.padColor)
        .value(QStringLiteral("K"), QString::number(facts.videoBitrate))
        .options(QStringLiteral("sound"), outputSoundArgs(outputTypeOf(o, row), facts.audioFormat))
        .options(QStringLiteral("format"), outputFormatArgs(outputTypeOf(o, row)))
        .output(QStringLiteral("out"), out);
}

} // namespace

bool convertNeedsBitrate(const ConvertOptions &options, const MediaRow &row)
{
    // The pad is for a picture: extracted sound or subtitles have none, nor
    // has a sound type.
    return options.landscapeToPortrait && isLandscape(row) && !options.extractAudio && !options.extractSubtitle
           && outputTypeOf(options, row).holds != OutputHolds::Sound;
}

ExpectedMedia convertExpectedMedia(const ConvertOptions &options, const MediaRow &row)
{
    // No option of the conversion changes the speed: the pitch filter keeps
    // the sound's length.
    const ExpectedMedia made =
        ExpectedMedia::lasting(convertNeedsBitrate(options, row), options.extractAudio, row.duration);
    if (options.extractAudio || options.extractSubtitle)
        return made;
    // The output keeps the source's picture and sound where its type holds
    // them: a sound type drops the picture, a raw video type the sound. A
    // type the table does not know is asked for its length alone.
    const OutputType type = outputTypeOf(options, row);
    const bool known = !type.muxer.isEmpty();
    return ExpectedMedia(made)
        .keepsPicture(known && type.holds != OutputHolds::Sound)
        .keepsSound(known && type.holds != OutputHolds::Picture);
}

bool convertCopiesSound(const ConvertOptions &options, const MediaRow &row)
{
    // The pitch filter makes the sound anew, in the container's own codec;
    // the portrait command has none.
    return convertNeedsBitrate(options, row)
           || (!options.extractAudio && !options.extractSubtitle
               && pitchFilterArg(options.pitchLevel, 0).trimmed().isEmpty());
}

bool convertNeedsSampleRate(const ConvertOptions &options)
{
    return !options.extractAudio && !options.extractSubtitle
           && !pitchFilterArg(options.pitchLevel, 0).trimmed().isEmpty();
}

QString convertOutputName(const ConvertOptions &options, const MediaRow &row)
{
    if (options.extractAudio)
        return safeFileName(row.name, QStringLiteral("mp3"));
    if (options.extractSubtitle)
        return safeFileName(row.name, options.subtitleType);
    if (options.compressOnly)
        return safeFileName(row.name, row.extension);
    return safeFileName(row.name, options.outType.mid(2));
}

QString dateOutputName(const QString &outputName, const QDateTime &sourceModified)
{
    if (!sourceModified.isValid())
        return outputName;
    const int dot = outputName.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? outputName.mid(dot) : QString();
    return sourceModified.toString(QStringLiteral("yyyyMMddHHmmss")) + extension;
}

QString convertOutputPath(const ConvertOptions &options, const MediaRow &row, const ConvertFacts &facts)
{
    QString name = convertOutputName(options, row);
    if (options.nameAfterSourceDate)
        name = dateOutputName(name, facts.sourceModified);
    FileSet protectedPaths = options.protectedPaths;
    protectedPaths.add(row.inputPath());
    return avoidProtectedPath(pathInFolder(options.outputFolder, name), protectedPaths);
}

StepPlan convertSteps(const ConvertOptions &options, const MediaRow &row, const ConvertFacts &facts)
{
    const QString inputPath = row.inputPath();
    StepPlan plan;
    if (options.outputFolder.trimmed().isEmpty()) {
        plan.error = QStringLiteral("输出目录未指定！");
        return plan;
    }
    if (inputPath.isEmpty()) {
        plan.error = QStringLiteral("输入文件未指定！");
        return plan;
    }
    const bool ownExtension = options.extractAudio || options.extractSubtitle || options.compressOnly;
    const auto unusable = [](const QString &extension) {
        return extension.isEmpty() || extension.contains(u'/') || extension.contains(u'.');
    };
    if (!ownExtension && (!options.outType.startsWith(QStringLiteral("*.")) || unusable(options.outType.mid(2)))) {
        plan.error = QStringLiteral("输出类型未选择！");
        return plan;
    }
    if (options.extractSubtitle && !options.extractAudio && unusable(options.subtitleType)) {
        plan.error = QStringLiteral("字幕类型未选择！");
        return plan;
    }

    JobStep step;
    const QString out = convertOutputPath(options, row, facts);
    // A portrait or square row keeps the command of its mode; only a
    // landscape row is padded into the portrait frame.
    step.commands = {convertNeedsBitrate(options, row) ? portraitCommand(options, row, facts, out)
                                                       : modeCommand(options, row, facts, out)};
    step.stage = kConvertStage;
    step.doneText = kConvertDone;
    if (options.extractSubtitle) {
        step.sizeUnit = SizeUnit::Kb;
        step.expectFile(out);
    } else {
        step.expect(out, convertExpectedMedia(options, row));
    }
    if (options.keepSourceDate)
        step.postActions.append({PostAction::Kind::CopyFileDate, inputPath, out});
    plan.steps.append(step);
    return plan;
}

RowStatus runConvertRow(JobRunner &runner, const MediaRow &row, const ConvertOptions &options)
{
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return runner.rowStatus(RowState::Failed, kConvertStage, kConvertDone, {}, problem);
    ConvertOptions o = options;
    o.protectedPaths.add(runner.protectedInputs().paths());
    const QString inputPath = row.inputPath();
    ConvertFacts facts;
    if (o.nameAfterSourceDate)
        facts.sourceModified = QFileInfo(inputPath).lastModified();
    if (convertNeedsBitrate(o, row))
        facts.videoBitrate = GetVideoBitrate(inputPath).value_or(0);
    if (convertNeedsSampleRate(o))
        facts.audioSampleRate = GetAudioSampleRate(inputPath);
    if (convertCopiesSound(o, row))
        facts.audioFormat = GetStreamParameters(inputPath).audioFormat;

    const StepPlan plan = convertSteps(o, row, facts);
    if (!plan.ok())
        return runner.rowStatus(RowState::Failed, kConvertStage, kConvertDone, {}, plan.error);
    const JobStep &step = plan.steps.first();
    const StepOutcome outcome = runner.runStep(step);
    const RowState state = rowStateFrom(outcome);
    // The tool refuses to extract from a source without subtitles; that row
    // is done, it just has nothing to give.
    if (state == RowState::Failed && o.extractSubtitle && outcome.started && !convertNeedsBitrate(o, row)
        && GetSubtitleStreamCount(inputPath) == 0)
        return runner.rowStatus(RowState::Ok, kConvertStage, kConvertNoSubtitle, {});
    // Sound cannot be taken from a source without sound: the row says so
    // rather than the tool's words about an output without streams. A file
    // the probe cannot read at all keeps the tool's own reason.
    const auto hasPictureOnly = [&inputPath] {
        const std::optional<MediaShape> shape = GetMediaShape(inputPath);
        return shape && shape->videoStreams > 0 && shape->audioStreams == 0;
    };
    if (state == RowState::Failed && o.extractAudio && outcome.started && !convertNeedsBitrate(o, row)
        && hasPictureOnly())
        return runner.rowStatus(RowState::Failed, step.stage, step.doneText, {},
                                outcome.detail + u'\n' + kConvertNoSound);
    return runner.rowStatus(state, step.stage, step.doneText, outcome.progress, outcome.detail);
}

} // namespace vtr

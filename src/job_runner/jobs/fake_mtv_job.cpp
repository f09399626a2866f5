#include "job_runner/jobs/fake_mtv_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/jobs/subtitle_burn_job.h"
#include "job_runner/jobs/work_files.h"
#include "job_runner/output_guard.h"
#include "shared/file_names.h"
#include "shared/media_probe.h"
#include "shared/numbers.h"
#include "shared/text_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

constexpr int kFewKeywords = 11;

// The tool repeats the audio from its own frames' times and stops at the
// video's length. (Copies of the file joined by a concat list would each be
// placed by the tool's estimate of the file's length, which for a raw AAC
// stream is its size over the first frames' bit rate: gaps or overlaps.)
const QString kLoop = QStringLiteral(R"(-stream_loop -1 -i "{audio}" -t {seconds} -vn -y -q:a 0 -acodec copy "{out}")");
// Only the sound is copied: a cover picture of the audio file stays behind.
const QString kCut = QStringLiteral(R"(-ss 0 -t {seconds} -i "{audio}" -y -q:a 0 -acodec copy "{out}")");

QString firstCharacters(const QString &text, int count)
{
    if (count <= 0)
        return {};
    QString out;
    int taken = 0;
    for (int i = 0; i < text.size() && taken < count; ++i) {
        out += text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            out += text.at(++i);
        ++taken;
    }
    return out;
}

// The cut and the loop differ only in their template and what they read.
ToolCommand audioFitCommand(const QString &templateText, const QString &inputName, const QString &input,
                            double videoSeconds, const QString &out)
{
    ToolCommand command(templateText);
    command.input(inputName, input).value(QStringLiteral("seconds"), videoSeconds).output(QStringLiteral("out"), out);
    return command;
}

// The audio's length as the file details show it; a file whose headers
// state none (a raw AAC stream) is read to its end, as an output is, so that
// it is still looped or cut to the video.
double sideInputSeconds(const QString &audio)
{
    const double seconds = GetMediaDuration(audio);
    if (seconds > 0)
        return seconds;
    return GetMediaShapeReadingItAll(audio).value_or(MediaShape{}).seconds;
}

RowStatus mtvFailed(JobRunner &runner, const QString &stage, const QString &why)
{
    return runner.rowStatus(RowState::Failed, stage, kFakeMtvDone, {}, why);
}

} // namespace

QStringList keywordEntries(const QString &text)
{
    QStringList entries = splitAtLineEnds(text);
    if (entries.size() < kFewKeywords)
        entries = splitAtLineEnds(QStringList{text, text, text, text}.join(QStringLiteral("\r\n")));
    return entries;
}

int drawIndex(double r, int lastIndex)
{
    if (lastIndex <= 0)
        return 0;
    return static_cast<int>(std::clamp<qint64>(roundHalfEven(r * lastIndex), 0, lastIndex));
}

int drawEntry(double r, int count)
{
    if (count <= 0)
        return -1;
    return static_cast<int>(std::clamp<qint64>(roundHalfEven(r * count), 0, count - 1));
}

QString fileNamePart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'/' || c.category() == QChar::Other_Control || c == QChar(0))
            continue;
        out += c;
    }
    return out;
}

QString fakeMtvOutputPath(const FakeMtvOptions &options, const MediaRow &row, const QString &prefixWord,
                          const QString &suffixWord)
{
    const QString sep = fileNamePart(firstCharacters(options.separator, 3));
    const QString prefix = fileNamePart(firstCharacters(prefixWord, options.maxPrefix));
    const QString suffix = fileNamePart(suffixWord);
    QString base = prefix + sep + fileNamePart(row.name) + sep + suffix;
    // A leading "-" or "." would make an option-like or hidden name.
    while (!base.isEmpty() && (base.front() == u'-' || base.front() == u'.' || base.front().isSpace()))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("MTV");
    return pathInFolder(options.outputFolder, safeFileName(base, fileNamePart(row.extension)));
}

AudioFit audioFitFor(double audioSeconds, double videoSeconds)
{
    if (!(audioSeconds > 0) || !(videoSeconds > 0) || !std::isfinite(audioSeconds) || !std::isfinite(videoSeconds))
        return {};
    return {audioSeconds > videoSeconds ? AudioFit::Kind::Cut : AudioFit::Kind::Loop};
}

ToolCommand audioCutToVideoCommand(const QString &audio, double videoSeconds, const QString &out)
{
    return audioFitCommand(kCut, QStringLiteral("audio"), audio, videoSeconds, out);
}

ToolCommand audioLoopCommand(const QString &audio, double videoSeconds, const QString &out)
{
    return audioFitCommand(kLoop, QStringLiteral("audio"), audio, videoSeconds, out);
}

QString matchingLyrics(const QString &lyricsFolder, const QString &audio)
{
    const QFileInfo info(audio);
    const QString name = info.completeBaseName() + QStringLiteral(".lrc");
    if (!lyricsFolder.isEmpty()) {
        const QString inFolder = pathInFolder(lyricsFolder, name);
        if (QFileInfo(inFolder).isFile())
            return inFolder;
    }
    const QString beside = pathInFolder(info.absolutePath(), name);
    return QFileInfo(beside).isFile() ? beside : QString();
}

RowStatus runFakeMtvRow(JobRunner &runner, const MediaRow &row, const FakeMtvOptions &options,
                        const std::function<double()> &random, FakeMtvDraw *drawn)
{
    QString error;
    if (!clearWorkFiles(options.workDir, runner.protectedInputs(), &error))
        return mtvFailed(runner, kFakeMtvStage, error);
    const QString input = row.inputPath();
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return mtvFailed(runner, kFakeMtvStage, problem);
    if (options.audios.isEmpty())
        return mtvFailed(runner, kFakeMtvStage, QStringLiteral("音频文件列表未添加！"));

    const QString prefix =
        options.prefixWords.value(drawIndex(random(), static_cast<int>(options.prefixWords.size()) - 1));
    const QString suffix =
        options.suffixWords.value(drawIndex(random(), static_cast<int>(options.suffixWords.size()) - 1));
    const QString out = avoidProtectedPath(fakeMtvOutputPath(options, row, prefix, suffix), runner.protectedInputs());

    const int audioIndex = drawEntry(random(), static_cast<int>(options.audios.size()));
    if (drawn)
        drawn->audio = audioIndex;
    const QString chosenAudio = options.audios.at(audioIndex);
    if (!QFileInfo(chosenAudio).isFile())
        return mtvFailed(runner, kAudioFitStage, QStringLiteral("音频文件不存在：") + chosenAudio);

    // The video's length: the row's, or probed again when the row has none.
    double videoSeconds = row.duration;
    if (!(videoSeconds > 0))
        videoSeconds = GetMediaDuration(input);

    QString audio = chosenAudio;
    if (options.matchAudio) {
        const AudioFit fit = audioFitFor(sideInputSeconds(chosenAudio), videoSeconds);
        if (fit.kind != AudioFit::Kind::Unchanged) {
            const QString tmp =
                pathInFolder(options.workDir,
                             QStringLiteral("Tmp.") + safeExtension(extensionOf(chosenAudio), QStringLiteral("mka")));
            JobStep step;
            step.stage = kAudioFitStage;
            step.doneText = kFakeMtvDone;
            step.tempFiles = {tmp};
            // Cut or looped, the sound ends with the video.
            step.expect(tmp, ExpectedMedia::lasting(false, true, videoSeconds));
            step.commands = {fit.kind == AudioFit::Kind::Cut ? audioCutToVideoCommand(chosenAudio, videoSeconds, tmp)
                                                             : audioLoopCommand(chosenAudio, videoSeconds, tmp)};
            const StepOutcome outcome = runner.runStep(step);
            // The work file is the program's own: the row names the user's audio file.
            if (const RowState state = rowStateFrom(outcome); state != RowState::Ok)
                return runner.rowStatus(state, kAudioFitStage, kFakeMtvDone, outcome.progress,
                                        QString(outcome.detail).replace(tmp, chosenAudio));
            audio = tmp;
        }
    }

    QString lyrics = options.autoLyrics ? matchingLyrics(options.lyricsFolder, chosenAudio) : QString();
    if (lyrics.isEmpty()) {
        const int lyricsIndex = drawEntry(random(), static_cast<int>(options.lyrics.size()));
        if (lyricsIndex < 0)
            return mtvFailed(runner, kFakeMtvStage, QStringLiteral("LRC歌词列表未添加或太少！"));
        if (drawn)
            drawn->lyrics = lyricsIndex;
        lyrics = options.lyrics.at(lyricsIndex);
    }

    AssRequest request;
    request.text = lyrics;
    request.assTemplate = options.assTemplate;
    request.style = options.style;
    request.mode = 1;
    request.duration = videoSeconds;
    request.width = row.width;
    request.height = row.height;
    request.angle = options.angle;
    const QString assFile = pathInFolder(options.workDir, kAssWorkName);
    if (!BuildAssFile(request, assFile, &error))
        return mtvFailed(runner, kFakeMtvStage, error);

    JobStep burn;
    burn.stage = kFakeMtvStage;
    burn.doneText = kFakeMtvDone;
    burn.rowCounter = RowCounter::InsteadOfProgress;
    burn.commands = {burnCommand(input, out, assFile, SubtitleKind::Ass, audio)};
    // The picture lasts as long as the video; a sound fitted to the video
    // as long as the picture.
    ExpectedMedia made = ExpectedMedia::lasting(true, true, videoSeconds).pictureLasting(videoSeconds);
    if (audio != chosenAudio)
        made.soundLasting(videoSeconds);
    burn.expect(out, made);
    const StepOutcome outcome = runner.runStep(burn);
    return runner.rowStatus(rowStateFrom(outcome), kFakeMtvStage, kFakeMtvDone, outcome.progress, outcome.detail);
}

} // namespace vtr

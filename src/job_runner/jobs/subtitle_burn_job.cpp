/*
 * Burns an SRT, ASS or SSA subtitle into a video, optionally replacing the video's sound with a
 * chosen audio. runSubtitleBurnEntry clears the work folder, checks and probes the video, and
 * writes a UTF-8 work copy of the subtitle, with SRT renumbered through numberedSrt. When the
 * video's length is known, it cuts the audio to that length, then runs the single burn that
 * burnCommand builds. The work copy and the cut audio have fixed names in the work folder, so
 * entries run one after another and each clears those files first. A step that fails ends the
 * entry with its stage and reason.
 */
#include "job_runner/jobs/subtitle_burn_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/source_check.h"
#include "job_runner/jobs/work_files.h"
#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "shared/file_names.h"
#include "shared/media_probe.h"
#include "shared/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vtr {

namespace {

// Without a chosen audio, the video's own sound is stream-copied.
const QString kNoAudio = QStringLiteral(R"(-i "{video}" -vf "{filter}={sub}" -y -acodec copy -sn "{out}")");
// The audio is input 0 and the video input 1, so -map 1:v:0 takes the picture from the video and
// -map 0:a:0 the sound from the audio. {acodec} is either the copy flag or empty.
const QString kWithAudio =
    QStringLiteral(R"(-i "{audio}"  -i "{video}" -map 1:v:0 -map 0:a:0 -vf "{filter}={sub}" -y {acodec} -sn "{out}")");
// Copies the streams from the start for {seconds}, without re-encoding.
const QString kAudioCut = QStringLiteral(R"(-ss 0 -t {seconds} -i "{audio}" -y -q:a 0 -c copy "{out}")");

RowStatus subtitleFailed(JobRunner &runner, const QString &stage, const QString &why)
{
    return runner.rowStatus(RowState::Failed, stage, kSubtitleDone, {}, why);
}

} // namespace

QString subtitleWorkName(const QString &subtitlePath)
{
    // Compared in lower case, so "X.SRT" gets the SRT work name.
    const QString ext = extensionOf(subtitlePath).toLower();
    if (ext == QLatin1String("srt"))
        return kSrtWorkName;
    if (ext == QLatin1String("ssa"))
        return kSsaWorkName;
    // Any other extension, or none, gets the ASS name, so the work name is always one of three
    // fixed texts.
    return kAssWorkName;
}

SubtitleKind subtitleKind(const QString &subtitlePath)
{
    // SSA and ASS both use the ass filter; only the SRT work name gives Srt.
    return subtitleWorkName(subtitlePath) == kSrtWorkName ? SubtitleKind::Srt : SubtitleKind::Ass;
}

bool isBurnableSubtitle(const QString &subtitlePath)
{
    const QString ext = extensionOf(subtitlePath).toLower();
    return ext == QLatin1String("srt") || ext == QLatin1String("ass") || ext == QLatin1String("ssa");
}

QString unburnableSubtitlesMessage(const QStringList &names)
{
    return QStringLiteral("不支持的字幕类型（只能添加srt、ass、ssa字幕文件），未添加：")
           + names.join(QStringLiteral("、"));
}

bool audioCopyFits(const QString &outputExtension, const QString &audioExtension)
{
    const QString out = outputExtension.toLower();
    const QString audio = audioExtension.toLower();
    const auto in = [](const QString &v, std::initializer_list<const char *> set) {
        for (const char *s : set)
            if (v == QLatin1String(s))
                return true;
        return false;
    };
    // Matroska outputs take any audio. The other listed containers copy only the listed audio
    // extensions, and any unlisted output never copies: mp4 with .wav gives false.
    if (in(out, {"mkv", "mka"}))
        return true;
    if (in(out, {"mp4", "m4v", "mov", "3gp"}))
        return in(audio, {"mp3", "m4a", "aac"});
    if (in(out, {"flv"}))
        return in(audio, {"mp3", "m4a", "aac"});
    if (in(out, {"ts", "mts", "m2ts", "mpg", "mpeg", "vob"}))
        return in(audio, {"mp3", "mp2", "aac"});
    if (in(out, {"avi"}))
        return in(audio, {"mp3", "mp2", "wav"});
    return false;
}

ToolCommand burnCommand(const QString &video, const QString &out, const QString &subtitleFile, SubtitleKind kind,
                        const QString &audio)
{
    // An empty audio path picks the template that keeps the video's own sound.
    QString templ = audio.isEmpty() ? kNoAudio : kWithAudio;
    // The H.264 check runs on the bare template, before any placeholder is filled.
    if (encodesH264(templ, out))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    command.input(QStringLiteral("video"), video)
        .value(QStringLiteral("filter"),
               kind == SubtitleKind::Srt ? QStringLiteral("subtitles") : QStringLiteral("ass"))
        .filterPath(QStringLiteral("sub"), subtitleFile)
        .output(QStringLiteral("out"), out);
    if (!audio.isEmpty()) {
        command.input(QStringLiteral("audio"), audio)
            .options(QStringLiteral("acodec"),
                     audioCopyFits(extensionOf(out), extensionOf(audio)) ? QStringLiteral("-acodec copy") : QString());
    }
    return command;
}

ToolCommand audioCutCommand(const QString &audio, double seconds, const QString &out)
{
    ToolCommand command(kAudioCut);
    command.value(QStringLiteral("seconds"), seconds)
        .input(QStringLiteral("audio"), audio)
        .output(QStringLiteral("out"), out);
    return command;
}

namespace {

// "hh:mm:ss,mmm" or "hh:mm:ss.mmm" twice on a line, anything between them.
const QRegularExpression &srtTimeLine()
{
    // Static, so the pattern is built once. The lazy .*? lets any text, such as the arrow, sit
    // between the two times, and each time part takes exactly two digits.
    static const QRegularExpression line(
        QStringLiteral(R"((\d{2}:\d{2}:\d{2})[,.](\d{3}).*?(\d{2}:\d{2}:\d{2})[,.](\d{3}))"));
    return line;
}

bool isNumberLine(const QString &line)
{
    const QString t = line.trimmed();
    // A blank line never counts as a number line.
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString numberedSrt(const QString &text)
{
    const QStringList lines = splitLines(text);
    const auto timeAt = [&](qsizetype i) {
        // An index past the end gives an empty match, so looking one line ahead needs no bounds
        // check.
        return i < lines.size() ? srtTimeLine().match(lines.at(i)) : QRegularExpressionMatch();
    };
    QString out;
    int number = 0;
    bool inCue = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Each time line starts a new cue. The previous cue gets its closing blank line, the cue
        // gets the next number, and the times are rewritten with commas and " --> ". Anything else
        // on the line is dropped.
        if (const QRegularExpressionMatch time = timeAt(i); time.hasMatch()) {
            if (inCue)
                out += u'\n';
            out += QStringLiteral("%1\n%2,%3 --> %4,%5\n")
                       .arg(++number)
                       .arg(time.captured(1), time.captured(2), time.captured(3), time.captured(4));
            inCue = true;
            continue;
        }
        // Lines before the first cue are dropped. A digit-only line directly above a time line is
        // skipped as an old number, since every cue is renumbered.
        if (!inCue || (isNumberLine(line) && timeAt(i + 1).hasMatch()))
            continue;
        // A blank line closes the cue; any further blanks before the next time line are dropped,
        // because inCue is then false.
        if (line.trimmed().isEmpty()) {
            out += u'\n';
            inCue = false;
            continue;
        }
        out += line + u'\n';
    }
    // The last cue gets its closing blank line. A text with no time line gives an empty result,
    // which copySubtitleAsUtf8 turns into an error.
    if (inCue)
        out += u'\n';
    return out;
}

bool copySubtitleAsUtf8(const QString &subtitle, const QString &workCopy, QString *error)
{
    QFile source(subtitle);
    // The file is opened only to test that it can be read; ReadTextFile reads the text afterwards.
    if (!QFileInfo(subtitle).isFile() || !source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("字幕文件无法读取：") + subtitle;
        return false;
    }
    source.close();
    // UTF-32 text is refused before any reading.
    if (isUtf32Text(subtitle)) {
        *error = QStringLiteral("字幕") + utf32TextRefusal(subtitle);
        return false;
    }
    QString text = ReadTextFile(subtitle);
    // Only SRT is rewritten; ASS and SSA text is written out unchanged, only re-encoded as UTF-8.
    if (subtitleKind(subtitle) == SubtitleKind::Srt) {
        text = numberedSrt(text);
        if (text.isEmpty()) {
            *error = QStringLiteral("字幕文件中没有找到时间段：") + subtitle;
            return false;
        }
    }
    if (!WriteTextFile(workCopy, text, QStringLiteral("UTF-8"))) {
        *error = QStringLiteral("无法写入字幕副本：") + workCopy;
        return false;
    }
    return true;
}

RowStatus runSubtitleBurnEntry(JobRunner &runner, const SubtitleJobEntry &entry, const SubtitleBurnOptions &options)
{
    QString error;
    // The work files have fixed names, so those of the previous entry are cleared first, with the
    // run's protected inputs passed along.
    if (!clearWorkFiles(options.workDir, runner.protectedInputs(), &error))
        return subtitleFailed(runner, kSubtitleStage, error);
    if (const QString problem = sourceFileProblem(entry.video, false); !problem.isEmpty())
        return subtitleFailed(runner, kSubtitleStage,
                              QStringLiteral("视频") + problem + QStringLiteral("：") + entry.video);
    // One reading of the video for the job: its streams, whether it is
    // whole, its length to the millisecond (whole seconds would end a fitted
    // sound early).
    const SourceFacts video = runner.sourceFacts({entry.video}).first();
    // A source cut off before its end fails the entry.
    if (video.truncated)
        return subtitleFailed(runner, kSubtitleStage, cutOffSourceText(entry.video));
    // A file with no media streams fails; a still picture gets its own message.
    if (!video.media)
        return subtitleFailed(runner, kSubtitleStage,
                              (video.picture ? kPictureSource : QStringLiteral("视频没有媒体流")) + QStringLiteral("：")
                                  + entry.video);
    const double videoSeconds = video.seconds; // 0 when unknown
    const QString subtitleCopy = pathInFolder(options.workDir, subtitleWorkName(entry.subtitle));
    if (!copySubtitleAsUtf8(entry.subtitle, subtitleCopy, &error))
        return subtitleFailed(runner, kSubtitleStage, error);

    QString audio;
    // The output's sound: the audio's length, no longer than the video; 0
    // when either length is unknown.
    double soundSeconds = 0;
    if (!entry.audio.isEmpty()) {
        if (!QFileInfo(entry.audio).isFile())
            return subtitleFailed(runner, kAudioFitStage, QStringLiteral("音频文件不存在：") + entry.audio);
        audio = entry.audio;
        const double audioSeconds = runner.sourceFacts({entry.audio}).first().seconds;
        // Example: a 200 s audio under a 180 s video expects 180 s of sound. If either length is
        // unknown, soundSeconds stays 0.
        if (audioSeconds > 0 && videoSeconds > 0)
            soundSeconds = std::min(audioSeconds, videoSeconds);
        // Cut to the video's length; a length that cannot be found leaves
        // the audio whole.
        if (videoSeconds > 0) {
            // This step is built only when the video's length is known; otherwise the audio is
            // used whole.
            JobStep cut;
            cut.stage = kAudioFitStage;
            cut.doneText = kSubtitleDone;
            const QString tmp =
                pathInFolder(options.workDir,
                             QStringLiteral("Tmp.") + safeExtension(extensionOf(entry.audio), QStringLiteral("mka")));
            cut.commands = {audioCutCommand(entry.audio, videoSeconds, tmp)};
            cut.tempFiles = {tmp};
            // The cut is no longer than the audio, which may be shorter than the video.
            cut.expect(tmp, ExpectedMedia::lasting(false, true, soundSeconds));
            const StepOutcome outcome = runner.runStep(cut);
            // A failed or stopped cut ends the entry at the audio stage, and the burn is not run.
            if (const RowState state = rowStateFrom(outcome); state != RowState::Ok)
                return runner.rowStatus(state, kAudioFitStage, kSubtitleDone, outcome.progress, outcome.detail);
            // From here on the burn reads the cut copy instead of the chosen audio.
            audio = tmp;
        }
    }

    // The output takes the video's file name in the output folder, renamed by avoidProtectedPath
    // when it would hit a protected input of the run.
    const QString out = avoidProtectedPath(
        pathInFolder(options.outputFolder, safeFileName(QFileInfo(entry.video).fileName())), runner.protectedInputs());
    JobStep burn;
    burn.stage = kSubtitleStage;
    burn.doneText = kSubtitleDone;
    burn.rowCounter = RowCounter::AfterProgress;
    burn.commands = {burnCommand(entry.video, out, subtitleCopy, subtitleKind(entry.subtitle), audio)};
    // As long as the video, whichever sound it gets (the video's own when
    // none is chosen); a chosen sound as long as the audio gives.
    burn.expect(out,
                ExpectedMedia::lasting(true, !audio.isEmpty(), videoSeconds).keepsSound().soundLasting(soundSeconds));
    const StepOutcome outcome = runner.runStep(burn);
    // The entry's state comes straight from the burn's outcome.
    return runner.rowStatus(rowStateFrom(outcome), kSubtitleStage, kSubtitleDone, outcome.progress, outcome.detail);
}

} // namespace vtr

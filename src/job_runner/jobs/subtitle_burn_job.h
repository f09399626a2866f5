#pragma once

#include "job_runner/jobs/subtitle_job_entry.h"
#include "job_runner/row_status.h"
#include "shared/tool_command.h"

#include <QString>

namespace vtr {

class JobRunner;

// Options of the subtitle job (job type 5).
struct SubtitleBurnOptions {
    QString outputFolder; // LOutDir
    QString workDir;      // WorkDir: the subtitle's work copy and the cut audio
};

// Which filter burns a subtitle: "subtitles" for SRT, "ass" for ASS/SSA.
enum class SubtitleKind { Srt, Ass };

// The work copy's name for a subtitle, by its extension in any letter case:
// "srt.srt" for .srt, "ass.ssa" for .ssa, "ass.ass" for anything else. The
// extension never reaches a file name or the filter text as it is.
QString subtitleWorkName(const QString &subtitlePath);
SubtitleKind subtitleKind(const QString &subtitlePath);
// Whether the job can burn the file: an SRT, ASS or SSA by its extension in
// any letter case. Anything else (lyrics, a name typed into the file
// dialog) is refused when it is added to the subtitle list.
bool isBurnableSubtitle(const QString &subtitlePath);
// The message for files refused so.
QString unburnableSubtitlesMessage(const QStringList &names);

// Whether an audio of this extension can be stream-copied into an output of
// that extension; otherwise the container's own audio encoder is used.
bool audioCopyFits(const QString &outputExtension, const QString &audioExtension);

// BurnSubtitles: one run that burns the subtitle (a path, escaped for the
// filter) into the video and drops the video's subtitle streams (-sn), so a
// video that carries a subtitle track burns too.
//   no audio   -i "{video}" -vf "{filter}={sub}" -y -acodec copy -sn "{out}"
//   audio      -i "{audio}"  -i "{video}" -map 1:v:0 -map 0:a:0 -vf "{filter}={sub}" -y {audio codec} -sn "{out}"
// With an audio the video's own sound is replaced through the explicit
// stream mapping, whatever its channels.
ToolCommand burnCommand(const QString &video, const QString &out, const QString &subtitleFile, SubtitleKind kind,
                        const QString &audio);

// The audio cut to the video's length:
//   -ss 0 -t {seconds} -i "{audio}" -y -q:a 0 -c copy "{out}"
ToolCommand audioCutCommand(const QString &audio, double seconds, const QString &out);

// An SRT text as the burn's filter takes it: each cue a block of its number
// (from 1), its time line "hh:mm:ss,mmm --> hh:mm:ss,mmm", its text lines
// and a blank line. A time line is any line with two such times (a point
// for the comma too), as the cue reader takes it; a cue's text runs to a
// blank line or the next cue. A file whose cues lack their numbers, or
// stand without blank lines between them, is read and cut by the cue
// reader, but the filter does not open it. A number alone on the line
// before a time line is the cue's old number; lines before the first cue go.
QString numberedSrt(const QString &text);

// The work copy of a subtitle: read with its byte-order mark (or as UTF-8 /
// GB18030 without one) and written as UTF-8, an SRT as numberedSrt() gives
// it. False with the reason when the subtitle cannot be read (UTF-32 text
// among it), an SRT holds no cue, or the copy cannot be written.
bool copySubtitleAsUtf8(const QString &subtitle, const QString &workCopy, QString *error);

inline const QString kSubtitleStage = QStringLiteral("字幕中...");
inline const QString kAudioFitStage = QStringLiteral("音频预处理中...");
inline const QString kSubtitleDone = QStringLiteral("Ok！");

// One entry of the subtitle-job list: the fixed-name work files of earlier
// entries are removed, the subtitle is copied into the work folder as UTF-8,
// the audio (when given) is cut to the video's length (used whole when that
// length is unknown), and the burn writes the output folder's file of the
// video's name ("_1", "_2", ... when that would be a source of the run).
// Any step that fails fails the entry with its reason.
RowStatus runSubtitleBurnEntry(JobRunner &runner, const SubtitleJobEntry &entry, const SubtitleBurnOptions &options);

} // namespace vtr

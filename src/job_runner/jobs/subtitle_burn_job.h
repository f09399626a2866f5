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

// The work copy of a subtitle: read with its byte-order mark (or as UTF-8 /
// GB18030 without one) and written as UTF-8. False with the reason when the
// subtitle cannot be read or the copy cannot be written.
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

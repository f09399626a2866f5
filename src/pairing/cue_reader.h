#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace vtr {

// One cue of a subtitle or lyrics file (SubtitleCue). The times keep the
// file's own notation, except that an SRT time's decimal comma becomes a
// point; end is empty for lyrics. text is already safe inside a file name.
struct SubtitleCue {
    QString start;
    QString end;
    QString text;
    bool operator==(const SubtitleCue &) const = default;
};

enum class SubtitleKind { None, Srt, Ass, Lrc };

// The reader chosen by a path's extension alone, letter case ignored:
// srt, ass or ssa, lrc; anything else reads nothing.
SubtitleKind subtitleKindOf(const QString &path);

// What reading a subtitle file gave: its cues in file order, or why there
// are none. An unreadable or empty file, an unknown extension and a file
// without any cue all give no cues and a problem text for the status line.
struct CueReading {
    QList<SubtitleCue> cues;
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};

// Progress while reading: the 1-based line number and the line count (the
// line ends plus one: 241 for 240 lines that each end with CR LF).
using CueProgress = std::function<void(qsizetype line, qsizetype lines)>;

// Reads a subtitle or lyrics file: the byte-order mark (or valid UTF-8, else
// GB18030) decides the decoding; lines end at CR LF, LF or CR.
//   SRT: every "hh:mm:ss,mmm ... hh:mm:ss,mmm" (a point is read as the comma)
//        gives a cue whose text is the next line (empty after a last timing line).
//   ASS/SSA: every line with two adjacent times "h:mm:ss.ff,h:mm:ss.ff" and a
//        ",," after them; the text is what follows the last ",," (then what
//        follows the last "}", which drops override blocks).
//   LRC: every line "[mm:ss.xx]text"; the text is everything after the first tag.
// Each text goes through cueTextForFileName().
CueReading ParseSubtitleCues(const QString &path, const CueProgress &progress = {});

// The same rules over a text already read.
QList<SubtitleCue> parseSubtitleText(const QString &text, SubtitleKind kind, const CueProgress &progress = {});

// The cues that one line gives (SRT lines need the line that follows, so
// they are read through parseSubtitleText).
QList<SubtitleCue> assLineCues(QStringView line);
QList<SubtitleCue> lrcLineCues(QStringView line);

// Makes a cue text fit inside a file name: for subtitles "\N" and "\n"
// (ASS line breaks) become blanks; then "*", "<", ">", "|", "/", "\" become
// blanks, "?" and ":" their full-width forms, double quotes go, and control
// characters (TAB included) become blanks. Nothing else changes.
QString cueTextForFileName(QStringView text, bool subtitle);

// "状态：字幕时间段提取中...12/241"
QString cueProgressText(qsizetype line, qsizetype lines);

} // namespace vtr

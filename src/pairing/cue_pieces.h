#pragma once

#include "pairing/cue_reader.h"
#include "shared/file_set.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>

#include <optional>

namespace vtr {

// The pair being cut, fixed for all its cues.
struct PairFields {
    QString mediaPath;                      // MediaPath: the media file
    QString baseName;                       // BaseName: its file name without the last extension
    QString mediaExt;                       // MediaExt: ".mp4", from the last "." on, lower case
    QString pieceFolder;                    // PieceFolder: the pair's folder under the output folder
    SubtitleKind kind = SubtitleKind::None; // SubKind
};

// The pairing window's options, read afresh at every cue.
struct CutOptions {
    bool saveAll = false; // ChSaveAll "保存所有分割节": also the lead and the gaps
    bool addOne = false;  // ChAddOne "前后增补1秒": one second more on each side of a cue
    int scheme = 2;       // CmbName row (PieceNamingScheme)
};

// Job state carried from cue to cue (CutJobState).
struct CutJobState {
    int pieceCounter = 1;  // PieceCounter: number of the next piece, runs on across pairs
    bool leadDone = false; // LeadDone: the pair's first cue has been handled
    QString prevEnd;       // PrevEnd: where the next gap starts (the latest cue end so far)
};

struct CuePiece {
    ToolCommand command;
    QString path;
    bool isGap = false; // a lead or gap piece
    double start = 0;   // where the piece starts in the media, in seconds
    double seconds = 0; // how long it asks to be; 0: to the media's end (the last lyric line)
};

// What one cue gives: the runs to start back to back, and the cue's own
// piece, whose size the job checks. A piece whose length would be zero or
// negative (touching or overlapping cues, a first cue at 0, a cue that ends
// where it starts) is not run at all: "-t 0" would cut to the end of the
// media. It still takes its number, so numbers never shift.
struct CuePieces {
    QList<CuePiece> runs;
    QString cuePath;         // the cue's own piece (the watched piece)
    bool cueSkipped = false; // the cue's own piece has no length and was not run
};

// Seconds of a cue time: subtitles h:mm:ss.fff, lyrics mm:ss.xx. Empty when
// the text is no such time.
std::optional<double> CueTimeToSeconds(const QString &time, SubtitleKind kind);

// Duration text: the number rule (at most 15 significant digits, no trailing
// zeros); a value between 0 and 1 gets one more "0" in front (0.5 -> "00.5").
QString CueDurationText(double seconds);

// The start one second earlier as h:mm:ss plus the start's own fraction
// ("00:01:02.345" -> "0:01:01.345", lyrics "01:02.34" -> "0:01:01.34"); a
// start less than a second into the media becomes "0:00:00".
QString PadCueStart(const QString &start, SubtitleKind kind);

// The pieces of one cue and their tool runs; updates the state. next is the
// following lyric line (nullptr for the last line; unused for subtitles).
// A piece whose name is taken (a file of taken, such as a source or a piece
// written earlier in the run, or another piece of this cue) gets the "_1"
// rule: two cues with one text under scheme 6 give "text.mp4" and
// "text_1.mp4".
CuePieces BuildCuePieces(const PairFields &pair, const SubtitleCue &cue, const SubtitleCue *next,
                         const CutOptions &options, CutJobState &state, const FileSet &taken = {});

} // namespace vtr

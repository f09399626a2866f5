#pragma once

#include "job_runner/accel_options.h"
#include "job_runner/crop_args.h"
#include "job_runner/job_step.h"
#include "job_runner/media_row.h"
#include "job_runner/row_status.h"
#include "shared/file_set.h"
#include "shared/tool_command.h"

#include <QList>
#include <QString>

namespace vtr {

class JobRunner;
struct RunValues;

// Options of the split job, filled from the split page and the crop row.
struct SplitOptions {
    double pieceSeconds = 0; // CmbSegLength: piece length (fixed-length mode)
    bool equalParts = false; // ChDivNum: equal parts
    double parts = 0;        // TDivNum: number of parts, or percent of the duration
    bool percent = false;    // ChPercent: parts is a percentage
    QString size;            // CmbSize text when an entry above 0 is chosen ("1280x720"), else empty
    bool mute = false;       // ChMute
    bool preciseCut = false; // ChCutAcc: re-encode with the 64-bit tool copy
    CropInput crop;          // the crop row: ChSizeCut, TCutSize0..3, ChPercentCut; margins only,
                             // the frame size comes from the row
    AccelChoice accel;       // ChSpeed ticked or merely enabled; used by the precise cut
    QString outputFolder;    // LOutDir
    FileSet protectedPaths;  // the run's sources and the outputs it has written so far
};

struct SplitPiece {
    int number = 0;    // 1-based
    double start = 0;  // seconds
    double length = 0; // seconds
};

// The pieces of a row of the given duration. Fixed length: count = duration /
// length rounded up. Equal parts: length = duration / parts rounded to three
// decimals (half to even). Percent: length = duration * parts / 100 rounded
// likewise, count rounded up. Pieces that would start at the end are left
// out, and the last of equal parts reaches to the end. No pieces for a
// duration or length that is not above 0.
QList<SplitPiece> splitPieces(double duration, const SplitOptions &options);

// " -s W:H " for a size text "WxH" of two positive whole numbers; empty for
// an empty or unusable text.
QString splitSizeArgs(const QString &size);
// The crop of a row: margins only; a crop that cannot be made is refused.
// splitCropArgs: its text, empty with the crop off.
CropArgs splitCrop(const SplitOptions &options, const MediaRow &row);
QString splitCropArgs(const SplitOptions &options, const MediaRow &row);
bool isRealMedia(const QString &extension); // rm, rmvb in any letter case
QString splitToolName(const SplitOptions &options);
// Output folder + "/" + name + "_" + number + "." + extension (".MP4" for a
// RealMedia source), made safe as one entry of the folder, and renamed by the
// "_1" rule when that would name a protected file (a source, or a piece an
// earlier row of the run wrote: two sources "a/clip.mp4" and "b/clip.mp4"
// give clip_1.mp4 and clip_1_1.mp4). Empty when the folder is not an
// absolute path.
QString splitOutputPath(const SplitOptions &options, const MediaRow &row, int number);

enum class SplitCommandKind { ReEncode, AcceleratedPrecise, Precise, StreamCopy };
SplitCommandKind splitCommandKind(const SplitOptions &options, const MediaRow &row, bool accelFailed);

// The tool run of one piece:
//   base         -ss {start} -t {length} -i "{in}" -y -q:v 0 -q:a 0 (one blank at the end)
//   re-encode    {base}{crop}{size} {mute} "{out}"
//   accelerated  {decoder}{base}{mute} {encoder} "{out}"
//   precise      {base}{mute}    "{out}"
//   stream copy  {base}{mute}  -c copy "{out}"
ToolCommand splitCommand(const SplitOptions &options, const MediaRow &row, const SplitPiece &piece, bool accelFailed);

// What a piece must hold: the source's picture and, unless muted, its sound
// (those the source holds), for the piece's length (the last piece ends with
// the source); a stream copy's piece holding little of the piece before.
ExpectedMedia splitPieceExpectedMedia(const SplitOptions &options, const MediaRow &row, const SplitPiece &piece,
                                      bool accelFailed);

inline const QString kSplitStage = QStringLiteral("分割中...");
inline const QString kSplitDone = QStringLiteral("Ok！");

// Splits one row, piece after piece: progress "分割中..." + k/count, one retry
// without acceleration when an accelerated precise piece gives no duration
// (which sets run.accelFailed for the rest of the run). The row ends at its
// first piece that fails or is stopped.
RowStatus runSplitRow(JobRunner &runner, const MediaRow &row, const SplitOptions &options, RunValues &run);

} // namespace vtr

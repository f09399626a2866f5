/*
 * Cuts one media row into pieces and runs one tool command per piece. splitPieces fixes each
 * piece's start and length. splitCommandKind picks re-encode, accelerated precise, precise or
 * stream copy from the crop, the size, the extension and the precise option. splitCommand fills
 * the matching template, and splitPieceExpectedMedia states what the written piece must hold.
 * runSplitRow checks the size, the source and the crop first, then runs the pieces in order
 * through runWithAccelRetry, and stops at the first piece that does not end Ok.
 */
#include "job_runner/jobs/split_job.h"

#include "job_runner/accel_retry.h"
#include "job_runner/job_runner.h"
#include "job_runner/option_args.h"
#include "job_runner/output_guard.h"
#include "job_runner/source_check.h"
#include "job_runner/stream_copy_codecs.h"
#include "job_runner/run_values.h"
#include "shared/app_state.h"
#include "shared/file_names.h"
#include "shared/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

// A piece that would start this close to the end has nothing left to cut.
constexpr double kEndTolerance = 0.0005;
// A remainder shorter than this (a frame or two of sound, one picture) may
// hold no frame the tool can read back (a 253-byte MP3 piece of 26 ms): it
// is left out, and the row counts the pieces made.
constexpr double kShortestRemainder = 0.06;

double roundTo3(double v)
{
    // Scales to milliseconds, rounds half to even and scales back: 2.0625 s gives exactly 2062.5,
    // which rounds to the even 2062, so 2.062.
    return static_cast<double>(roundHalfEven(v * 1000.0)) / 1000.0;
}

int piecesNeeded(double duration, double length)
{
    // Exact quotients stay (100 / 10 is 10 pieces, not 11 from a rounding error).
    const double q = duration / length;
    // A quotient that is not finite or is above ten million gives 0, so the caller's loop makes no
    // piece.
    if (!std::isfinite(q) || q > 1e7)
        return 0;
    // Only a true remainder rounds up: 105 / 10 is 10.5, and ceil gives 11 pieces.
    return static_cast<int>(std::ceil(q - 1e-9));
}

} // namespace

QList<SplitPiece> splitPieces(double duration, const SplitOptions &options)
{
    // Written as !(duration > 0) so that a NaN duration fails too; an unknown, zero or infinite
    // duration gives no pieces.
    if (!(duration > 0) || !std::isfinite(duration))
        return {};
    double length = 0;
    int count = 0;
    // Three modes: a fixed length in seconds, equal parts by count, or equal parts of a percent of
    // the duration.
    if (!options.equalParts) {
        length = options.pieceSeconds;
        if (!(length > 0))
            return {};
        count = piecesNeeded(duration, length);
    } else if (!options.percent) {
        count = static_cast<int>(options.parts);
        if (count < 1)
            return {};
        // Example: 100 s in 3 parts gives length 33.333 and count 3.
        length = roundTo3(duration / count);
    } else {
        // Example: 25 percent of 90 s gives 22.5 s, and piecesNeeded turns 90 / 22.5 into 4
        // pieces.
        length = roundTo3(duration * options.parts / 100.0);
        if (!(length > 0))
            return {};
        count = piecesNeeded(duration, length);
    }
    if (!(length > 0))
        return {};

    QList<SplitPiece> pieces;
    for (int k = 1; k <= count; ++k) {
        const double start = (k - 1) * length;
        // The first piece is always kept; a later one that would start within kEndTolerance of the
        // end ends the list.
        if (k > 1 && start >= duration - kEndTolerance)
            break;
        // A remainder shorter than both the length and kShortestRemainder ends the list. With a
        // length under 0.06 s, only a remainder shorter than the length stops it.
        if (k > 1 && duration - start < std::min(length, kShortestRemainder))
            break;
        double pieceLength = length;
        // Only the last equal part grows to the end and absorbs the rounding. For 100 s in 3
        // parts, piece 3 starts at 66.666 and lasts max(33.333, 33.334) = 33.334. Fixed-length
        // pieces keep their length even when last.
        if (options.equalParts && k == count)
            pieceLength = std::max(length, roundTo3(duration - start));
        pieces.append({k, start, pieceLength});
    }
    return pieces;
}

QString splitSizeArgs(const QString &size)
{
    // The split is on a lowercase 'x' only, so "1280X720" or "1x2x3" gives empty text.
    const QStringList parts = size.trimmed().split(u'x');
    if (parts.size() != 2)
        return {};
    const QString w = parts.at(0).trimmed();
    const QString h = parts.at(1).trimmed();
    // Both sides must be whole-number text with no leading minus and a value above zero, so
    // "0x720" gives empty text.
    if (!isWholeNumberText(w) || !isWholeNumberText(h) || w.startsWith(u'-') || h.startsWith(u'-')
        || w.toLongLong() <= 0 || h.toLongLong() <= 0)
        return {};
    return QStringLiteral(" -s %1:%2 ").arg(w.toLongLong()).arg(h.toLongLong());
}

CropArgs splitCrop(const SplitOptions &options, const MediaRow &row)
{
    // Copies the page's crop and overrides the frame fields, so only the margins apply, measured
    // against this row's own width and height.
    CropInput crop = options.crop;
    crop.frameMode = false;
    crop.cutIndex = 0; // the split cuts margins only
    crop.forcedSizeArg.clear();
    crop.width = row.width;
    crop.height = row.height;
    return CropGeometry(crop);
}

QString splitCropArgs(const SplitOptions &options, const MediaRow &row)
{
    return splitCrop(options, row).text;
}

bool isRealMedia(const QString &extension)
{
    return extension.compare(QLatin1String("rm"), Qt::CaseInsensitive) == 0
           || extension.compare(QLatin1String("rmvb"), Qt::CaseInsensitive) == 0;
}

QString splitToolName(const SplitOptions &options)
{
    return options.preciseCut ? kToolExe64 : kToolExe;
}

QString splitOutputPath(const SplitOptions &options, const MediaRow &row, int number)
{
    // A blank or relative output folder gives an empty path.
    if (options.outputFolder.trimmed().isEmpty() || !QDir::isAbsolutePath(options.outputFolder))
        return {};
    const QString base = row.name + u'_' + QString::number(number);
    // RealMedia sources always re-encode (see splitCommandKind) and are written as MP4; other
    // pieces keep the source's extension.
    const QString file = safeFileName(base, isRealMedia(row.extension) ? QStringLiteral("MP4") : row.extension);
    return avoidProtectedPath(QDir::cleanPath(options.outputFolder + u'/' + file), options.protectedPaths);
}

SplitCommandKind splitCommandKind(const SplitOptions &options, const MediaRow &row, bool accelFailed)
{
    // A crop, an output size or a RealMedia source forces a re-encode, whatever the precise option
    // says.
    if (!splitCropArgs(options, row).trimmed().isEmpty() || !splitSizeArgs(options.size).isEmpty()
        || isRealMedia(row.extension))
        return SplitCommandKind::ReEncode;
    if (options.preciseCut)
        return options.accel.use && !accelFailed ? SplitCommandKind::AcceleratedPrecise : SplitCommandKind::Precise;
    return SplitCommandKind::StreamCopy;
}

ToolCommand splitCommand(const SplitOptions &options, const MediaRow &row, const SplitPiece &piece, bool accelFailed)
{
    // The option texts are the program's own, so they go into the template as
    // they are; only the numbers and the paths are values.
    const QString base = QStringLiteral("-ss {start} -t {length} -i \"{in}\" -y -q:v 0 -q:a 0 ");
    const QString mute = options.mute ? QStringLiteral(" -an ") : QString();
    QString templ;
    switch (splitCommandKind(options, row, accelFailed)) {
    case SplitCommandKind::ReEncode:
        templ = base + splitCropArgs(options, row) + splitSizeArgs(options.size) + u' ' + mute
                + QStringLiteral(" \"{out}\"");
        break;
    case SplitCommandKind::AcceleratedPrecise:
        templ = options.accel.options().beforeInput + base + mute + u' ' + options.accel.options().beforeOutput
                + QStringLiteral(" \"{out}\"");
        break;
    case SplitCommandKind::Precise:
        templ = base + mute + QStringLiteral("    \"{out}\"");
        break;
    case SplitCommandKind::StreamCopy:
        // The stream-copy codec text depends on the output's path, so the path is built here as
        // well as below.
        templ = base + mute + QStringLiteral("  ") + streamCopyCodecs(splitOutputPath(options, row, piece.number))
                + QStringLiteral(" \"{out}\"");
        break;
    }
    const QString out = splitOutputPath(options, row, piece.number);
    // The H.264 picture options are added to the finished template, once its kind is fixed.
    if (encodesH264(templ, out))
        templ = withH264Picture(templ);
    ToolCommand command(templ);
    // The numbers go in as values, the source as the input and the piece's path as the output.
    command.value(QStringLiteral("start"), piece.start)
        .value(QStringLiteral("length"), piece.length)
        .input(QStringLiteral("in"), row.inputPath())
        .output(QStringLiteral("out"), out);
    return command;
}

ExpectedMedia splitPieceExpectedMedia(const SplitOptions &options, const MediaRow &row, const SplitPiece &piece,
                                      bool accelFailed)
{
    // A piece must not repeat the piece before it. The pieces lie end to end,
    // all but the last equally long, so that one is start / (number - 1).
    const double before = piece.number > 1 ? piece.start / (piece.number - 1) : 0;
    return ExpectedMedia::lasting(row.width > 0 && row.height > 0, false,
                                  std::max(0.0, std::min(piece.length, row.duration - piece.start)))
        .keepsPicture()
        .keepsSound(!options.mute)
        .cutByStreamCopy(splitCommandKind(options, row, accelFailed) == SplitCommandKind::StreamCopy, row.inputPath(),
                         before);
}

RowStatus runSplitRow(JobRunner &runner, const MediaRow &row, const SplitOptions &options, RunValues &run)
{
    // A size that is set but cannot be read fails the row before any tool runs, instead of
    // splitting at the source's size.
    if (!options.size.trimmed().isEmpty() && splitSizeArgs(options.size).isEmpty())
        return runner.rowStatus(RowState::Failed, kSplitStage, kSplitDone, {},
                                QStringLiteral("输出尺寸无效：") + options.size);
    if (const QString problem = rowSourceProblem(row); !problem.isEmpty())
        return runner.rowStatus(RowState::Failed, kSplitStage, kSplitDone, {}, problem);
    if (const CropArgs crop = splitCrop(options, row); crop.refused())
        return runner.rowStatus(RowState::Failed, kSplitStage, kSplitDone, {}, crop.refusal);
    const QList<SplitPiece> pieces = splitPieces(row.duration, options);
    const int count = static_cast<int>(pieces.size());
    // No pieces fails the row with progress 0/0.
    if (count == 0)
        return runner.rowStatus(RowState::Failed, kSplitStage, kSplitDone, QStringLiteral("0/0"),
                                QStringLiteral("时长未知或分割设置无效，没有可分割的片段"));

    // Acceleration is tried only for precise cuts.
    const bool accelerated = options.preciseCut && options.accel.use;
    SplitOptions o = options;
    for (const SplitPiece &piece : pieces) {
        // Pieces of earlier rows of the run are taken names as well.
        o.protectedPaths = runner.protectedInputs();
        // The step is rebuilt for each attempt; with accelerate false, the command and the
        // expectation both use the unaccelerated kind.
        const auto build = [&](bool accelerate) {
            JobStep step;
            step.toolName = splitToolName(options);
            step.stage = kSplitStage;
            step.doneText = kSplitDone;
            step.progressText = QStringLiteral("%1/%2").arg(piece.number).arg(count);
            step.commands = {splitCommand(o, row, piece, !accelerate)};
            step.expect(splitOutputPath(o, row, piece.number), splitPieceExpectedMedia(o, row, piece, !accelerate));
            return step;
        };
        // The accelerator cannot do it: this piece and every later one without.
        const AccelRun ran = runWithAccelRetry(runner, run, accelerated, build);
        const RowState state = rowStateFrom(ran.outcome);
        // A failed or stopped piece ends the row with that piece's k/count progress; the later
        // pieces are not run.
        if (state != RowState::Ok)
            return runner.rowStatus(state, kSplitStage, kSplitDone, ran.step.progressText, ran.outcome.detail);
    }
    // Every piece finished, so the progress reads count/count.
    return runner.rowStatus(RowState::Ok, kSplitStage, kSplitDone, QStringLiteral("%1/%1").arg(count));
}

} // namespace vtr

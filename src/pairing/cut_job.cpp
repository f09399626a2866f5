#include "pairing/cut_job.h"

#include "job_runner/job_runner.h"
#include "job_runner/output_guard.h"
#include "job_runner/source_check.h"
#include "shared/file_names.h"
#include "shared/media_probe.h"
#include "shared/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vtr {

namespace {

QString counters(qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("；") + rowCounterText(cue, cues) + QStringLiteral("之") + rowCounterText(pair, pairs);
}

double round3(double value)
{
    return static_cast<double>(roundHalfEven(value * 1000)) / 1000;
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// A cue piece under this size holds nothing worth keeping.
constexpr qint64 kSmallestCuePiece = 1024;

// The step of one cue, and the number of its pieces that start at or past
// the media's end (mediaSeconds; 0: unknown): they are not run and fail, so
// no piece of that name is touched.
struct CueStep {
    JobStep step;
    int beyondMedia = 0;
};

// What a cue past the media's end leaves uncut: the cue's time as its
// subtitle file states it.
QString beyondMediaText(const SubtitleCue &cue)
{
    return QStringLiteral("分割时间超出媒体时长，未分割：") + cue.start
           + (cue.end.isEmpty() ? QString() : QStringLiteral("-") + cue.end);
}

CueStep cueStep(const CuePieces &pieces, double mediaSeconds)
{
    CueStep cut;
    cut.step.stage = QStringLiteral("本节自动分割处理中...");
    for (const CuePiece &piece : pieces.runs) {
        // Each piece lasts as long as it asks, up to the media's end; a
        // media of unknown length leaves that length unknown as well.
        double seconds = 0;
        if (mediaSeconds > 0) {
            const double left = mediaSeconds - piece.start;
            if (left <= 0) {
                ++cut.beyondMedia;
                continue;
            }
            seconds = piece.seconds > 0 ? std::min(piece.seconds, left) : left;
        }
        cut.step.commands.append(piece.command);
        cut.step.expect(piece.path, ExpectedMedia::lasting(false, false, seconds).keepsPicture().keepsSound());
        if (!piece.isGap)
            cut.step.outputRules.last().leftOutBelowBytes = kSmallestCuePiece;
    }
    return cut;
}

} // namespace

QString cutSizeText(qint64 bytes)
{
    return numberText(round3(bytes / 1024.0 / 1024.0)) + QStringLiteral("Mb");
}

QString cutRunningText(const QString &size, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("状态：本节自动分割处理中...") + size + counters(cue, cues, pair, pairs);
}

QString cutDoneText(const QString &size, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("状态：本节自动分割处理Ok！") + size + counters(cue, cues, pair, pairs);
}

QString cutFailedText(const QString &reason, qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("状态：本节自动分割失败！") + counters(cue, cues, pair, pairs)
           + (reason.isEmpty() ? QString() : QStringLiteral("；") + reason);
}

PairFields pairFieldsFor(const PairEntry &entry, const QString &outputFolder)
{
    PairFields f;
    f.mediaPath = entry.media;
    const QString name = QFileInfo(entry.media).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    f.baseName = dot < 0 ? name : name.left(dot);
    f.mediaExt = dot < 0 ? QString() : name.mid(dot).toLower();
    f.pieceFolder = pathInFolder(outputFolder, safeFileName(f.baseName));
    f.kind = subtitleKindOf(entry.subtitle);
    return f;
}

CutJobResult runCutJob(JobRunner &runner, const CutJobInput &input, const CutJobCallbacks &callbacks)
{
    CutJobResult result;
    const auto status = [&callbacks](const QString &text) {
        if (callbacks.status)
            callbacks.status(text);
    };
    result.refusal = outputFolderProblem(input.outputFolder);
    if (!result.refusal.isEmpty())
        return result;

    QStringList sources;
    for (const PairEntry &pair : input.pairs)
        sources << pair.media << pair.subtitle;
    runner.setProtectedInputs(sources);
    runner.beginJob();

    // What the progress line shows while a cue's runs are waited for.
    QString watched;
    QString size;
    qsizetype cue = 0, cues = 0, row = 0;
    const qsizetype rows = input.pairs.size();
    // The piece grows under the temporary name the runner writes it to.
    runner.setProgressHandler([&](const QString &, const QString &) {
        const QString file = runner.fileBeingWritten(watched);
        if (QFileInfo(file).isFile())
            size = cutSizeText(fileSize(file));
        status(cutRunningText(size, cue, cues, row, rows));
    });
    // Every text of a cue's end shows its size text; the next cue's running
    // text shows it too until its piece can be read.
    const auto cueDone = [&](const QString &sizeText) {
        size = sizeText;
        status(cutDoneText(size, cue, cues, row, rows));
    };

    const auto failed = [&result](const QString &why) {
        ++result.piecesFailed;
        result.failures << why;
    };

    CutJobState state;
    state.pieceCounter = 1;
    for (qsizetype i = 0; i < rows && !result.stopped; ++i) {
        const PairEntry &entry = input.pairs.at(i);
        row = i + 1;
        runner.beginRow();
        if (callbacks.rowStarted)
            callbacks.rowStarted(static_cast<int>(i));
        const PairFields pair = pairFieldsFor(entry, input.outputFolder);
        const QFileInfo folderInfo(pair.pieceFolder);
        // A media file cut off (a partial download) gives pieces cut off, or
        // the last part of it again: nothing is cut from it.
        const SourceFacts media = GetSourceFacts(entry.media);
        if (media.truncated) {
            const QString problem = cutOffSourceText(entry.media);
            result.problems << problem;
            status(QStringLiteral("状态：") + problem);
        } else if (!folderInfo.isDir() && !QDir().mkpath(pair.pieceFolder)) {
            const QString problem = QStringLiteral("无法创建目录：") + pair.pieceFolder;
            result.problems << problem;
            status(QStringLiteral("状态：") + problem);
        } else {
            const CueReading reading = ParseSubtitleCues(entry.subtitle, [&status](qsizetype line, qsizetype lines) {
                if (line == lines || line % 500 == 0)
                    status(cueProgressText(line, lines));
            });
            if (!reading.ok()) {
                result.problems << reading.problem;
                status(QStringLiteral("状态：") + reading.problem);
            }
            cues = reading.cues.size();
            state.leadDone = false;
            for (qsizetype j = 0; j < cues; ++j) {
                const SubtitleCue &c = reading.cues.at(j);
                const SubtitleCue *next = j + 1 < cues ? &reading.cues.at(j + 1) : nullptr;
                const CutOptions options = input.options ? input.options() : CutOptions{};
                const CuePieces pieces = BuildCuePieces(pair, c, next, options, state, runner.protectedInputs());
                cue = j + 1;
                watched = pieces.cuePath;
                if (pieces.cueSkipped)
                    ++result.cuesSkipped;
                if (pieces.runs.isEmpty()) {
                    cueDone(QStringLiteral("0"));
                    continue;
                }
                const CueStep cut = cueStep(pieces, media.seconds);
                const QString beyond = cut.beyondMedia > 0 ? beyondMediaText(c) : QString();
                for (int k = 0; k < cut.beyondMedia; ++k)
                    failed(beyond);
                if (cut.step.commands.isEmpty()) {
                    status(cutFailedText(beyond, cue, cues, row, rows));
                    continue;
                }
                const StepOutcome outcome = runner.runStep(cut.step);
                const RowState rs = rowStateFrom(outcome);
                if (rs == RowState::Stopped) {
                    result.stopped = true;
                    break;
                }
                if (rs != RowState::Ok) {
                    for (qsizetype k = 0; k < cut.step.commands.size(); ++k)
                        failed(outcome.detail.section(u'\n', -1));
                    status(cutFailedText(failureReason(outcome.detail), cue, cues, row, rows));
                    continue;
                }
                result.piecesMade += static_cast<int>(cut.step.commands.size());
                if (!beyond.isEmpty()) {
                    status(cutFailedText(beyond, cue, cues, row, rows));
                    continue;
                }
                if (pieces.cueSkipped) {
                    cueDone(QStringLiteral("0"));
                    continue;
                }
                // A cue piece under 1 KB holds nothing worth keeping: the
                // runner left it out, and a piece of that name stays as it was.
                const auto leftOut =
                    std::find_if(outcome.leftOut.cbegin(), outcome.leftOut.cend(),
                                 [&](const LeftOutFile &f) { return f.path == QDir::cleanPath(watched); });
                if (leftOut != outcome.leftOut.cend()) {
                    --result.piecesMade;
                    ++result.cuesSkipped;
                    cueDone(numberText(round3(leftOut->bytes / 1024.0)));
                } else {
                    cueDone(cutSizeText(fileSize(watched)));
                }
            }
            state.leadDone = false;
        }
        if (!input.batch)
            break;
    }
    runner.setProgressHandler({});
    return result;
}

} // namespace vtr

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

#include <cmath>

namespace vtr {

namespace {

QString counters(qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("；%1/%2之%3/%4").arg(cue).arg(cues).arg(pair).arg(pairs);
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

QString cutFailedText(qsizetype cue, qsizetype cues, qsizetype pair, qsizetype pairs)
{
    return QStringLiteral("状态：本节自动分割失败！") + counters(cue, cues, pair, pairs);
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
    runner.setProgressHandler([&](const QString &, const QString &) {
        if (QFileInfo(watched).isFile())
            size = cutSizeText(fileSize(watched));
        status(cutRunningText(size, cue, cues, row, rows));
    });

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
        if (GetSourceFacts(entry.media).truncated) {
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
                size.clear();
                if (pieces.cueSkipped)
                    ++result.cuesSkipped;
                if (pieces.runs.isEmpty()) {
                    status(cutDoneText(QStringLiteral("0"), cue, cues, row, rows));
                    continue;
                }
                JobStep step;
                step.stage = QStringLiteral("本节自动分割处理中...");
                for (const CuePiece &piece : pieces.runs)
                    step.commands.append(piece.command);
                const StepOutcome outcome = runner.runStep(step);
                const RowState rs = rowStateFrom(outcome);
                if (rs == RowState::Stopped) {
                    result.stopped = true;
                    break;
                }
                if (rs != RowState::Ok) {
                    result.piecesFailed += static_cast<int>(pieces.runs.size());
                    status(cutFailedText(cue, cues, row, rows) + outcome.detail.section(u'\n', -1));
                    continue;
                }
                result.piecesMade += static_cast<int>(pieces.runs.size());
                if (pieces.cueSkipped) {
                    status(cutDoneText(QStringLiteral("0"), cue, cues, row, rows));
                    continue;
                }
                // A cue piece under 1 KB holds nothing worth keeping.
                const qint64 bytes = fileSize(watched);
                const double kb = round3(bytes / 1024.0);
                if (kb < 1) {
                    if (outputRefusal(watched, sources).isEmpty())
                        QFile::remove(watched);
                    --result.piecesMade;
                    ++result.cuesSkipped;
                    status(cutDoneText(numberText(kb), cue, cues, row, rows));
                } else {
                    status(cutDoneText(cutSizeText(bytes), cue, cues, row, rows));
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

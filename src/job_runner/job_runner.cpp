#include "job_runner/job_runner.h"

#include "job_runner/option_args.h"
#include "job_runner/output_check.h"
#include "job_runner/output_guard.h"
#include "job_runner/source_check.h"
#include "job_runner/tool_failure.h"
#include "shared/background_call.h"
#include "shared/media_probe.h"
#include "shared/system_services.h"
#include "shared/text_file.h"
#include "shared/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vtr {

namespace {
constexpr int kDetailLines = 5;
// The tool's closing statistics follow a failed write or the cause of a
// failure: the lines searched for either reach back past them.
constexpr int kDiskFullLines = 40;
constexpr int kCauseLines = 40;
// Files read at once: each read is a few milliseconds, most of it the media
// library opening the file, so a handful of threads take ten files in the
// time of about three.
constexpr int kSideBySideReads = 4;

// Why a tool run failed: its refusal, else its log up to the line that names
// the cause (toolFailureDetail). A tool the system ended (a signal) wrote no
// reason of its own, so the last line says so and names the signal; the
// log's last line (often the command line) would stand as the reason otherwise.
QString failedRunDetail(const ToolRunResult &r)
{
    if (!r.refusal.isEmpty())
        return r.refusal;
    if (r.crashed) {
        const QString log = r.lastLogLines(kDetailLines);
        return log + (log.isEmpty() ? QString() : QStringLiteral("\n"))
               + QStringLiteral("媒体工具异常结束（信号 %1）").arg(r.exitCode);
    }
    // The tool's output is its last argument.
    return toolFailureDetail(r.lastLogLines(kCauseLines), r.exitCode, r.toolName,
                             r.arguments.isEmpty() ? QString() : r.arguments.last());
}

// A name for an output while it is being written: hidden, in the output's own
// folder (so the rename is one step on one volume), with the output's
// extension (the tool picks the format by it), and not taken.
QString temporaryNameFor(const QString &output)
{
    const QFileInfo info(output);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (;;) {
        const QString name = QStringLiteral(".vtr-%1%2")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(suffix);
        const QString path = QDir(info.absolutePath()).filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

// Puts a finished output in place, replacing a file of that name in one step.
bool replaceWith(const QString &temporary, const QString &output)
{
    std::error_code error;
    std::filesystem::rename(QFileInfo(temporary).filesystemAbsoluteFilePath(),
                            QFileInfo(output).filesystemAbsoluteFilePath(), error);
    return !error;
}
} // namespace

JobRunner::JobRunner(QString workDir, QString logDir)
    : m_workDir(std::move(workDir))
    , m_tools(std::make_unique<ToolRunner>(std::move(logDir)))
{
}

JobRunner::~JobRunner() = default;

void JobRunner::setProtectedInputs(const QStringList &paths)
{
    m_protected = paths;
    m_guarded = FileSet(m_protected);
    m_guarded.add(m_written);
}

void JobRunner::beginJob()
{
    m_written.clear();
    m_writtenFiles = FileSet();
    m_guarded = FileSet(m_protected);
    m_jobStart = QDateTime::currentDateTime();
    m_fileStart = m_jobStart;
    m_lastTotal.clear();
    m_lastSize.clear();
    m_stoppedTool.clear();
    m_inputFacts.clear();
}

void JobRunner::beginRow(const QString &rowCounter)
{
    m_fileStart = QDateTime::currentDateTime();
    m_rowCounter = rowCounter;
}

void JobRunner::noteWritten(const QString &path)
{
    m_written += path;
    m_writtenFiles.add(path);
    m_guarded.add(path);
}

void JobRunner::endJob()
{
    for (const QString &path : std::as_const(m_intermediates)) {
        if (!m_protected.contains(path))
            QFile::remove(path);
    }
    m_intermediates.clear();
}

void JobRunner::addScratchFolder(const QString &folder)
{
    if (!folder.trimmed().isEmpty() && !m_scratchFolders.contains(folder))
        m_scratchFolders += folder;
}

bool JobRunner::isIntermediate(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (isSameFile(folder, m_workDir))
        return true;
    return std::any_of(m_scratchFolders.cbegin(), m_scratchFolders.cend(),
                       [&](const QString &scratch) { return isSameFile(folder, scratch); });
}

void JobRunner::noteIntermediate(const QString &path)
{
    if (isIntermediate(path) && !m_intermediates.contains(path))
        m_intermediates += path;
}

ElapsedTimes JobRunner::elapsed() const
{
    return GetElapsedTimes(m_fileStart, m_jobStart);
}

QString JobRunner::resolve(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(m_workDir).absoluteFilePath(path));
}

RowStatus JobRunner::rowStatus(RowState state, const QString &stage, const QString &doneText, const QString &progress,
                               const QString &detail) const
{
    return {state, stage, doneText, progress, elapsed().file(), detail, m_elapsedLabel, {}};
}

QString JobRunner::fileBeingWritten(const QString &output) const
{
    const QString resolved = resolve(output);
    return m_writingAs.value(resolved, resolved);
}

QString JobRunner::progressOf(const JobStep &step)
{
    if (!step.progressText.isEmpty())
        return step.progressText;
    if (step.progressOf)
        return step.progressOf();
    QStringList paths = step.sizePaths;
    if (paths.isEmpty())
        paths = {mainOutput(step)};
    qint64 bytes = 0;
    bool any = false;
    for (const QString &path : paths) {
        const QFileInfo info(fileBeingWritten(path));
        if (info.isFile()) {
            bytes += info.size();
            any = true;
        }
    }
    // While nothing is there yet the size keeps its last value.
    if (any)
        m_lastSize = sizeText(bytes, step.sizeUnit);
    return m_lastSize;
}

void JobRunner::report(const JobStep &step)
{
    const ElapsedTimes t = elapsed();
    m_lastTotal = t.total();
    const QString progress = progressOf(step);
    if (m_progress)
        m_progress(statusCellText({RowState::Running, step.stage, {}, progress, t.file(), {}, m_elapsedLabel, {}}),
                   statusPanelText(step.stage, panelProgressText(step.rowCounter, progress, m_rowCounter), t.total()));
}

QString JobRunner::runPostActions(const JobStep &step) const
{
    QString problems;
    for (const PostAction &action : step.postActions) {
        switch (action.kind) {
        case PostAction::Kind::CopyFileDate:
            if (!CopyFileDate(resolve(action.from), resolve(action.to)))
                problems += QStringLiteral("无法复制文件日期：") + action.to;
            break;
        }
    }
    return problems;
}

KeptThread &JobRunner::outputReader()
{
    if (!m_outputReader)
        m_outputReader = std::make_unique<KeptThread>();
    return *m_outputReader;
}

JobRunner::StepInputs JobRunner::readStepInputs(const JobStep &step, const QString &listPath, const QStringList &listed)
{
    // The files each command reads; a concat list stands for its entries,
    // each as often as it is listed (a sound looped by its list).
    QList<QStringList> perCommand;
    QStringList all;
    for (const QString &entry : listed) {
        if (!all.contains(entry))
            all += entry;
    }
    for (const ToolCommand &command : step.commands) {
        QStringList files;
        const QStringList inputs = command.inputs();
        const bool readsList =
            !listPath.isEmpty()
            && std::any_of(inputs.cbegin(), inputs.cend(), [&](const QString &in) { return resolve(in) == listPath; });
        if (readsList)
            files = listed;
        for (const QString &in : inputs) {
            const QString path = resolve(in);
            if (!path.isEmpty() && path != listPath && !files.contains(path))
                files += path;
        }
        for (const QString &file : std::as_const(files)) {
            if (!all.contains(file))
                all += file;
        }
        perCommand += files;
    }

    // Each file is read once a job while it stays as it was: a split reads
    // its source once, not once a piece, and a source replaced while the job
    // runs is read again.
    StepInputs result;
    for (const QString &file : std::as_const(all)) {
        if (const QString problem = sourceFileProblem(file, false); !problem.isEmpty()) {
            result.problem = problem + QStringLiteral("：") + file;
            return result;
        }
    }
    // The facts by the names the commands and the list give, whatever form
    // the runner keeps them under.
    const QList<SourceFacts> read = sourceFacts(all);
    QHash<QString, SourceFacts> factsOf;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (read.at(i).truncated) {
            result.problem = cutOffSourceText(all.at(i));
            return result;
        }
        factsOf.insert(all.at(i), read.at(i));
    }
    // What the inputs of a command hold together bounds its outputs; a
    // command with an input of unknown length (a picture), or one that
    // repeats an input ("-stream_loop"), has no bound. The streams they
    // hold are what an output that keeps them must hold.
    for (qsizetype i = 0; i < step.commands.size(); ++i) {
        const bool repeats = step.commands.at(i).arguments().contains(QStringLiteral("-stream_loop"));
        double hold = 0;
        bool bounded = true;
        InputStreams streams;
        for (const QString &file : perCommand.at(i)) {
            const SourceFacts facts = factsOf.value(file);
            streams.video = streams.video || facts.videoStreams > 0;
            streams.audio = streams.audio || facts.audioStreams > 0;
            bounded = bounded && !repeats && facts.seconds > 0;
            hold += facts.seconds;
        }
        for (const QString &out : step.commands.at(i).outputs()) {
            result.hold.insert(resolve(out), bounded ? hold : 0);
            result.streams.insert(resolve(out), streams);
        }
    }
    return result;
}

QList<SourceFacts> JobRunner::sourceFacts(const QStringList &paths)
{
    QStringList files;
    QStringList unread;
    QList<QFileInfo> unreadInfo; // as the files were before the read
    for (const QString &path : paths) {
        const QString file = resolve(path);
        files += file;
        const QFileInfo info(file);
        const auto known = m_inputFacts.constFind(file);
        if ((known == m_inputFacts.cend() || known->size != info.size() || known->modified != info.lastModified())
            && !unread.contains(file)) {
            unread += file;
            unreadInfo += info;
        }
    }
    if (!unread.isEmpty()) {
        const QList<SourceFacts> facts = resultWhileEventsTurn(outputReader(), [unread] {
            QList<SourceFacts> read(unread.size());
            forEachSideBySide(int(unread.size()), kSideBySideReads,
                              [&](int i) { read[i] = GetSourceFacts(unread.at(i)); });
            return read;
        });
        for (qsizetype i = 0; i < unread.size(); ++i)
            m_inputFacts.insert(unread.at(i), {unreadInfo.at(i).size(), unreadInfo.at(i).lastModified(), facts.at(i)});
    }
    QList<SourceFacts> result;
    for (const QString &file : std::as_const(files))
        result += m_inputFacts.value(file).facts;
    return result;
}

StepOutcome JobRunner::runStep(const JobStep &step)
{
    StepOutcome outcome;
    if (stopRequested()) {
        outcome.stopped = true;
        return outcome;
    }
    if (step.commands.isEmpty()) {
        outcome.refusal = outcome.detail = QStringLiteral("没有要运行的命令");
        return outcome;
    }

    // Every output (and the list file) is checked before anything runs or
    // is removed. The list's entries are read by the run like its inputs.
    QStringList listed;
    for (const QString &entry : step.concatEntries)
        listed += resolve(entry);
    const QString listPath = resolve(step.concatListPath);
    // The step's own inputs are guarded as well; they are few, the run's are
    // many, so they are looked up apart.
    const auto refusalFor = [this](const QString &path, const FileSet &stepInputs) {
        const QString refusal = outputRefusal(path, m_guarded);
        // A clash with a result of this run is no clash with a source.
        if (!refusal.isEmpty() && m_writtenFiles.contains(path))
            return sameRunOutputRefusal(path);
        if (!refusal.isEmpty() || !stepInputs.contains(path))
            return refusal;
        return QStringLiteral("输出文件与源文件相同，已跳过：") + path;
    };
    FileSet stepInputs(listed);
    if (!listPath.isEmpty()) {
        const QString refusal = refusalFor(listPath, stepInputs);
        if (!refusal.isEmpty()) {
            outcome.refusal = outcome.detail = refusal;
            return outcome;
        }
        stepInputs.add(listPath);
    }
    QStringList outputs;
    for (const ToolCommand &command : step.commands) {
        FileSet commandInputs = stepInputs;
        for (const QString &in : command.inputs())
            commandInputs.add(resolve(in));
        for (const QString &out : command.outputs()) {
            const QString path = resolve(out);
            const QString refusal = refusalFor(path, commandInputs);
            if (!refusal.isEmpty()) {
                outcome.refusal = outcome.detail = refusal;
                return outcome;
            }
            if (outputs.contains(path)) {
                outcome.refusal = outcome.detail = QStringLiteral("输出文件重名：") + path;
                return outcome;
            }
            outputs += path;
        }
    }
    // Every output has its rule: a step that says nothing of an output
    // cannot have it judged, so it does not run.
    QList<OutputRule> rules;
    for (const QString &path : std::as_const(outputs)) {
        const auto rule = std::find_if(step.outputRules.cbegin(), step.outputRules.cend(),
                                       [&](const OutputRule &r) { return resolve(r.path) == path; });
        if (rule == step.outputRules.cend()) {
            outcome.refusal = outcome.detail = QStringLiteral("步骤没有说明输出文件应是什么，未运行：") + path;
            return outcome;
        }
        rules += *rule;
    }
    // Temp files are the step's own intermediates: only those in the work
    // folder are removed, never a file elsewhere.
    QStringList stepTemps;
    for (const QString &temp : step.tempFiles) {
        const QString path = resolve(temp);
        stepTemps += path;
        if (isIntermediate(path) && outputRefusal(path, m_guarded).isEmpty()) {
            QFile::remove(path);
            noteIntermediate(path);
        }
    }
    if (!listPath.isEmpty()) {
        QString error;
        noteIntermediate(listPath);
        if (!writeConcatList(listPath, step.concatEntries, &error)) {
            outcome.refusal = outcome.detail = error;
            return outcome;
        }
    }
    // Every file the commands read is there, readable and whole before the
    // tool runs: a cut-off input gives a cut-off output or the wrong one.
    const StepInputs inputs = readStepInputs(step, listPath, listed);
    if (!inputs.problem.isEmpty()) {
        outcome.refusal = outcome.detail = inputs.problem;
        return outcome;
    }

    // Every output is written under a temporary name; the final names are
    // touched only after a good run.
    m_writingAs.clear();
    for (const QString &path : outputs)
        m_writingAs.insert(path, temporaryNameFor(path));
    const auto removeOutputs = [this] {
        for (const QString &temporary : std::as_const(m_writingAs))
            QFile::remove(temporary);
        m_writingAs.clear();
    };
    QList<ToolCommand> commands;
    for (const ToolCommand &command : step.commands)
        commands +=
            command.withOutputsRenamed([this](const QString &out) { return m_writingAs.value(resolve(out), out); });

    m_lastSize.clear();
    report(step);
    bool allStarted = true;
    for (const ToolCommand &command : std::as_const(commands)) {
        if (!m_tools->start(step.toolName, command, m_workDir)) {
            allStarted = false;
            break;
        }
    }
    if (!allStarted) {
        m_tools->stopAll();
        const QList<ToolRunResult> results = m_tools->takeResults();
        outcome.detail = QStringLiteral("无法启动 ") + step.toolName;
        for (const ToolRunResult &r : results) {
            if (!r.refusal.isEmpty())
                outcome.detail = r.refusal;
        }
        removeOutputs();
        return outcome;
    }

    const ToolRunner::WaitEnd end = m_tools->wait(
        step.toolName, [this, &step] { report(step); }, [this] { return stopRequested(); });
    if (end == ToolRunner::WaitEnd::Stopped) {
        // Every process this step started ends now; what they wrote is partial.
        m_tools->stopAll();
        m_tools->takeResults();
        m_stoppedTool = step.toolName;
        outcome.stopped = true;
        outcome.progress = m_lastSize.isEmpty() ? step.progressText : m_lastSize;
        removeOutputs();
        return outcome;
    }

    const QList<ToolRunResult> results = m_tools->takeResults();
    outcome.started = !results.isEmpty();
    outcome.toolOk = !results.isEmpty();
    for (const ToolRunResult &r : results) {
        outcome.started = outcome.started && r.started;
        if (!r.ok()) {
            outcome.toolOk = false;
            if (outcome.detail.isEmpty())
                outcome.detail = failedRunDetail(r);
        }
    }
    // A full disk can end the tool well all the same; its output is cut off.
    for (const ToolRunResult &r : results) {
        const QString lines = r.started ? r.lastLogLines(kDiskFullLines) : QString();
        if (!saysDiskFull(lines))
            continue;
        QString named = outputs.isEmpty() ? resolve(step.writesInto) : outputs.value(0);
        for (const QString &path : std::as_const(outputs)) {
            if (lines.contains(m_writingAs.value(path)))
                named = path;
        }
        outcome.toolOk = false;
        outcome.detail = lines + u'\n' + diskFullText(named);
        break;
    }
    // The tool names the outputs by the temporary names they are written
    // under; the user knows them by their own.
    for (auto it = m_writingAs.cbegin(); it != m_writingAs.cend(); ++it)
        outcome.detail.replace(it.value(), it.key());
    if (!outcome.toolOk) {
        // A source that went away or holds nothing is the reason to show,
        // whatever the tool wrote about it.
        QStringList inputs = listed;
        for (const ToolCommand &command : step.commands) {
            for (const QString &in : command.inputs())
                inputs += resolve(in);
        }
        if (const QString missing = inputFilesProblem(inputs); !missing.isEmpty())
            outcome.detail += (outcome.detail.isEmpty() ? QString() : QStringLiteral("\n")) + missing;
    }
    if (outcome.toolOk) {
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            const QString &path = outputs.at(i);
            const QFileInfo info(m_writingAs.value(path));
            if (!info.isFile() || info.size() == 0) {
                outcome.outputsMade = false;
                outcome.detail = QStringLiteral("没有生成输出文件：") + path;
                break;
            }
            if (info.size() < rules.at(i).leftOutBelowBytes) {
                QFile::remove(m_writingAs.value(path));
                m_writingAs.remove(path);
                outcome.leftOut.append({path, info.size()});
            }
        }
    }
    // The tool's exit code says nothing of what it left: every media output
    // is read before it replaces anything (one probe each, two when its
    // headers state no length), on the reader's thread while the window turns.
    if (outcome.toolOk && outcome.outputsMade && !outputReadsSkipped()) {
        struct Judged {
            ExpectedMedia expected;
            QString file;
            QString path;
            double inputsHold;
            bool encodedPicture;
        };
        // A picture the tool encoded (not copied) must be one that plays.
        QSet<QString> encoded;
        for (const ToolCommand &command : step.commands) {
            if (copiesPicture(command.arguments()))
                continue;
            for (const QString &out : command.outputs())
                encoded.insert(resolve(out));
        }
        QList<Judged> judged;
        for (qsizetype i = 0; i < outputs.size(); ++i) {
            const OutputRule &rule = rules.at(i);
            const QString &path = outputs.at(i);
            if (rule.kind == OutputRule::Kind::Media && rule.media && m_writingAs.contains(path))
                judged.append({withKeptStreams(*rule.media, inputs.streams.value(path)), m_writingAs.value(path), path,
                               inputs.hold.value(path), encoded.contains(path)});
        }
        if (!judged.isEmpty()) {
            const QString problem = resultWhileEventsTurn(outputReader(), [judged] {
                for (const Judged &j : judged) {
                    const std::optional<MediaShape> shape = readOutputShape(j.expected, j.file);
                    QString problem = outputMediaProblem(j.expected, shape, j.path, j.inputsHold);
                    if (problem.isEmpty() && shape && j.encodedPicture)
                        problem = h264PictureProblem(*shape, j.path);
                    if (!problem.isEmpty())
                        return problem;
                }
                return QString();
            });
            if (!problem.isEmpty()) {
                outcome.outputsMade = false;
                outcome.detail = problem;
            }
        }
    }
    if (rowStateFrom(outcome) != RowState::Ok) {
        removeOutputs();
        return outcome;
    }
    outcome.progress = progressOf(step);
    for (const QString &path : outputs) {
        const QString temporary = m_writingAs.value(path);
        if (!QFileInfo::exists(temporary))
            continue; // an output the tool was free not to write
        if (!replaceWith(temporary, path)) {
            outcome.outputsMade = false;
            outcome.detail = QStringLiteral("无法保存输出文件：") + path;
            removeOutputs();
            return outcome;
        }
        m_writingAs.remove(path);
        // Only what the step names as its own fixed-name files is an
        // intermediate: a result written into the work folder (the default
        // output folder) stays a result.
        if (isIntermediate(path) && stepTemps.contains(path)) {
            noteIntermediate(path);
        } else {
            m_written += path;
            m_writtenFiles.add(path);
            m_guarded.add(path);
        }
    }
    m_writingAs.clear();
    outcome.detail = runPostActions(step);
    return outcome;
}

} // namespace vtr

#include "job_runner/job_runner.h"

#include "job_runner/output_guard.h"
#include "shared/tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vtr {

namespace {
constexpr int kDetailLines = 5;
} // namespace

JobRunner::JobRunner(QString workDir, QString logDir)
    : m_workDir(std::move(workDir))
    , m_tools(std::make_unique<ToolRunner>(std::move(logDir)))
{
}

JobRunner::~JobRunner() = default;

void JobRunner::beginJob()
{
    m_jobStart = QDateTime::currentDateTime();
    m_fileStart = m_jobStart;
    m_lastTotal.clear();
    m_lastSize.clear();
    m_stoppedTool.clear();
}

void JobRunner::beginRow() { m_fileStart = QDateTime::currentDateTime(); }

ElapsedTimes JobRunner::elapsed() const { return GetElapsedTimes(m_fileStart, m_jobStart); }

QString JobRunner::resolve(const QString &path) const
{
    if (path.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(m_workDir).absoluteFilePath(path));
}

RowStatus JobRunner::rowStatus(RowState state, const QString &stage, const QString &doneText,
                               const QString &progress, const QString &detail) const
{
    return {state, stage, doneText, progress, elapsed().file(), detail};
}

void JobRunner::report(const JobStep &step, const QString &stage)
{
    const ElapsedTimes t = elapsed();
    m_lastTotal = t.total();
    QString progress = step.progressText;
    if (progress.isEmpty()) {
        const QStringList outs = step.commands.isEmpty() ? QStringList() : step.commands.last().outputs();
        if (!outs.isEmpty()) {
            const QFileInfo info(resolve(outs.first()));
            if (info.exists())
                m_lastSize = sizeText(info.size(), step.sizeUnit);
        }
        progress = m_lastSize;
    }
    if (m_progress)
        m_progress(statusCellText({RowState::Running, stage, {}, progress, t.file(), {}}),
                   statusPanelText(stage, progress, t.total()));
}

StepOutcome JobRunner::runStep(const JobStep &step, const QString &stage)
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

    // Every output is checked before anything runs or is removed.
    QStringList outputs;
    for (const ToolCommand &command : step.commands) {
        QStringList guarded = m_protected;
        for (const QString &in : command.inputs())
            guarded += resolve(in);
        for (const QString &out : command.outputs()) {
            const QString path = resolve(out);
            const QString refusal = outputRefusal(path, guarded);
            if (!refusal.isEmpty()) {
                outcome.refusal = outcome.detail = refusal;
                return outcome;
            }
            outputs += path;
        }
    }
    for (const QString &temp : step.tempFiles) {
        const QString path = resolve(temp);
        if (!path.isEmpty() && outputRefusal(path, m_protected).isEmpty())
            QFile::remove(path);
    }

    const auto removeOutputs = [&outputs] {
        for (const QString &path : outputs)
            QFile::remove(path);
    };

    m_lastSize.clear();
    report(step, stage);
    bool allStarted = true;
    for (const ToolCommand &command : step.commands) {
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
        step.toolName, [this, &step, &stage] { report(step, stage); }, [this] { return stopRequested(); });
    if (end == ToolRunner::WaitEnd::Stopped) {
        // Every process this step started ends now; what they wrote is partial.
        m_tools->stopAll();
        m_tools->takeResults();
        m_stoppedTool = step.toolName;
        outcome.stopped = true;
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
                outcome.detail = r.refusal.isEmpty() ? r.lastLogLines(kDetailLines) : r.refusal;
            if (outcome.detail.isEmpty())
                outcome.detail = r.crashed ? QStringLiteral("程序异常结束")
                                           : QStringLiteral("退出码 %1").arg(r.exitCode);
        }
    }
    if (outcome.toolOk && step.expectOutputs) {
        for (const QString &path : outputs) {
            const QFileInfo info(path);
            if (!info.isFile() || info.size() == 0) {
                outcome.outputsMade = false;
                outcome.detail = QStringLiteral("没有生成输出文件：") + path;
                break;
            }
        }
    }
    if (rowStateFrom(outcome) != RowState::Ok)
        removeOutputs();
    return outcome;
}

} // namespace vtr

#include "job_runner/row_status.h"

#include "shared/numbers.h"

namespace vtr {

RowState rowStateFrom(const StepOutcome &outcome)
{
    if (outcome.stopped)
        return RowState::Stopped;
    if (!outcome.refusal.isEmpty() || !outcome.started || !outcome.toolOk || !outcome.outputsMade)
        return RowState::Failed;
    return RowState::Ok;
}

QString statusCellText(const RowStatus &status)
{
    const QString tail = status.progress + QStringLiteral("；") + status.elapsed;
    switch (status.state) {
    case RowState::Pending:
        return {};
    case RowState::Running:
        return status.stage + tail;
    case RowState::Ok:
        return status.doneText + tail;
    case RowState::Failed:
        return status.stage + QStringLiteral("失败");
    case RowState::Stopped:
        return QStringLiteral("已终止！") + tail;
    }
    return {};
}

QString statusPanelText(const QString &stage, const QString &progress, const QString &totalElapsed)
{
    return QStringLiteral("状态：") + stage + progress + QStringLiteral("；") + totalElapsed;
}

QString sizeText(qint64 bytes, SizeUnit unit)
{
    const double scaled = unit == SizeUnit::Mb ? bytes / 1024.0 / 1024.0 : bytes / 1024.0;
    const double rounded = static_cast<double>(roundHalfEven(scaled * 100.0)) / 100.0;
    return numberText(rounded) + (unit == SizeUnit::Mb ? QStringLiteral("Mb") : QStringLiteral("kb"));
}

QString finishQuestion(bool stopped, int failedRows)
{
    QString head = stopped ? QStringLiteral("处理已终止") : QStringLiteral("处理完毕");
    if (failedRows > 0)
        head += QStringLiteral("，%1个文件处理失败").arg(failedRows);
    return head + QStringLiteral("！  要打开输出目录吗？");
}

} // namespace vtr

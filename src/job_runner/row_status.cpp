/*
 * Turns a step's outcome and a row's texts into what the media grid's status cell, status panel 4
 * and the end-of-run question show. rowStateFrom picks the state. statusCellText builds the cell
 * and, for a failed row, calls failureReason to reduce the tool's detail to one short line. The
 * other functions only join given pieces and keep no state.
 */
#include "job_runner/row_status.h"

#include "shared/numbers.h"

#include <QRegularExpression>

namespace vtr {

namespace {

// Lines that say nothing of the cause: those the tool closes a failed run
// with, and the program's advice after its reason ("请重新指定输出目录！").
bool isClosingLine(const QString &line)
{
    // The tool's closing line must match whole, the others by their start; blank lines never reach
    // here because failureReason drops them first.
    return line == QLatin1String("Conversion failed!") || line.startsWith(QLatin1String("Exiting normally"))
           || line.startsWith(u'请');
}

// "/a/b/clip.mp4" -> "clip.mp4"; a text that is no absolute path stays.
QString fileNameOf(const QString &path)
{
    if (!path.startsWith(u'/'))
        return path;
    // A trailing slash is dropped first, so "/a/b/" gives "b" rather than an empty name; "/" alone
    // is kept and gives an empty name.
    const QString trimmed = path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

} // namespace

QString failureReason(const QString &detail)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    static const QRegularExpression componentHead(QStringLiteral("^\\[[^\\]]*@ *0x[0-9A-Fa-f]+\\] *"));
    QStringList lines = detail.split(lineEnd);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    if (lines.isEmpty())
        return {};
    // If every line is a closing line, the last one is used, so such a detail still yields a
    // reason.
    QString line = lines.last();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!isClosingLine(*it)) {
            line = *it;
            break;
        }
    }
    line.remove(componentHead);
    // The tool names a file as "<path>: <what>", the program as "<what>：<path>".
    if (line.startsWith(u'/')) {
        // For example, "/v/a.mp4: No such file or directory" becomes "a.mp4: No such file or
        // directory".
        const qsizetype colon = line.lastIndexOf(QLatin1String(": "));
        if (colon > 0)
            line = fileNameOf(line.left(colon)) + line.mid(colon);
    } else if (const qsizetype colon = line.indexOf(QStringLiteral("：/")); colon >= 0) {
        // colon + 1 keeps the full-width colon in the head and hands the path to fileNameOf:
        // "无法写入：/out/a.mp4" becomes "无法写入：a.mp4".
        line = line.left(colon + 1) + fileNameOf(line.mid(colon + 1));
    }
    if (line.size() > kFailureReasonLength) {
        // With the limit of 60, 59 code units are kept and "…" is added; if unit 59 is a high
        // surrogate, only 58 are kept, so no surrogate pair is split and the result stays within
        // 60.
        qsizetype keep = kFailureReasonLength - 1;
        if (line.at(keep - 1).isHighSurrogate())
            --keep; // never half a character
        line = line.left(keep) + QStringLiteral("…");
    }
    return line;
}

bool saysDiskFull(const QString &toolLines)
{
    return toolLines.contains(QLatin1String("No space left on device"))
           || toolLines.contains(QLatin1String("Disk quota exceeded"));
}

QString diskFullText(const QString &outputPath)
{
    return QStringLiteral("磁盘空间已满，无法写入输出文件：") + outputPath;
}

RowState rowStateFrom(const StepOutcome &outcome)
{
    // Stopped is checked first, so a step the user stopped shows as Stopped even when its tool
    // also ended badly.
    if (outcome.stopped)
        return RowState::Stopped;
    if (!outcome.refusal.isEmpty() || !outcome.started || !outcome.toolOk || !outcome.outputsMade)
        return RowState::Failed;
    return RowState::Ok;
}

QString statusCellText(const RowStatus &status)
{
    // For example, progress "12.5Mb", an empty label and elapsed "0:01:02" give "12.5Mb；0:01:02";
    // a failed cell uses none of it.
    const QString tail = status.progress + QStringLiteral("；") + status.elapsedLabel + status.elapsed;
    switch (status.state) {
    case RowState::Pending:
        return {};
    case RowState::Running:
        return status.stage + tail;
    case RowState::Ok:
        return status.doneText + tail;
    case RowState::Failed: {
        const QString reason = failureReason(status.detail);
        return status.stage + QStringLiteral("失败") + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
    }
    case RowState::Stopped:
        return QStringLiteral("已终止！") + tail;
    }
    return {};
}

QString statusPanelText(const QString &stage, const QString &progress, const QString &totalElapsed)
{
    return QStringLiteral("状态：") + stage + progress + QStringLiteral("；") + totalElapsed;
}

QString panelProgressText(RowCounter shown, const QString &progress, const QString &counter)
{
    if (counter.isEmpty())
        return progress;
    switch (shown) {
    case RowCounter::None:
        break;
    case RowCounter::AfterProgress:
        return progress + QStringLiteral("；") + counter;
    case RowCounter::InsteadOfProgress:
        return counter;
    }
    return progress;
}

QString rowCounterText(qsizetype row, qsizetype last)
{
    return QStringLiteral("%1/%2").arg(row).arg(last);
}

QString sizeText(qint64 bytes, SizeUnit unit)
{
    // For example, 13107200 bytes in Mb is 12.5; times 100 is 1250, which roundHalfEven keeps, and
    // dividing back gives 12.5, shown as "12.5Mb".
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

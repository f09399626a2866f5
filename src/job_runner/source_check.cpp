/*
 * Checks a source file before a job runs and gives the reason a failed row shows. The cheap checks
 * on the file itself come first, through fileProblem. Only then, and only when asked, is the media
 * probe opened. rowSourceProblem reuses what the probe found when the row was added, so it can
 * skip a new probe.
 */
#include "job_runner/source_check.h"

#include "shared/media_probe.h"

#include <QFileInfo>

namespace vtr {

namespace {

QString fileProblem(const QFileInfo &info)
{
    if (!info.isFile())
        return QStringLiteral("文件不存在");
    if (!info.isReadable())
        return QStringLiteral("文件无法读取");
    // An empty file gets the same text as a file in which the probe finds no stream, without
    // opening it.
    if (info.size() == 0)
        return QStringLiteral("没有媒体流");
    return {};
}

} // namespace

QString sourceFileProblem(const QString &path, bool probeStreams)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("没有源文件");
    const QString problem = fileProblem(QFileInfo(path));
    if (!problem.isEmpty())
        return problem;
    if (!probeStreams)
        return {};
    const SourceFacts facts = GetSourceFacts(path);
    if (facts.truncated)
        return cutOffSourceText(path);
    if (!facts.media)
        return noMediaProblem(facts);
    return {};
}

QString noMediaProblem(const SourceFacts &facts)
{
    return facts.picture ? kPictureSource : QStringLiteral("没有媒体流");
}

QString rowSourceProblem(const MediaRow &row)
{
    const QString path = row.inputPath();
    if (row.truncated) {
        const QString problem = sourceFileProblem(path, false);
        return problem.isEmpty() ? cutOffSourceText(path) : problem;
    }
    // The probe is asked only when the row has no duration and no full picture size. For example,
    // duration 0, width 640 and height 0 asks the probe.
    return sourceFileProblem(path, row.duration <= 0 && (row.width <= 0 || row.height <= 0));
}

QString cutOffSourceText(const QString &path)
{
    return kCutOffSource + QStringLiteral("：") + path;
}

QString inputFilesProblem(const QStringList &inputs)
{
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        if (const QString problem = fileProblem(info); !problem.isEmpty())
            return problem + QStringLiteral("：") + info.fileName();
    }
    return {};
}

} // namespace vtr

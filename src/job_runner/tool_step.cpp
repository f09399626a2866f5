/*
 * Prepares a media-tool step and compares paths so that a job's output never names one of its
 * source files. namesSameFile reduces both paths through comparablePath, and avoidProtectedPath
 * uses it to find a free numbered name.
 */
#include "job_runner/tool_step.h"

#include "job_runner/merge_job.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vtr {

bool prepareToolStep(const ToolStep &step, QString *error)
{
    for (const QString &stale : step.removeBefore)
        QFile::remove(stale); // a file that is not there is fine
    if (!step.concatListPath.isEmpty())
        return writeConcatList(step.concatListPath, step.concatEntries, error);
    return true;
}

namespace {

// Falls back in stages: the file's canonical path when it exists, else its existing folder's
// canonical path plus the name, else the cleaned absolute path.
QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = info.absoluteDir().canonicalPath();
    if (!folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

QString pathInFolder(const QString &folder, const QString &name)
{
    QString base = folder;
    // Trailing slashes are dropped, but a lone "/" is kept: "/out//" gives "/out/a.mp4", and "/"
    // gives "/a.mp4".
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

bool namesSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return comparablePath(a) == comparablePath(b);
}

QString avoidProtectedPath(const QString &path, const QStringList &protectedPaths)
{
    const auto isProtected = [&](const QString &candidate) {
        for (const QString &p : protectedPaths)
            if (namesSameFile(candidate, p))
                return true;
        return false;
    };
    if (!isProtected(path))
        return path;

    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    // "/v/clip.mp4" tries "/v/clip_1.mp4", then "/v/clip_2.mp4"; "/v/.hidden" has no extension and
    // tries "/v/.hidden_1".
    const bool hasExtension = dot > slash + 1; // a leading dot is part of the name
    const QString base = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = base + u'_' + QString::number(n) + extension;
        if (!isProtected(candidate))
            return candidate;
    }
}

} // namespace vtr

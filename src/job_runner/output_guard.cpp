/*
 * Checks output folders and output paths before steps write, and picks a free name when a path is
 * taken. outputFolderProblem and outputRefusal return empty text to allow and a message to refuse.
 * avoidProtectedPath wraps avoidTakenPath with a FileSet lookup.
 */
#include "job_runner/output_guard.h"

#include <QFileInfo>

namespace vtr {

QString outputFolderProblem(const QString &folder)
{
    // A blank folder is reported as unset before any file-system check.
    if (folder.trimmed().isEmpty())
        return QStringLiteral("输出目录未指定，请先指定输出目录！");
    const QFileInfo info(folder);
    // A relative folder is reported as not existing, the same as a missing one.
    if (!info.isAbsolute() || !info.isDir())
        return QStringLiteral("输出目录不存在：") + folder + QStringLiteral("\r\n请重新指定输出目录！");
    if (!info.isWritable())
        return QStringLiteral("输出目录不可写入：") + folder + QStringLiteral("\r\n请重新指定输出目录！");
    return {};
}

QString outputRefusal(const QString &output, const FileSet &protectedInputs)
{
    if (output.trimmed().isEmpty())
        return QStringLiteral("没有输出文件名");
    const QFileInfo info(output);
    if (!info.isAbsolute())
        return QStringLiteral("输出路径不完整：") + output;
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("输出目录不存在：") + info.absolutePath();
    if (info.isDir())
        return QStringLiteral("输出路径是一个文件夹：") + output;
    // The protected-input test comes last, once the path is known to be an absolute non-folder in
    // an existing folder.
    if (protectedInputs.contains(output))
        return QStringLiteral("输出文件与源文件相同，已跳过：") + output;
    return {};
}

QString sameRunOutputRefusal(const QString &output)
{
    return QStringLiteral("输出文件与本次已生成的文件同名，已跳过：") + output;
}

QString pathInFolder(const QString &folder, const QString &name)
{
    // No folder is no path: never the file system root in its place.
    if (folder.trimmed().isEmpty())
        return {};
    QString base = folder;
    // Trailing slashes are dropped but a lone "/" is kept. "/a/b//" with "x" gives "/a/b/x", and
    // "/" with "x" gives "/x".
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base.endsWith(u'/') ? base + name : base + u'/' + name;
}

QString avoidProtectedPath(const QString &path, const FileSet &protectedPaths)
{
    return avoidTakenPath(path,
                          [&protectedPaths](const QString &candidate) { return protectedPaths.contains(candidate); });
}

QString avoidTakenPath(const QString &path, const std::function<bool(const QString &)> &isProtected)
{
    if (!isProtected(path))
        return path;

    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    // "/v/clip.mp4" gives "/v/clip_1.mp4" and "/v/.hidden" gives "/v/.hidden_1". For "/v.d/clip"
    // the dot lies before the slash, so there is no extension.
    const bool hasExtension = dot > slash + 1; // a leading dot is part of the name
    const QString base = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();
    // Counts up from 1 and returns the first candidate the test reports free.
    for (int n = 1;; ++n) {
        const QString candidate = base + u'_' + QString::number(n) + extension;
        if (!isProtected(candidate))
            return candidate;
    }
}

} // namespace vtr

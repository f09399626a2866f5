/*
 * Relates output paths to the volumes that hold them. For a path that may not exist yet, it finds
 * the nearest existing folder above it and asks QStorageInfo about that folder for the free space
 * or the volume root. From that it rebuilds a row's folder below an output folder, and it also
 * supplies the low-space test and the warning text.
 */
#include "special_merge/disk_guard.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace vtr {

namespace {

// The nearest folder of the path that exists (an output folder may not be made yet).
QString existingAncestor(const QString &path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    // Climbs one parent at a time: with only "/mnt/x" present, "/mnt/x/new/out" gives "/mnt/x". At
    // the top, the parent equals the path, and the result is empty.
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            return {};
        p = parent;
    }
    return p;
}

} // namespace

FreeSpaceProbe systemFreeSpaceProbe()
{
    return [](const QString &path) -> std::optional<qint64> {
        const QString existing = existingAncestor(path);
        if (existing.isEmpty())
            return std::nullopt;
        const QStorageInfo info(existing);
        // A volume that cannot be read gives no value rather than a size of 0.
        if (!info.isValid() || !info.isReady())
            return std::nullopt;
        return info.bytesAvailable();
    };
}

QString volumeRootOf(const QString &path)
{
    const QString existing = existingAncestor(path);
    if (existing.isEmpty())
        return {};
    const QStorageInfo info(existing);
    return info.isValid() ? info.rootPath() : QString();
}

QString pathBelowVolume(const QString &folder, const QString &volumeRoot)
{
    const QString f = QDir::cleanPath(QDir(folder).absolutePath());
    const QString root = QDir::cleanPath(volumeRoot);
    if (root.isEmpty() || f == root)
        return {};
    // Below the root "/", only the leading slash is dropped.
    if (root == QLatin1String("/"))
        return f.mid(1);
    if (f.startsWith(root + u'/'))
        return f.mid(root.size() + 1);
    return f.mid(1); // not below that volume: the whole path below "/"
}

QString keptFolder(const QString &outputFolder, const QString &rowFolder)
{
    const QString below = pathBelowVolume(rowFolder, volumeRootOf(rowFolder));
    if (below.isEmpty())
        return QDir::cleanPath(outputFolder);
    // Worked case: output "/out" and row "/home/u/clips" on the volume "/home" give
    // "/out/u/clips"; a row at a volume's root gives "/out".
    return QDir::cleanPath(outputFolder + u'/' + below);
}

bool isLowSpace(qint64 freeBytes)
{
    // Integer division cuts toward zero: 104,857,599 bytes is 99 MB and counts as low, while
    // 104,857,600 bytes is 100 MB and does not.
    return freeBytes / 1024 / 1024 < kLowSpaceMb;
}

QString lowSpaceMessage(const QString &volumeRoot)
{
    return QStringLiteral("输出磁盘") + volumeRoot
           + QStringLiteral("空间严重不足！请释放空间或者更换输出目录！\r\n是——更换输出目录\r\n"
                            "否——清理磁盘以释放空间\r\n取消——终止合并");
}

} // namespace vtr

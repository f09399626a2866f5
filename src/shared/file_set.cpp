#include "shared/file_set.h"

#include <QDir>
#include <QFileInfo>

namespace vtr {

QString canonicalFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Not there yet: the canonical folder plus the name.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + u'/' + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

bool isSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (canonicalFilePath(a) == canonicalFilePath(b))
        return true;
    // Two existing names of one file: a hard link, or another letter case on
    // a volume that ignores it. The file system's identity decides.
    const std::optional<platform::FileId> idA = platform::fileId(a);
    return idA && idA == platform::fileId(b);
}

void FileSet::add(const QString &path)
{
    if (path.isEmpty())
        return;
    m_paths += path;
    m_canonical.insert(canonicalFilePath(path));
    if (const std::optional<platform::FileId> id = platform::fileId(path))
        m_ids.insert(*id);
}

void FileSet::add(const QStringList &paths)
{
    for (const QString &path : paths)
        add(path);
}

bool FileSet::contains(const QString &path) const
{
    if (path.isEmpty() || m_paths.isEmpty())
        return false;
    if (m_canonical.contains(canonicalFilePath(path)))
        return true;
    const std::optional<platform::FileId> id = platform::fileId(path);
    return id && m_ids.contains(*id);
}

} // namespace vtr

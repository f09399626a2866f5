/*
 * Writes the folder dialog's paths with single separators and one trailing "/", falling back to
 * the volume root for an empty start folder and to the install folder for a chosen path that is no
 * existing folder.
 */
#include "shared/folder_path.h"

#include <QFileInfo>

namespace vtr {

namespace {

// Appends "/" and collapses every run of separators into one.
QString withTrailingSeparator(const QString &path)
{
    const QString joined = path + u'/';
    QString out;
    out.reserve(joined.size());
    for (const QChar c : joined) {
        // A separator right after another is dropped, so "a//b" gives "a/b/".
        if (c == u'/' && out.endsWith(u'/'))
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

QString pickerStartFolder(const QString &startFolder, const QString &volumeRoot)
{
    if (!startFolder.isEmpty())
        return withTrailingSeparator(startFolder);
    return withTrailingSeparator(volumeRoot);
}

QString normalizePickedFolder(const QString &chosen, const QString &installDir)
{
    if (chosen.isEmpty())
        return {};
    const QString folder = withTrailingSeparator(chosen);
    if (QFileInfo(folder).isDir())
        return folder;
    return withTrailingSeparator(installDir);
}

} // namespace vtr

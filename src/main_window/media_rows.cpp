/*
 * Helpers for media rows: a path split into folder, name and extension and joined back, plus the
 * filter texts for the add dialog and for folder scans, extension matching, the file count label
 * and a scroll offset.
 */
#include "main_window/media_rows.h"

#include "shared/numbers.h"

#include <QDir>
#include <QFileInfo>

namespace vtr {

// Example: "/v/a.b.mp4" gives folder "/v", name "a.b", ext "mp4"; "/x.mp4" gives folder "/". A
// name ending in a dot, such as "clip.", keeps the dot and has no extension.
PathParts splitMediaPath(const QString &path)
{
    PathParts parts;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const int slash = clean.lastIndexOf(u'/');
    QString fileName = clean;
    if (slash >= 0) {
        fileName = clean.mid(slash + 1);
        parts.folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    }
    const int dot = fileName.lastIndexOf(u'.');
    if (dot >= 0 && dot < fileName.size() - 1) {
        parts.name = fileName.left(dot);
        parts.ext = fileName.mid(dot + 1);
    } else {
        parts.name = fileName;
    }
    return parts;
}

// The reverse of splitMediaPath: "/v", "a.b", "mp4" gives "/v/a.b.mp4", and an empty extension
// adds no dot.
QString rowFullPath(const QString &name, const QString &ext, const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    if (!ext.isEmpty())
        path += u'.' + ext;
    return path;
}

QString durationCellText(double seconds)
{
    return numberText(seconds);
}

QString audioFilterText()
{
    return QStringLiteral("常用音频|*.mp3;*.m4a;*.mp2;*.wav;*.wma;*.acc");
}

QString scanFilterText(bool audioMergeMode, const QString &mediaFilter)
{
    return audioMergeMode ? audioFilterText() : mediaFilter;
}

QString addDialogFilterText(bool audioMergeMode, const QString &mediaFilter)
{
    return audioMergeMode ? audioFilterText() : QStringLiteral("常用视频|") + mediaFilter;
}

// Matches when the lowercased extension with its dot occurs anywhere in the filter text: "A.MP4"
// gives ".mp4", found in "*.mp4;...". A name without an extension, or ending in a dot, never
// matches.
bool fileMatchesFilter(const QString &fileName, const QString &filterText)
{
    const int dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    return filterText.contains(fileName.mid(dot).toLower());
}

QString fileCountText(int rows)
{
    return QStringLiteral("文件数：") + QString::number(rows);
}

// Ten rows above the new one, but not below 0: 25 gives 15, and 7 gives 0.
int topRowForNewRow(int row)
{
    return row >= 10 ? row - 10 : 0;
}

} // namespace vtr

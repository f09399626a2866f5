/*
 * Turns file paths into grid rows and grid rows into cell texts. Also supplies the open-dialog and
 * scan filters, the scan's extension test, and the texts shown after files are added.
 */
#include "main_window/core/media_rows.h"

#include "shared/numbers.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace vtr {

MediaRow mediaRowForPath(const QString &path)
{
    MediaRow row;
    // The path is cleaned first, so doubled separators or a trailing one do not leave an empty
    // file name. A file directly under the root gets "/" as its folder.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const int slash = clean.lastIndexOf(u'/');
    QString fileName = clean;
    if (slash >= 0) {
        fileName = clean.mid(slash + 1);
        row.folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    }
    const int dot = fileName.lastIndexOf(u'.');
    // A dot at index 0 also splits: ".cfg" gives an empty name and the extension "cfg", while "a."
    // keeps "a." as its name.
    if (dot >= 0 && dot < fileName.size() - 1) {
        row.name = fileName.left(dot);
        row.extension = fileName.mid(dot + 1);
    } else {
        row.name = fileName;
    }
    return row;
}

QStringList gridCells(const MediaRow &row, const QString &status)
{
    // A row counts as having a picture when either side is positive, so a 0x0 row shows blank size
    // cells rather than zeros.
    const bool picture = row.width > 0 || row.height > 0;
    return {row.name,
            row.extension,
            row.folder,
            picture ? QString::number(row.width) : QString(),
            picture ? QString::number(row.height) : QString(),
            numberText(std::floor(row.duration)), // whole seconds; the row keeps the fraction
            status};
}

QString audioFilterText()
{
    return QStringLiteral("常用音频|*.mp3;*.m4a;*.mp2;*.wav;*.wma;*.aac");
}

QString scanFilterText(bool audioMergeMode, const QString &mediaFilter)
{
    return audioMergeMode ? audioFilterText() : mediaFilter;
}

QString addDialogFilterText(bool audioMergeMode, const QString &mediaFilter)
{
    return audioMergeMode ? audioFilterText() : QStringLiteral("常用视频|") + mediaFilter;
}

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

QString filesAddedMessage(int added, int chosen)
{
    if (added >= chosen)
        return QStringLiteral("文件添加完毕！");
    return QStringLiteral("文件添加已终止！已添加%1个文件，%2个未添加。").arg(added).arg(chosen - added);
}

QString filesAddedStatus(int added, int chosen)
{
    if (added >= chosen)
        return QStringLiteral("状态：文件添加完毕！");
    return QStringLiteral("状态：文件添加已终止，已添加%1/%2").arg(added).arg(chosen);
}

int topRowForNewRow(int row)
{
    // Example: row 25 puts row 15 on top, and any row below 10 keeps row 0 on top.
    return row >= 10 ? row - 10 : 0;
}

} // namespace vtr

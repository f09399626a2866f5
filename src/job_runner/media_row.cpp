/*
 * Builds a row's source path, and copies probe results into a copy of a row while leaving its
 * other fields as they were.
 */
#include "job_runner/media_row.h"

#include <QDir>

namespace vtr {

QString MediaRow::inputPath() const
{
    if (folder.isEmpty() || (name.isEmpty() && extension.isEmpty()))
        return {};
    // With folder "/m", name "clip" and extension "mp4", this gives "/m/clip.mp4".
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
}

MediaRow withProbeFacts(MediaRow row, const DurationAndSize &facts)
{
    row.duration = facts.exactDuration;
    if (facts.size) {
        row.width = facts.size->width.toInt();
        row.height = facts.size->height.toInt();
    }
    row.truncated = facts.truncated;
    return row;
}

} // namespace vtr

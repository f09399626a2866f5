#include "job_runner/media_row.h"

#include <QDir>

namespace vtr {

QString MediaRow::inputPath() const
{
    if (folder.isEmpty() || (name.isEmpty() && extension.isEmpty()))
        return {};
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
}

} // namespace vtr

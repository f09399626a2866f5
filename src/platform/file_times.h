#pragma once

#include <QDateTime>
#include <QString>

namespace vtr::platform {

// Sets access and modification time of an existing file; false on failure.
bool setFileTimes(const QString &path, const QDateTime &time);

} // namespace vtr::platform

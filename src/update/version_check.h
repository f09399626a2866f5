#pragma once

#include <QString>

namespace vtr {

bool checkForNewVersion(const QString &baseUrl, const QString &workDir, const QString &builtin);

} // namespace vtr

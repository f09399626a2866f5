#include "update/version_check.h"

namespace vtr {

bool checkForNewVersion(const QString &, const QString &, const QString &) { return false; }

} // namespace vtr

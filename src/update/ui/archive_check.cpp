/*
 * Runs the archive check off the GUI thread while events keep turning, and returns its result
 * unchanged.
 */
#include "update/ui/archive_check.h"

#include "shared/background_call.h"
#include "update/archive_install.h"

namespace vtr {

bool archiveReadableInBackground(const QString &archivePath)
{
    return resultWhileEventsTurn([archivePath] { return archiveReadable(archivePath); });
}

} // namespace vtr

#pragma once

#include <QString>

namespace vtr {

// archiveReadable on a worker thread: the caller waits in its own event loop,
// so the windows keep painting and answering meanwhile.
bool archiveReadableInBackground(const QString &archivePath);

} // namespace vtr

#pragma once

#include <QObject>

#include <functional>

namespace vtr::platform {

// Calls handler on the thread of context, through its event loop, when the
// system asks the program to end (SIGTERM, SIGINT, SIGHUP here). The signal
// itself only wakes the loop; the handler runs as ordinary code, so it may
// stop a job and quit. Installed once per program; a later call replaces
// the handler.
void onTerminationRequest(QObject *context, std::function<void()> handler);

} // namespace vtr::platform

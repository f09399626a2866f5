#pragma once

class QWidget;

namespace vtr {

class ExecuteHandler;
class PairWindowLink;

// The main window's quit on a request from the system (SIGTERM, SIGINT,
// SIGHUP): open dialogs close as if cancelled, a running job (the main
// window's run, the special merge, the pairing window's cutting) stops
// first, as with its stop button, and then the main window closes (which
// quits). Asks the jobs again every few milliseconds until they have
// stopped; a second request while it waits changes nothing.
void closeWhenIdle(QWidget &mainWindow, ExecuteHandler &run, PairWindowLink &pairWindow);

} // namespace vtr

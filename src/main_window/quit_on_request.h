#pragma once

namespace vtr {

class FVantorclip;

// A request from the system to end (SIGTERM, SIGINT, SIGHUP) quits the
// program from whichever window is open, without a question: open dialogs
// close as if cancelled, a running job (the main window's run, the special
// merge, the pairing window's cutting) stops first, as with its stop
// button, and then every window closes and the event loop ends.
void quitOnTerminationRequest(FVantorclip &window);

// What such a request does, at once.
void quitWithoutQuestions(FVantorclip &window);

} // namespace vtr

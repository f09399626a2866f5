#pragma once

namespace vtr::ui {

// The program ends at the system's request (SIGTERM, SIGINT): from then on
// the windows close without their questions and no dialog shows (each
// request of Dialogs gets its cancel answer at once).
bool quitRequested();
// Sets the request and closes every dialog open now as if cancelled; the
// code that opened one goes on with the cancel answer.
void requestQuit();
// Takes the request back (tests: one program, many windows).
void clearQuitRequest();

} // namespace vtr::ui

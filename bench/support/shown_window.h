#pragma once

namespace vtr {
class FVantorclip;
}

class QString;

namespace vtr::bench {

// Before the QApplication is made: the program's settings and work folder
// go to `folder` (a temporary one), not to the user's.
void keepProgramStateIn(const QString &folder);
// After it: the program's names and the build's install folder (with the
// tool files). False, with a note on how to run the benchmark, when the
// windows would not go to a real X server.
bool setUpProgram(const char *benchName);

// Loads and shows the main window as the program does and waits until its
// start-up has ended: exposed and painted, the steps after the first paint
// done and a first-run acceleration test (its tool runs) over. False when
// the window did not load.
bool showMainWindow(FVantorclip &window);

} // namespace vtr::bench

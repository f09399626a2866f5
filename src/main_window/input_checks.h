#pragma once

namespace vtr {

class FVantorclip;
struct RunValues;

// JobPrecheck in the window: gathers what the checks of the job type look
// at, shows each failed check's message and opens the place where the input
// is given (a picker, a loader, the focus). For the fake-MTV job it reads the
// prefix and suffix keyword lists into the run values. True when the run
// goes on.
bool runInputChecks(FVantorclip &window, int type, RunValues &run);

} // namespace vtr

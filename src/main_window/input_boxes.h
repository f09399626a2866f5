#pragma once

#include "main_window/input_filters.h"

namespace vtr {

struct JobControls;

// The main window's guarded boxes, each with what it holds, and the ticks
// and span boxes their checks read, all from the typed controls of the
// window and its pages.
InputBoxes guardedInputBoxes(const JobControls &controls);

} // namespace vtr

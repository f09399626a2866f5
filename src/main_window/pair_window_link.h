#pragma once

#include <functional>

namespace vtr {

// What the main window uses of the pairing window. The pairing window sets
// these when it is built into the program; until then "配对入列表" finds no
// window to show and leaves the pairing mode again at once.
struct PairWindowLink {
    // Shows the pairing window modeless (loading it on first use). False
    // when there is no pairing window to show.
    std::function<bool()> show;
    // Enables or disables the pairing window's run button "分割(&C)".
    std::function<void(bool)> setRunEnabled;
};

PairWindowLink &pairWindowLink();

} // namespace vtr

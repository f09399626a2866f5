#pragma once

#include "special_merge/merge_modes.h"

namespace vtr {

// What the main window reads of the special-merge window: the mode of its
// merge-mode list (CmbOps). The window sets it from the list's position (a
// position outside the list gives the first mode); the flag that the window
// is open is appState().specialMergeMode.
MergeMode specialMergeMode();
void setSpecialMergeModePosition(int position);

// True while the special-merge window is open in a mode whose main files are
// audio files: the media list then offers and lists audio files.
bool audioMergeModeActive();

} // namespace vtr

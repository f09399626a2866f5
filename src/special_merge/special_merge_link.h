#pragma once

namespace vtr {

// What the main window reads of the special-merge window: the position of its
// merge-mode list (CmbOps, 0 to 10). The window itself sets it; the flag that
// the window is open is appState().specialMergeMode.
int specialMergeModePosition();
void setSpecialMergeModePosition(int position);

// Positions 8, 9 and 10 are the modes whose main files are audio files.
bool isAudioMergeMode(int position);

// True while the special-merge window is open in one of its audio modes: the
// media list then offers and lists audio files.
bool audioMergeModeActive();

} // namespace vtr

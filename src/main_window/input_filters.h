#pragma once

class QComboBox;
class QString;
class QWidget;

namespace vtr {

// Guards the numeric and name boxes of the option pages, found by object
// name anywhere under `window`: a key filter that beeps and drops refused
// keys, a guard that holds input-method text, pastes and drops to the same
// characters, and the check that corrects a box's value whenever the box
// loses the input focus. Boxes the window does not have are skipped; boxes
// already guarded are left as they are, so calling it again after more
// pages were built is harmless.
void installInputFilters(QWidget *window);

// The selected entry of a combo box; -1 when nothing is selected or when the
// edit text was typed (it differs from the selected entry's text).
int listPosition(const QComboBox *box);

// Runs the leave check of the named box now, as leaving the box would (the
// option handlers use it for TDivNum and TSYPos0). False when the window has
// no such box or the name has no check.
bool runRangeCheck(QWidget *window, const QString &boxName);

} // namespace vtr

#pragma once

#include <QColor>

class QComboBox;
class QWidget;

namespace vtr {

// Labels and frames that serve as colour boxes (LColor, LSYColor, PColor,
// Picture2) show their colour as their filled background.
void setBoxColour(QWidget *box, const QColor &colour);
QColor boxColour(const QWidget *box);

// A list starts with no entry selected, so that the first selection made by
// the start-up runs the list's handler. Signals stay blocked meanwhile.
void startWithoutSelection(QComboBox *list);

} // namespace vtr

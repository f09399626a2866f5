#pragma once

#include <QColor>

#include <functional>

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

// Runs a function when the widget (a label or frame without signals of its
// own) is clicked with the left button, or double-clicked.
void onClick(QWidget *widget, std::function<void()> handler);
void onDoubleClick(QWidget *widget, std::function<void()> handler);

// A colour box's colour chosen in the colour dialog; Cancel changes nothing.
// True when a colour was chosen.
bool pickBoxColour(QWidget *box);

} // namespace vtr

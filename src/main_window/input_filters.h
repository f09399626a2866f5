#pragma once

#include "main_window/core/input_rules.h"

#include <QList>
#include <QObject>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

namespace vtr {

// A box to guard (a QLineEdit, an editable or fixed QComboBox, a
// QPlainTextEdit or a QTextEdit) and what it holds.
struct GuardedBox {
    QWidget *box = nullptr;
    BoxKind kind = BoxKind::SegmentLength;
};

// The boxes of a window to guard, and the neighbours that some checks read.
// The window fills it from its typed controls; a missing neighbour counts as
// unticked, a missing span box leaves the span unordered.
struct InputBoxes {
    QList<GuardedBox> boxes;
    const QAbstractButton *percentDivide = nullptr; // ChPercent: TDivNum is a percentage
    const QAbstractButton *percentCrop = nullptr;   // ChPercentCut: crop margins are percentages
    const QAbstractButton *perSecond = nullptr;     // ChDrawPer: TFrames is pictures per second
    const QAbstractButton *spanPercent = nullptr;   // ChPercent2: TSYPos is in percent
    QWidget *spanStart = nullptr;                   // TSYPos0: kept at most ...
    QWidget *spanEnd = nullptr;                     // ... TSYPos1
};

// Guards the numeric and name boxes of the option pages: a key filter that
// beeps and drops refused keys, a guard that holds input-method text, pastes
// and drops to the same characters, and the check that corrects a box's
// value whenever the box loses the input focus. A box already guarded (by
// another InputFilters) is left as it is, so it never gets two filters.
class InputFilters : public QObject {
public:
    InputFilters(InputBoxes boxes, QObject *parent);

    // Runs the leave check of a box now, as leaving it would (the option
    // handlers use it for TDivNum and TSYPos0). False when the box is not
    // one of the guarded boxes.
    bool check(QWidget *box);

    // The check of a guarded box on leaving (used by the boxes' guards).
    void checkBox(QWidget *box, BoxKind kind);

private:
    CheckContext contextFor(QWidget *box) const;

    InputBoxes m_boxes;
};

// Writes a value the user did not type (a dragged crop margin) into a
// guarded line edit. The limits are for typed values: leaving the box keeps
// this one as written, until the user edits it; an edited value is checked
// on leaving as usual.
void writeUntypedValue(QLineEdit *box, const QString &text);

// The selected entry of a combo box; -1 when nothing is selected or when the
// edit text was typed (it differs from the selected entry's text).
int listPosition(const QComboBox *box);

} // namespace vtr

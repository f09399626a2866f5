#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace vtr::controls {

// Reading the window's controls by object name, for filling a job's options.
// A control that is missing reads as unticked, disabled, empty or -1.

bool isTicked(const QWidget *root, const QString &name);
bool isEnabled(const QWidget *root, const QString &name);
// Text of a line edit, combo box (current text), label, button or spin box.
QString textOf(const QWidget *root, const QString &name);
// Selected entry of a combo box (-1 when none or missing).
int indexOf(const QWidget *root, const QString &name);
// Back colour of a colour box (invalid when missing).
QColor backColorOf(const QWidget *root, const QString &name);

} // namespace vtr::controls

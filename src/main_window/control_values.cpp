/*
 * Reads the state of a window's controls, each found by object name under a root widget. Every
 * reader goes through one shared lookup that gives null for a null root or an unknown name, so
 * each falls back to a neutral value (false, empty text, -1 or an invalid colour) instead of
 * failing.
 */
#include "main_window/control_values.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace vtr::controls {

namespace {
QWidget *find(const QWidget *root, const QString &name)
{
    // findChild searches all descendants, not only direct children, so the first widget of that
    // name anywhere under root is used.
    return root ? root->findChild<QWidget *>(name) : nullptr;
}
} // namespace

bool isTicked(const QWidget *root, const QString &name)
{
    const auto *button = qobject_cast<QAbstractButton *>(find(root, name));
    // A button that cannot be checked always reads as unticked.
    return button && button->isCheckable() && button->isChecked();
}

bool isEnabled(const QWidget *root, const QString &name)
{
    const QWidget *w = find(root, name);
    return w && w->isEnabled();
}

QString textOf(const QWidget *root, const QString &name)
{
    QWidget *w = find(root, name);
    if (const auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (const auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (const auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (const auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->text();
    return {};
}

int indexOf(const QWidget *root, const QString &name)
{
    const auto *combo = qobject_cast<QComboBox *>(find(root, name));
    return combo ? combo->currentIndex() : -1;
}

QColor backColorOf(const QWidget *root, const QString &name)
{
    const QWidget *w = find(root, name);
    return w ? w->palette().color(w->backgroundRole()) : QColor();
}

} // namespace vtr::controls

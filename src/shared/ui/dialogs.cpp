/*
 * Routes every user dialog through one place. Each call first gives a cancel-like result when a
 * quit has been requested. Otherwise, if a DialogScript is set, it records what would have been
 * shown and takes the next scripted answer instead of opening anything. With neither, it opens the
 * real Qt dialog. The script is one global pointer shared by all calls, so its answers are used up
 * in call order across every kind of dialog.
 */
#include "shared/ui/dialogs.h"

#include "shared/ui/quit_request.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vtr::ui {

namespace {

// Only stored here, never deleted; the script must outlive every dialog call made while it is set.
DialogScript *g_script = nullptr;

// Gives an invalid QVariant when no script is set or no answers remain; each caller turns that
// into its own fallback (default button, empty list, invalid colour).
QVariant takeAnswer()
{
    if (!g_script || g_script->answers.isEmpty())
        return {};
    return g_script->answers.takeFirst();
}

// The return after the switch is reached only for a value outside the enum.
QMessageBox::StandardButton toStandard(Answer a)
{
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The answer of a box closed without a choice (Escape, or the program ending).
Answer cancelAnswer(Buttons buttons)
{
    // Boxes without a Cancel button map a close to their own closest answer: Ok alone gives Ok,
    // and YesNo gives No.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

} // namespace

void Dialogs::setScript(DialogScript *script)
{
    g_script = script;
}
DialogScript *Dialogs::script()
{
    return g_script;
}

Answer Dialogs::message(QWidget *parent, const QString &text, Icon icon, Buttons buttons, Answer defaultButton)
{
    // After requestQuit no box is shown at all, and the caller gets the same answer as for Escape.
    if (quitRequested())
        return cancelAnswer(buttons);
    if (g_script) {
        g_script->shownMessages.append(text);
        const QVariant v = takeAnswer();
        // With the answers used up, the box reports its default button, as if Enter were pressed.
        return v.isValid() ? v.value<Answer>() : defaultButton;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("消息"));
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    box.setDefaultButton(toStandard(defaultButton));
    // Any result that is not one of the four standard buttons is treated like Escape.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default: // closed without a choice
        return cancelAnswer(buttons);
    }
}

QStringList Dialogs::openFiles(QWidget *parent, const QString &title, const QString &filter, const QString &startDir)
{
    if (quitRequested())
        return {};
    if (g_script) {
        g_script->shownTitles.append(title);
        g_script->shownFilters.append(filter);
        // A missing answer converts to an empty list, which reads as a cancel.
        return takeAnswer().toStringList();
    }
    return QFileDialog::getOpenFileNames(parent, title, startDir, filter);
}

QString Dialogs::openFile(QWidget *parent, const QString &title, const QString &filter, const QString &startDir)
{
    if (quitRequested())
        return {};
    if (g_script) {
        g_script->shownTitles.append(title);
        g_script->shownFilters.append(filter);
        const QVariant v = takeAnswer();
        // Takes either a list (its first path, or empty when the list is empty) or a plain string.
        return v.typeId() == QMetaType::QStringList ? v.toStringList().value(0) : v.toString();
    }
    return QFileDialog::getOpenFileName(parent, title, startDir, filter);
}

QString Dialogs::folder(QWidget *parent, const QString &title, const QString &startDir)
{
    if (quitRequested())
        return {};
    if (g_script) {
        g_script->shownTitles.append(title);
        return takeAnswer().toString();
    }
    // Qt's own dialog offers the new-folder button on every desktop.
    return QFileDialog::getExistingDirectory(parent, title, startDir,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QColor Dialogs::color(QWidget *parent, const QColor &initial)
{
    if (quitRequested())
        return {};
    if (g_script) {
        // A fixed title is recorded, so a test can still see that the colour dialog was asked for.
        g_script->shownTitles.append(QStringLiteral("color"));
        const QVariant v = takeAnswer();
        return v.isValid() ? v.value<QColor>() : QColor();
    }
    return QColorDialog::getColor(initial, parent);
}

void Dialogs::beep()
{
    // Counted instead of sounded; no answer is used up and the quit flag is not checked.
    if (g_script) {
        ++g_script->beeps;
        return;
    }
    QApplication::beep();
}

} // namespace vtr::ui

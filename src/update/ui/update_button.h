#pragma once

#include <functional>

class QAbstractButton;
class QWidget;

namespace vtr {

// The update button "更新(&U)" of the main window. A disabled button only
// beeps. Otherwise the main window hides while the signed update archive is
// downloaded and checked (libarchive must read it through); the archive is
// shown in the file manager and handed to the updater VtrRebooter.exe, and
// the program ends so the updater can replace its files. Every other way out
// brings the main window back.
void runCmdUpdate(QWidget *mainWindow, const QAbstractButton *cmdUpdate);

// Connects the update button: a click runs runCmdUpdate, and so does a press
// on the button while it is disabled (which then only beeps).
void connectUpdateButton(QWidget *mainWindow, QAbstractButton *cmdUpdate);

// The web links: the label LAd (a download site) and the status bar's first
// panel "主页" (the download folder's home page).
void openSoftwareSite();
void openHomePage();

} // namespace vtr

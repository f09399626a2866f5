#pragma once

#include "shared/ui/dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace vtr {
class ExecuteHandler;
class FVantorclip;
} // namespace vtr

namespace vtr::test {

// Base of the tests that press the main window's buttons: a fresh window for
// each test, the program's state set for it, dialogs answered from
// m_script, and tool ends "by name" only recorded in m_killed (a test must
// never end processes it did not start).
class WindowTest : public QObject {
protected:
    // Sets the program's state (the build's install folder, the given work
    // folder, no stop, no pairing, no special merge), scripts the dialogs
    // and makes the window; with startupDefaults the option lists get their
    // start-up selections.
    void startWindow(const QString &workDir, bool startupDefaults);
    // Ends the window and puts the state back. True when no tool process
    // runs in the work folder any more.
    bool endWindow();

    QString m_work;
    std::unique_ptr<FVantorclip> m_window;
    ExecuteHandler *m_handler = nullptr;
    ui::DialogScript m_script;
    QStringList m_killed;
};

} // namespace vtr::test

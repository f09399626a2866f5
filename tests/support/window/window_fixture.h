#pragma once

#include "shared/ui/dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vtr {
class ExecuteHandler;
class FVantorclip;
} // namespace vtr

namespace vtr::test {

// Base of the tests that drive the main window: a fresh window for each
// test, the program's state set for it, dialogs answered from m_script, tool
// ends "by name" only recorded in m_killed (a test must never end processes
// it did not start), and a temporary folder for the test program's files.
class WindowTest : public QObject {
protected:
    // Sets the program's state as the start-up would for a test: every field
    // as new except the build's install folder, the given work folder, the
    // ASS template and the media filter. Then scripts the dialogs and makes
    // the window; with startupDefaults the option lists get their start-up
    // selections.
    void startWindow(const QString &workDir, bool startupDefaults);
    // Ends the window, puts the state back and clears the hooks a test may
    // have set (the pairing window link, the special-merge window, batch and
    // run). True when no tool process runs in the work folder any more.
    bool endWindow();
    // An empty folder of that name in m_dir (an older one is removed first).
    QString freshFolder(const QString &name) const;
    // A control of the window by its object name; a missing one ends the
    // test program at once.
    template <typename T> T *w(const QString &name) const
    {
        T *found = windowObject()->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    template <typename T> T *w(const char *name) const { return w<T>(QString::fromLatin1(name)); }
    QObject *windowObject() const;

    QTemporaryDir m_dir;
    QString m_work;
    std::unique_ptr<FVantorclip> m_window;
    ExecuteHandler *m_handler = nullptr;
    ui::DialogScript m_script;
    QStringList m_killed;
};

} // namespace vtr::test

/*
 * Sets up and tears down the main window around each window test. startWindow resets the shared
 * program state and installs the dialog script before it builds the window, then hooks the execute
 * handler. endWindow unhooks the script, destroys the window and resets the same state.
 */
#include "window_fixture.h"

#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "shared/app_state.h"
#include "test_support.h"

namespace vtr::test {

void WindowTest::startWindow(const QString &workDir, bool startupDefaults)
{
    m_work = workDir;
    AppState &app = appState();
    app.installDir = appDir();
    app.workDir = workDir;
    app.stopFlag = false;
    app.pairMode = false;
    app.specialMergeMode = false;
    m_script = {};
    ui::Dialogs::setScript(&m_script);
    m_killed.clear();

    m_window = std::make_unique<FVantorclip>();
    if (startupDefaults)
        m_window->pages()->applyStartupDefaults();
    m_handler = m_window->executeHandler();
    // The hook records each name and returns false instead of ending anything, so no real process
    // is touched by name.
    m_handler->setKillByName([this](const QString &name) {
        m_killed += name;
        return false;
    });
}

bool WindowTest::endWindow()
{
    // Unhooks m_script before the window is destroyed, so the script object is no longer reachable
    // through the dialogs.
    ui::Dialogs::setScript(nullptr);
    m_window.reset();
    m_handler = nullptr;
    AppState &app = appState();
    app.stopFlag = false;
    app.pairMode = false;
    app.specialMergeMode = false;
    ExecuteHandler::specialMergeRun() = {};
    // Uses m_work kept by startWindow, because the window and the state are already reset here.
    return toolProcessesIn(m_work).isEmpty();
}

} // namespace vtr::test

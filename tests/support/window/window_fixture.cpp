#include "window_fixture.h"

#include "main_window/core/startup_rules.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/pair_window_link.h"
#include "main_window/window_boxes.h"
#include "shared/app_state.h"
#include "shared/text_file.h"
#include "shared/ui/quit_request.h"
#include "special_merge/special_merge_link.h"
#include "test_support.h"

#include <QDir>

namespace vtr::test {

namespace {

void clearHooks()
{
    pairWindowLink() = {};
    WindowBoxes::showSpecialMergeWindow() = {};
    WindowBoxes::specialMergeBatch() = {};
    ExecuteHandler::specialMergeRun() = {};
    setSpecialMergeModePosition(0);
}

} // namespace

void WindowTest::startWindow(const QString &workDir, bool startupDefaults)
{
    m_work = workDir;
    AppState &app = appState();
    app = AppState{};
    app.installDir = appDir();
    app.workDir = workDir;
    app.assTemplate = ReadTextFile(appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    app.mediaFilter = mediaFilterText();
    clearHooks();
    m_script = {};
    ui::Dialogs::setScript(&m_script);
    m_killed.clear();

    m_window = std::make_unique<FVantorclip>();
    if (startupDefaults)
        m_window->pages()->applyStartupDefaults();
    m_handler = m_window->executeHandler();
    m_handler->setKillByName([this](const QString &name) {
        m_killed += name;
        return false;
    });
}

bool WindowTest::endWindow()
{
    ui::Dialogs::setScript(nullptr);
    m_window.reset();
    m_handler = nullptr;
    appState() = AppState{};
    ui::clearQuitRequest();
    clearHooks();
    return toolProcessesIn(m_work).isEmpty();
}

QString WindowTest::freshFolder(const QString &name) const
{
    const QString path = m_dir.filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QObject *WindowTest::windowObject() const
{
    return m_window.get();
}

} // namespace vtr::test

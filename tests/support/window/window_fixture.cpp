/*
 * Sets up and tears down the main window for window tests. startWindow resets the global app state
 * to point at the work folder, routes dialogs to the scripted m_script and builds FVantorclip;
 * endWindow undoes these steps and reports whether any tool process is still running in the work
 * folder. The controlsOf overloads choose the generated UI struct of the window or of an option
 * page by the pointer type passed, so callers select the page at compile time.
 */
#include "window_fixture.h"

#include "ui_fvantorclip.h"
#include "ui_page_ad.h"
#include "ui_page_convert.h"
#include "ui_page_crop_trim.h"
#include "ui_page_fake_mtv.h"
#include "ui_page_merge.h"
#include "ui_page_split.h"
#include "ui_page_subtitle.h"
#include "ui_page_watermark.h"

#include "main_window/core/startup_rules.h"
#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/option_pages.h"
#include "main_window/page_ad.h"
#include "main_window/page_convert.h"
#include "main_window/page_crop_trim.h"
#include "main_window/page_fake_mtv.h"
#include "main_window/page_merge.h"
#include "main_window/page_split.h"
#include "main_window/page_subtitle.h"
#include "main_window/page_watermark.h"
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
    // Puts the special merge mode position back to 0 so one test's setting does not carry into the
    // next.
    setSpecialMergeModePosition(0);
}

} // namespace

void WindowTest::startWindow(const QString &workDir, bool startupDefaults)
{
    m_work = workDir;
    AppState &app = appState();
    // The shared state is replaced as a whole, so nothing from an earlier test remains.
    app = AppState{};
    app.installDir = appDir();
    app.workDir = workDir;
    app.assTemplate = ReadTextFile(appDir() + QStringLiteral("/VtrAssTemplate.dll"), QStringLiteral("UTF-8"));
    app.mediaFilter = mediaFilterText();
    clearHooks();
    m_script = {};
    // The script is in place before the window is built, so any dialog raised during construction
    // already goes to it.
    ui::Dialogs::setScript(&m_script);
    m_killed.clear();

    m_window = std::make_unique<FVantorclip>();
    if (startupDefaults)
        m_window->pages()->applyStartupDefaults();
    m_handler = m_window->executeHandler();
    // Records each name the handler asks to kill and returns false, so no process is really killed
    // and tests can inspect m_killed.
    m_handler->setKillByName([this](const QString &name) {
        m_killed += name;
        return false;
    });
}

bool WindowTest::endWindow()
{
    // Clears the dialog script before destroying the window.
    ui::Dialogs::setScript(nullptr);
    m_window.reset();
    m_handler = nullptr;
    appState() = AppState{};
    ui::clearQuitRequest();
    clearHooks();
    // True only when no tool process is left running in the work folder.
    return toolProcessesIn(m_work).isEmpty();
}

QString WindowTest::freshFolder(const QString &name) const
{
    const QString path = m_dir.filePath(name);
    // Removes any earlier contents, so the folder returned is empty.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

Ui_FVantorclip &WindowTest::controlsOf(Ui_FVantorclip *) const
{
    return *m_window->ui();
}

Ui_PageAd &WindowTest::controlsOf(Ui_PageAd *) const
{
    return *m_window->pages()->ad()->ui();
}

Ui_PageConvert &WindowTest::controlsOf(Ui_PageConvert *) const
{
    return *m_window->pages()->convert()->ui();
}

Ui_PageCropTrim &WindowTest::controlsOf(Ui_PageCropTrim *) const
{
    return *m_window->pages()->cropTrim()->ui();
}

Ui_PageFakeMtv &WindowTest::controlsOf(Ui_PageFakeMtv *) const
{
    return *m_window->pages()->fakeMtv()->ui();
}

Ui_PageMerge &WindowTest::controlsOf(Ui_PageMerge *) const
{
    return *m_window->pages()->merge()->ui();
}

Ui_PageSplit &WindowTest::controlsOf(Ui_PageSplit *) const
{
    return *m_window->pages()->split()->ui();
}

Ui_PageSubtitle &WindowTest::controlsOf(Ui_PageSubtitle *) const
{
    return *m_window->pages()->subtitle()->ui();
}

Ui_PageWatermark &WindowTest::controlsOf(Ui_PageWatermark *) const
{
    return *m_window->pages()->watermark()->ui();
}

} // namespace vtr::test

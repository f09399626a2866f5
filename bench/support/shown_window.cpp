/*
 * Prepares and shows the main window for benchmarks. keepProgramStateIn must run before the
 * QApplication exists. setUpProgram names the program, sets the install folder and checks the
 * display. showMainWindow then loads and shows the window, and waits for exposure and for the tool
 * to finish.
 */
#include "shown_window.h"

#include "main_window/fvantorclip.h"
#include "shared/app_state.h"
#include "measure.h"
#include "platform/paths.h"
#include "shared/process_control.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <QTest>

namespace vtr::bench {

void keepProgramStateIn(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(folder).filePath(QStringLiteral("data"))));
}

bool setUpProgram(const char *benchName)
{
    QApplication::setApplicationName(QStringLiteral("Vantorclip"));
    QApplication::setOrganizationName(QStringLiteral("Vantorclip"));
    platform::setInstallDirOverride(test::appDir());
    return onRealDisplay(benchName);
}

bool showMainWindow(FVantorclip &window)
{
    if (!window.load())
        return false;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(300);
    // Only a tool process already running after the first 300 ms pause is waited for, polled every
    // 50 ms.
    while (IsProcessRunning(kToolExe))
        QTest::qWait(50);
    QTest::qWait(300); // the test's result reaches the boxes
    return true;
}

} // namespace vtr::bench

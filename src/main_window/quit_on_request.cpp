#include "main_window/quit_on_request.h"

#include "main_window/execute_handler.h"
#include "main_window/pair_window_link.h"
#include "pairing/ui/fpair.h"
#include "shared/app_state.h"
#include "shared/ui/quit_request.h"

#include <QTimer>
#include <QWidget>

namespace vtr {

namespace {

// Closes the main window once no job runs any more. Jobs stop in their own
// time (the tool run in progress is ended, the row loop returns), so this
// looks again every few milliseconds and asks them again until they have.
class QuitWhenIdle : public QObject {
public:
    QuitWhenIdle(QWidget &window, ExecuteHandler &run, PairWindowLink &pairWindow)
        : QObject(&window)
        , m_window(window)
        , m_run(run)
        , m_pairWindow(pairWindow)
    {
        setObjectName(QStringLiteral("QuitWhenIdle"));
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &QuitWhenIdle::check);
        m_timer.start();
    }

private:
    void check()
    {
        if (m_run.running()) {
            m_run.stopAndQuit();
            return;
        }
        if (FPair *pair = m_pairWindow.pairWindow(); pair && pair->jobRunning()) {
            pair->close(); // stops the job; the window closes after it
            return;
        }
        m_timer.stop();
        // Closing the main window quits; the other windows close without
        // their questions on the way.
        m_window.close();
    }

    QWidget &m_window;
    ExecuteHandler &m_run;
    PairWindowLink &m_pairWindow;
    QTimer m_timer;
};

} // namespace

void closeWhenIdle(QWidget &mainWindow, ExecuteHandler &run, PairWindowLink &pairWindow)
{
    ui::requestQuit();
    // The loaders of the side lists and the folder scan stop at their next item.
    appState().stopFlag = true;
    if (!mainWindow.findChild<QObject *>(QStringLiteral("QuitWhenIdle"), Qt::FindDirectChildrenOnly))
        new QuitWhenIdle(mainWindow, run, pairWindow);
}

} // namespace vtr

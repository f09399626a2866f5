#include "main_window/quit_on_request.h"

#include "main_window/execute_handler.h"
#include "main_window/fvantorclip.h"
#include "main_window/pair_hand_over.h"
#include "pairing/ui/fpair.h"
#include "platform/termination.h"
#include "shared/app_state.h"
#include "shared/ui/quit_request.h"

#include <QTimer>

namespace vtr {

namespace {

// Closes the main window once no job runs any more. Jobs stop in their own
// time (the tool run in progress is ended, the row loop returns), so this
// looks again every few milliseconds and asks them again until they have.
class QuitWhenIdle : public QObject {
public:
    explicit QuitWhenIdle(FVantorclip &window)
        : QObject(&window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("QuitWhenIdle"));
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &QuitWhenIdle::check);
        m_timer.start();
    }

private:
    void check()
    {
        if (ExecuteHandler *run = m_window.executeHandler(); run->running()) {
            run->stopAndQuit();
            return;
        }
        if (FPair *pair = m_window.pairHandOver()->pairWindow(); pair && pair->jobRunning()) {
            pair->close(); // stops the job; the window closes after it
            return;
        }
        m_timer.stop();
        // Closing the main window quits; the other windows close without
        // their questions on the way.
        m_window.close();
    }

    FVantorclip &m_window;
    QTimer m_timer;
};

} // namespace

void quitOnTerminationRequest(FVantorclip &window)
{
    platform::onTerminationRequest(&window, [&window] { quitWithoutQuestions(window); });
}

void quitWithoutQuestions(FVantorclip &window)
{
    ui::requestQuit();
    window.setAskBeforeClose(false);
    // The loaders of the side lists and the folder scan stop at their next item.
    appState().stopFlag = true;
    if (!window.findChild<QObject *>(QStringLiteral("QuitWhenIdle"), Qt::FindDirectChildrenOnly))
        new QuitWhenIdle(window);
}

} // namespace vtr

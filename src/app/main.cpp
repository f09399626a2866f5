#include "main_window/fvantorclip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorclip"));
    QApplication::setOrganizationName(QStringLiteral("Vantorclip"));
    vtr::FVantorclip window;
    if (!window.load())
        return window.refusedStartStatus(); // a second copy, or a work folder that is not private
    // A request from the system to end (SIGTERM, SIGINT) quits from any
    // window without a question: a running job stops first.
    window.quitOnTerminationRequest();
    // Start-up timing: VTR_EXIT_AFTER_SHOW=1 ends the program once the window
    // has been painted for the first time.
    if (qEnvironmentVariableIntValue("VTR_EXIT_AFTER_SHOW") == 1) {
        QObject::connect(&window, &vtr::FVantorclip::firstPainted, &app, [&] {
            std::printf("shown after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            window.setAskBeforeClose(false);
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
    }
    window.show();
    return app.exec();
}

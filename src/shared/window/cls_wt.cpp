/*
 * Waits by running a local event loop until a precise single-shot timer quits it; a time of zero
 * or less only runs the events already pending.
 */
#include "shared/window/cls_wt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vtr {

void clsWT::WAIT(int MilliSeconds)
{
    if (MilliSeconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(MilliSeconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace vtr

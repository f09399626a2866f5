#include "shared/ui/quit_request.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace vtr::ui {

namespace {
bool g_quitRequested = false;
} // namespace

bool quitRequested()
{
    return g_quitRequested;
}

void requestQuit()
{
    g_quitRequested = true;
    // A dialog shown with exec() returns once its own loop has ended, so its
    // caller goes on after this returns. Closing one dialog may delete
    // another before its turn.
    QList<QPointer<QDialog>> open;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            open << dialog;
    }
    for (const QPointer<QDialog> &dialog : open) {
        if (dialog)
            dialog->reject();
    }
}

void clearQuitRequest()
{
    g_quitRequested = false;
}

} // namespace vtr::ui

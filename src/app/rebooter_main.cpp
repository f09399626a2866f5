// VtrRebooter.exe: the updater that the program starts with a downloaded
// update archive just before it ends.
#include "update/ui/rebooter_app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VtrRebooter"));
    return vtr::runRebooterApp(app.arguments().mid(1), vtr::SignatureVerifier());
}

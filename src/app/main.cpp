#include "main_window/fvantorclip.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorclip"));
    QApplication::setOrganizationName(QStringLiteral("Vantorclip"));
    vtr::FVantorclip window;
    if (!window.load())
        return 0; // a second copy, or the user ended the first one
    window.show();
    return app.exec();
}

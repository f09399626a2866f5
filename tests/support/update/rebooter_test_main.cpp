// The updater as the tests run it: the same work as VtrRebooter.exe, but with
// the key the test made (hex, in VTR_TEST_REBOOTER_KEY) in place of the
// built-in keys, and the messages written to standard output instead of shown.
#include "shared/ui/dialogs.h"
#include "update/ui/rebooter_app.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray hex = qgetenv("VTR_TEST_REBOOTER_KEY");
    const QByteArray raw = QByteArray::fromHex(hex);
    vtr::SignatureVerifier::PublicKey key{};
    if (raw.size() == static_cast<qsizetype>(key.size()))
        std::copy(raw.cbegin(), raw.cend(), key.begin());
    vtr::ui::DialogScript script;
    vtr::ui::Dialogs::setScript(&script);
    const int rc = vtr::runRebooterApp(app.arguments().mid(1), vtr::SignatureVerifier({key}));
    for (const QString &message : script.shownMessages)
        std::printf("%s\n", message.toUtf8().constData());
    return rc;
}

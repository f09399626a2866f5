/*
 * Starts the program through setpriv with the real and effective user and group ids set to 65534
 * and no supplementary groups when this process's effective uid is 0; otherwise it starts the
 * program directly with the same arguments.
 */
#include "unprivileged.h"

#include <QProcess>

#include <unistd.h>

namespace vtr::test {

void startUnprivileged(QProcess &process, const QString &program, const QStringList &args)
{
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), program}
                          + args);
    else
        process.start(program, args);
}

} // namespace vtr::test

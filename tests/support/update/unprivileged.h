#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace vtr::test {

// Starts a program as an unprivileged user (nobody) when the tests run as
// root (root opens and removes any folder, whatever its mode), else as this
// user. For the updater's tests of folders it may not open.
void startUnprivileged(QProcess &process, const QString &program, const QStringList &args);

} // namespace vtr::test

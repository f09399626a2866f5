#include "update/ui/archive_check.h"

#include "update/archive_install.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

namespace vtr {

bool archiveReadableInBackground(const QString &archivePath)
{
    auto readable = std::make_shared<bool>(false);
    std::unique_ptr<QThread> worker(
        QThread::create([archivePath, readable] { *readable = archiveReadable(archivePath); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    return *readable;
}

} // namespace vtr

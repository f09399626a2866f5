#include "shared/background_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vtr {

void runWhileEventsTurn(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    // Queued to this thread: a work that ends before the loop starts still
    // ends it, since the loop takes the queued call in first.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
}

void runWhileEventsTurn(QThreadPool &pool, const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    // Shared with the worker, which may still be inside release() when this
    // call has taken the semaphore and returned.
    const auto done = std::make_shared<QSemaphore>();
    pool.start([&loop, &work, done] {
        work();
        // Queued to the caller's thread: a work that ends before the loop
        // starts still ends it, since the loop takes the queued call in first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        done->release();
    });
    if (!done->tryAcquire()) {
        loop.exec();
        done->acquire();
    }
}

void forEachSideBySide(int count, int threads, const std::function<void(int)> &work)
{
    std::atomic<int> next{0};
    const auto takeTurns = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, count); ++t)
        helpers.emplace_back(takeTurns);
    takeTurns();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace vtr

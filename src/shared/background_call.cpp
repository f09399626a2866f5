#include "shared/background_call.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vtr {

namespace {

// Runs start(done) and turns the calling thread's event loop until the work
// it started has released done. done is shared with the worker, which may
// still be inside release() when this call has taken it and returned.
void turnEventsUntilDone(const std::function<void(std::function<void()>)> &start)
{
    QEventLoop loop;
    const auto done = std::make_shared<QSemaphore>();
    start([&loop, done] {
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

} // namespace

void runWhileEventsTurn(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    // Joined, not only waited for: a join returns after the thread's
    // thread-local cleanup.
    std::thread worker;
    turnEventsUntilDone([&](std::function<void()> ended) {
        worker = std::thread([&work, ended = std::move(ended)] {
            work();
            ended();
        });
    });
    worker.join();
}

struct KeptThread::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> calls;
    bool ending = false;
};

KeptThread::KeptThread()
    : m_queue(std::make_unique<Queue>())
{
}

KeptThread::~KeptThread()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_queue->ending = true;
    }
    m_queue->changed.notify_one();
    m_thread.join();
}

void KeptThread::post(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_queue->calls.push_back(std::move(work));
    }
    if (m_thread.joinable()) {
        m_queue->changed.notify_one();
        return;
    }
    m_thread = std::thread([queue = m_queue.get()] {
        std::unique_lock<std::mutex> lock(queue->mutex);
        for (;;) {
            queue->changed.wait(lock, [queue] { return queue->ending || !queue->calls.empty(); });
            if (queue->calls.empty())
                return; // ending, with every call made
            std::function<void()> call = std::move(queue->calls.front());
            queue->calls.pop_front();
            lock.unlock();
            call();
            lock.lock();
        }
    });
}

void runWhileEventsTurn(KeptThread &thread, const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    turnEventsUntilDone([&](std::function<void()> ended) {
        thread.post([&work, ended = std::move(ended)] {
            work();
            ended();
        });
    });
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

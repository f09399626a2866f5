/*
 * Feeds byte pieces to a step on one worker thread: push queues under the mutex and wakes run,
 * which takes one piece at a time and calls the step with the lock released, and end marks closing
 * and joins. pending() and wakeAt() compare against m_queued plus m_inStep, so a piece counts
 * until its step returns.
 */
#include "update/piece_pipe.h"

namespace vtr {

PiecePipe::PiecePipe(Step step, Wake wake)
    : m_step(std::move(step))
    , m_wake(std::move(wake))
    , m_thread([this] { run(); })
{
}

PiecePipe::~PiecePipe()
{
    drop();
}

void PiecePipe::push(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // After close, drop or a failed step, new pieces are discarded.
        if (m_closing || m_failed)
            return;
        m_queue.push_back(piece);
        m_queued += piece.size();
    }
    m_changed.notify_one();
}

qint64 PiecePipe::pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_queued + m_inStep;
}

bool PiecePipe::failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

bool PiecePipe::wakeAt(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    // With 3 MB pending and bytes at 1 MB the wake is armed; with 1 MB pending it returns false
    // and arms nothing.
    if (m_queued + m_inStep <= bytes)
        return false;
    m_wakeAt = bytes;
    return true;
}

bool PiecePipe::close()
{
    end(false);
    const std::lock_guard lock(m_mutex);
    // The worker is joined by now, so m_failed is final.
    return !m_failed;
}

void PiecePipe::drop()
{
    end(true);
}

void PiecePipe::end(bool dropQueued)
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        // Disarms any wake, so the owner is not called during shutdown.
        m_wakeAt = -1;
        if (dropQueued) {
            m_queue.clear();
            m_queued = 0;
        }
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void PiecePipe::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        // Without drop, close still lets run empty the queue before it returns.
        if (m_queue.empty())
            return; // closing, and everything went through
        const QByteArray piece = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued -= piece.size();
        m_inStep = piece.size();
        // Unlocked so push and pending never wait for the step.
        lock.unlock();
        const bool ok = m_step(piece.constData(), piece.size());
        lock.lock();
        m_inStep = 0;
        if (!ok) {
            m_failed = true;
            m_queue.clear();
            m_queued = 0;
        }
        if (m_wakeAt >= 0 && m_queued <= m_wakeAt) {
            m_wakeAt = -1;
            // Wake runs without the lock, so it may call back into the pipe.
            lock.unlock();
            if (m_wake)
                m_wake();
            lock.lock();
        }
    }
}

} // namespace vtr

#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vtr {

// Runs one step (hashing, writing) over byte pieces on a thread of its own,
// in the order they were handed over, so the thread that receives them never
// waits for the step. Pieces are shared, not copied: two pipes may take the
// same piece.
//
// The first piece whose step fails ends the work: later pieces are dropped and
// failed() stays true. The owner limits memory by looking at pending() and
// asking for a wake once the pipe has worked it down.
class PiecePipe {
public:
    // True when the piece went through.
    using Step = std::function<bool(const char *data, qint64 size)>;
    // Called on the pipe's own thread; must only post work to its owner.
    using Wake = std::function<void()>;

    PiecePipe(Step step, Wake wake);
    ~PiecePipe(); // drop()
    PiecePipe(const PiecePipe &) = delete;
    PiecePipe &operator=(const PiecePipe &) = delete;

    void push(const QByteArray &piece);
    // Bytes handed over whose step has not yet ended.
    qint64 pending() const;
    bool failed() const;
    // Calls wake once (from the pipe's thread) when pending() has come down to
    // at most `bytes`. False, and nothing armed, when it already has.
    bool wakeAt(qint64 bytes);
    // Lets every piece handed over go through its step, then ends the thread.
    // True when all went through.
    bool close();
    // Drops the pieces not yet started and ends the thread; a piece in its
    // step finishes first. Nothing runs the step afterwards.
    void drop();

private:
    void run();
    void end(bool dropQueued);

    Step m_step;
    Wake m_wake;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;  // bytes waiting in the queue
    qint64 m_inStep = 0;  // bytes of the piece in its step
    qint64 m_wakeAt = -1; // < 0: no wake armed
    bool m_failed = false;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace vtr

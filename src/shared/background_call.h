#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace vtr {

// Runs work on a thread of its own and returns once it has ended. Meanwhile
// the calling thread's event loop keeps turning (the window paints, timers
// fire, buttons answer), so a file that is slow to read never freezes the
// window. For reads that touch nothing of the calling thread: work gets its
// inputs as copies and hands back its result. When the program quits during
// the work, the caller waits for it without turning the loop any more.
// Without an application object the work runs on the calling thread.
// The thread has ended, its thread-local cleanup (a probe handle) included,
// when the call returns.
void runWhileEventsTurn(const std::function<void()> &work);

// The same for work with a result.
template <typename Work> std::invoke_result_t<Work &> resultWhileEventsTurn(Work work)
{
    std::optional<std::invoke_result_t<Work &>> result;
    runWhileEventsTurn([&] { result.emplace(work()); });
    return std::move(*result);
}

// One thread kept for a series of calls: it starts no thread, and sets up
// no probe handle, per call. The calls run one after another in the order
// they were handed over. The thread starts with the first call; when the
// KeptThread goes, it waits for the calls handed over and for the thread's
// end, its thread-local cleanup included. So a probe handle is never freed
// while the program is already ending (the library's own state may be gone
// by then): a thread of a QThreadPool, whose wait returns before that
// cleanup, could do just that.
class KeptThread {
public:
    KeptThread();
    ~KeptThread();
    KeptThread(const KeptThread &) = delete;
    KeptThread &operator=(const KeptThread &) = delete;

    // Hands the work to the thread and returns at once.
    void post(std::function<void()> work);

private:
    struct Queue;
    std::unique_ptr<Queue> m_queue;
    std::thread m_thread;
};

// The same on the kept thread, for a series of reads.
void runWhileEventsTurn(KeptThread &thread, const std::function<void()> &work);

template <typename Work> std::invoke_result_t<Work &> resultWhileEventsTurn(KeptThread &thread, Work work)
{
    std::optional<std::invoke_result_t<Work &>> result;
    runWhileEventsTurn(thread, [&] { result.emplace(work()); });
    return std::move(*result);
}

// Calls work(0) … work(count - 1) on up to `threads` threads (the calling
// one among them) and returns when every call has ended: for reads of many
// files that do not depend on each other. Each call writes only its own
// index's result, so the results keep the order of their inputs whichever
// read ends first.
void forEachSideBySide(int count, int threads, const std::function<void(int)> &work);

} // namespace vtr

#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace vtr {

// Runs work on a thread of its own and returns once it has ended. Meanwhile
// the calling thread's event loop keeps turning (the window paints, timers
// fire, buttons answer), so a file that is slow to read never freezes the
// window. For reads that touch nothing of the calling thread: work gets its
// inputs as copies and hands back its result. When the program quits during
// the work, the caller waits for it without turning the loop any more.
// Without an application object the work runs on the calling thread.
void runWhileEventsTurn(const std::function<void()> &work);

// The same for work with a result.
template <typename Work> std::invoke_result_t<Work &> resultWhileEventsTurn(Work work)
{
    std::optional<std::invoke_result_t<Work &>> result;
    runWhileEventsTurn([&] { result.emplace(work()); });
    return std::move(*result);
}

// The same on a thread of the pool, for a series of reads: a thread kept
// between them starts no thread, and sets up no probe handle, per read.
void runWhileEventsTurn(QThreadPool &pool, const std::function<void()> &work);

template <typename Work> std::invoke_result_t<Work &> resultWhileEventsTurn(QThreadPool &pool, Work work)
{
    std::optional<std::invoke_result_t<Work &>> result;
    runWhileEventsTurn(pool, [&] { result.emplace(work()); });
    return std::move(*result);
}

// Calls work(0) … work(count - 1) on up to `threads` threads (the calling
// one among them) and returns when every call has ended: for reads of many
// files that do not depend on each other. Each call writes only its own
// index's result, so the results keep the order of their inputs whichever
// read ends first.
void forEachSideBySide(int count, int threads, const std::function<void(int)> &work);

} // namespace vtr

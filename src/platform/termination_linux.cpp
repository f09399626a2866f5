/*
 * Turns SIGTERM, SIGINT and SIGHUP into ordinary event-loop calls through a socket pair. The
 * signal handler only writes one byte to one end. A QSocketNotifier on the other end, owned by
 * context, drains it and calls the stored handler.
 */
#include "platform/termination.h"

#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vtr::platform {

namespace {

// The self-pipe: the signal handler writes one byte, the notifier reads it
// in the event loop.
int g_wakeFds[2] = {-1, -1};

extern "C" void wakeOnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wakeFds[0], &byte, 1);
}

struct Receiver {
    QPointer<QSocketNotifier> notifier;
    std::function<void()> handler;
};

Receiver &receiver()
{
    static Receiver r;
    return r;
}

} // namespace

void onTerminationRequest(QObject *context, std::function<void()> handler)
{
    Receiver &r = receiver();
    r.handler = std::move(handler);
    // The pair is made once. If that fails, the handler is kept but nothing is connected.
    if (g_wakeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wakeFds) != 0)
        return;
    // QPointer is null once its context is gone, so this delete is then a no-op.
    delete r.notifier;
    r.notifier = new QSocketNotifier(g_wakeFds[1], QSocketNotifier::Read, context);
    QObject::connect(r.notifier, &QSocketNotifier::activated, context, [] {
        char bytes[16];
        // Nonblocking: this loop stops when the socket is empty, so several signals give one
        // handler call.
        while (::read(g_wakeFds[1], bytes, sizeof bytes) > 0) {
        }
        if (receiver().handler)
            receiver().handler();
    });

    struct sigaction action = {};
    action.sa_handler = wakeOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace vtr::platform

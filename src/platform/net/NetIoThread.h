#pragma once
#include <functional>
#include <memory>

#include "platform/net/SocketTransport.h"

namespace kestrova::net {

// One thread running the network I/O of every game-server connection one
// factory (one engine) makes: WebSocket transports over Boost.Beast (TLS for
// wss:// through OpenSSL, checked against the system's certificate store) and
// the timers on a steady clock. The kit stays inside the .cpp.
class NetIoThread {
public:
    NetIoThread();
    // Stops the thread and joins it; pending work is dropped. Not to be
    // destroyed from its own thread.
    ~NetIoThread();
    NetIoThread(const NetIoThread&) = delete;
    NetIoThread& operator=(const NetIoThread&) = delete;

    // Runs `fn` on the I/O thread.
    void post(std::function<void()> fn);
    // For use on the I/O thread only.
    Scheduler& scheduler();
    std::unique_ptr<Transport> makeTransport(bool secure);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::net

#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/net/SocketTransport.h"

namespace boost::asio {
class io_context;
}

namespace kestrova::net {

class TlsKit;

// One thread running the network I/O of one engine: the game server's
// WebSocket transports over Boost.Beast, the HTTP exchanges, and the timers
// on a steady clock. TLS comes from the TLS library (platform/net/TlsKit.h),
// loaded by the first TLS connection. Only the network clients' sources see
// the kit.
class NetIoThread {
public:
    NetIoThread();
    // Stops the thread and joins it; pending work is dropped. Not to be
    // destroyed from its own thread.
    ~NetIoThread();
    NetIoThread(const NetIoThread&) = delete;
    NetIoThread& operator=(const NetIoThread&) = delete;

    // Runs `fn` on the I/O thread; from any thread.
    void post(std::function<void()> fn);
    // Whether the caller is the I/O thread.
    bool onIoThread() const;
    // For use on the I/O thread only.
    Scheduler& scheduler();
    std::unique_ptr<Transport> makeTransport(bool secure);
    boost::asio::io_context& context();
    // The TLS kit, loaded the first time; none, and why, when it cannot be.
    TlsKit* tls(std::string& why);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::net

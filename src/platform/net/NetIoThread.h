#pragma once
#include <functional>
#include <memory>

#include "platform/net/SocketTransport.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace kestrova::net {

// One thread running the network I/O of one engine: the game server's
// WebSocket transports over Boost.Beast, the HTTP exchanges, and the timers
// on a steady clock. TLS goes through OpenSSL, checked against the system's
// certificate store; OpenSSL is set up by the first TLS connection, so a
// program that speaks only plain http:// and ws:// never starts it. Only the
// network clients' sources see the kit.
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
    // TLS 1.2 or later, peers checked against the system's store.
    boost::asio::ssl::context& tlsContext();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::net

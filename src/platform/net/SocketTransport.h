#pragma once
// What the Engine.IO session and the manager run on, so that each can be
// driven alone: a message transport (a WebSocket in the game, an in-memory
// one in tests) and timers on a clock (the I/O thread's steady clock in the
// game, a hand-moved one in tests). Everything here is called on one thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/SocketIoPackets.h"

namespace kestrova::net {

class TransportListener {
public:
    virtual ~TransportListener() = default;
    virtual void transportOpened() = 0;
    // One text frame.
    virtual void transportMessage(std::string frame) = 0;
    // The transport failed or the peer closed it ("transport close", "transport error").
    virtual void transportClosed(const std::string& reason, const std::string& detail) = 0;
};

// One connection attempt's transport. Nothing reaches the listener after
// close() or after the transport is destroyed.
class Transport {
public:
    virtual ~Transport() = default;
    virtual void open(const SocketAddress& address, TransportListener& listener) = 0;
    virtual void send(std::string frame) = 0;
    virtual void close() = 0;
};

using TransportFactory = std::function<std::unique_ptr<Transport>()>;

// Timed callbacks. A cancelled timer never fires; cancelling one that fired
// or never was does nothing.
class Scheduler {
public:
    using TimerId = std::uint64_t;
    virtual ~Scheduler() = default;
    virtual TimerId after(std::int64_t ms, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;
};

}  // namespace kestrova::net

#pragma once
#include <memory>
#include <string>

#include "platform/net/SocketIoPackets.h"
#include "platform/net/SocketTransport.h"

namespace kestrova::net {

class EngineIoSessionListener {
public:
    virtual ~EngineIoSessionListener() = default;
    // The server's open packet arrived.
    virtual void sessionOpened(const EngineOpen& open) = 0;
    // An Engine.IO message's payload (a Socket.IO packet).
    virtual void sessionMessage(std::string payload) = 0;
    // The session is over: "transport close", "transport error", "ping timeout",
    // "parse error" (the server sent something that is no Engine.IO packet).
    virtual void sessionClosed(const std::string& reason, const std::string& detail) = 0;
};

// One Engine.IO 4 session over one transport: waits for the open packet,
// answers each ping with a pong, and takes the connection for lost when no
// ping comes within pingInterval + pingTimeout. Nothing reaches the listener
// after close() or after the session is destroyed; sessionClosed comes once.
class EngineIoSession : public TransportListener {
public:
    EngineIoSession(std::unique_ptr<Transport> transport, Scheduler& scheduler, EngineIoSessionListener& listener);
    ~EngineIoSession() override;
    EngineIoSession(const EngineIoSession&) = delete;
    EngineIoSession& operator=(const EngineIoSession&) = delete;

    void open(const SocketAddress& address);
    // A message (`4<payload>`); dropped before the open packet and after the end.
    void send(const std::string& payload);
    // Ends the session from this side; the listener hears nothing of it.
    void close();
    bool opened() const { return state_ == State::Open; }
    const EngineOpen& openPacket() const { return open_; }

private:
    enum class State { Idle, Connecting, Open, Closed };

    void transportOpened() override;
    void transportMessage(std::string frame) override;
    void transportClosed(const std::string& reason, const std::string& detail) override;
    void armPingTimer();
    void end(const std::string& reason, const std::string& detail);

    std::unique_ptr<Transport> transport_;
    Scheduler& scheduler_;
    EngineIoSessionListener& listener_;
    State state_ = State::Idle;
    EngineOpen open_;
    Scheduler::TimerId pingTimer_ = 0;
};

}  // namespace kestrova::net

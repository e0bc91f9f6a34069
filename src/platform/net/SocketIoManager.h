#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/net/EngineIoSession.h"
#include "platform/net/ReconnectBackoff.h"
#include "platform/net/SocketIoPackets.h"
#include "platform/net/SocketTransport.h"

namespace kestrova::net {

class SocketIoManagerListener {
public:
    virtual ~SocketIoManagerListener() = default;
    // A connection attempt begins: the first after open(), or a reconnection.
    virtual void attemptStarted() = 0;
    // The namespace accepted the connect packet.
    virtual void connected(const EngineOpen& session) = 0;
    // A connection that was up is lost or ended by the server.
    virtual void disconnected(const std::string& reason) = 0;
    // An attempt failed (its reason), or the server refused the connect (its message).
    virtual void connectError(const std::string& message) = 0;
    virtual void event(SocketEvent event) = 0;
};

// The connection to the namespace "/" over Engine.IO sessions, one per
// attempt: sends the connect packet when a session opens, hands events on,
// reconnects after a loss with the backoff's delays, and gives an attempt
// `timeoutMs` up to the namespace's accept. No reconnection follows close(),
// a refused connect or a disconnect by the server (as socket.io-client does).
// Single-threaded; the scheduler is its clock.
class SocketIoManager : public EngineIoSessionListener {
public:
    SocketIoManager(SocketAddress address, const SocketOptions& options, std::string connectPacket,
                    TransportFactory transports, Scheduler& scheduler, std::function<double()> random,
                    SocketIoManagerListener& listener);
    ~SocketIoManager() override;
    SocketIoManager(const SocketIoManager&) = delete;
    SocketIoManager& operator=(const SocketIoManager&) = delete;

    // Starts connecting; does nothing unless closed.
    void open();
    // Deliberate: ends the connection or the attempts; the listener hears nothing of it.
    void close();
    // A Socket.IO packet (encodeEvent); false, and dropped, while not connected.
    bool send(const std::string& packet);
    bool connected() const { return state_ == State::Connected; }
    // Connected, connecting or waiting to reconnect: not closed for good.
    bool active() const { return state_ != State::Closed; }

private:
    enum class State { Closed, Connecting, Connected, Waiting };

    void attempt();
    void sessionOpened(const EngineOpen& open) override;
    void sessionMessage(std::string payload) override;
    void sessionClosed(const std::string& reason, const std::string& detail) override;
    void timedOut();
    // Ends the current session (never destroyed from inside its own callbacks).
    void retireSession();
    // After a lost connection or a failed attempt: the next attempt, or none.
    void reconnectLater();
    void cancelTimers();

    SocketAddress address_;
    SocketOptions options_;
    std::string connectPacket_;
    TransportFactory transports_;
    Scheduler& scheduler_;
    SocketIoManagerListener& listener_;
    ReconnectBackoff backoff_;
    State state_ = State::Closed;
    std::unique_ptr<EngineIoSession> session_;
    std::vector<std::unique_ptr<EngineIoSession>> retired_;
    Scheduler::TimerId timeoutTimer_ = 0;
    Scheduler::TimerId reconnectTimer_ = 0;
};

}  // namespace kestrova::net

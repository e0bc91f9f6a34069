/*
 * Keeps one Socket.IO connection going across a series of Engine.IO sessions. attempt() creates a
 * session and a timeout; the opened session sends the connect packet, and the server's accept
 * moves the state from Connecting to Connected. A loss, a parse error or a timeout goes through
 * reconnectLater(), which either sets a timer for the next attempt or closes for good. The state
 * is changed before the listener is told of an end, so that active() already gives the outcome
 * inside the callback.
 */
#include "platform/net/SocketIoManager.h"

namespace kestrova::net {

SocketIoManager::SocketIoManager(SocketAddress address, const SocketOptions& options, std::string connectPacket,
                                 TransportFactory transports, Scheduler& scheduler, std::function<double()> random,
                                 SocketIoManagerListener& listener)
    : address_(std::move(address)),
      options_(options),
      connectPacket_(std::move(connectPacket)),
      transports_(std::move(transports)),
      scheduler_(scheduler),
      listener_(listener),
      backoff_(options.reconnectionDelayMs, options.reconnectionDelayMaxMs, options.randomizationFactor,
               std::move(random)) {}

// The timers' callbacks capture `this`, so none may stay scheduled.
SocketIoManager::~SocketIoManager() { cancelTimers(); }

void SocketIoManager::open() {
    if (state_ != State::Closed) return;
    backoff_.reset();
    attempt();
}

void SocketIoManager::close() {
    cancelTimers();
    // The disconnect packet has to go out before the session is retired. The state then becomes
    // Closed first, so a sessionClosed() caused by retiring is ignored.
    if (state_ == State::Connected) session_->send(encodeDisconnect());
    state_ = State::Closed;
    retireSession();
}

bool SocketIoManager::send(const std::string& packet) {
    if (state_ != State::Connected) return false;
    session_->send(packet);
    return true;
}

void SocketIoManager::attempt() {
    retired_.clear();  // not called from inside a session's callback
    retireSession();
    state_ = State::Connecting;
    session_ = std::make_unique<EngineIoSession>(transports_(), scheduler_, *this);
    // Zero or a negative option selects 20 seconds.
    const std::int64_t timeout = options_.timeoutMs > 0 ? options_.timeoutMs : 20000;
    timeoutTimer_ = scheduler_.after(timeout, [this] {
        timeoutTimer_ = 0;
        timedOut();
    });
    listener_.attemptStarted();
    // The listener may have called close() from attemptStarted(); the session is then already
    // retired and `session_` is null.
    if (state_ == State::Connecting) session_->open(address_);
}

// The state stays Connecting, with the timeout running, until the namespace answers.
void SocketIoManager::sessionOpened(const EngineOpen&) { session_->send(connectPacket_); }

void SocketIoManager::sessionMessage(std::string payload) {
    auto packet = parseSocketPacket(payload);
    if (!packet) {
        // As socket.io-client: a packet that cannot be read ends the connection.
        session_->close();
        // Called directly so that an unreadable packet takes the same path as a lost connection,
        // reconnection included.
        return sessionClosed("parse error", packet.error);
    }
    const SocketPacket& p = *packet.value;
    if (p.nsp != "/") return;  // no other namespace is joined
    switch (p.type) {
        case SocketPacketType::Connect: {
            if (state_ != State::Connecting) return;
            if (auto sid = parseConnectAccepted(p.data); !sid) {
                session_->close();
                return sessionClosed("parse error", sid.error);
            }
            // The timeout covers the whole attempt, so it ends only at this accept and not when
            // the session opens.
            scheduler_.cancel(timeoutTimer_);
            timeoutTimer_ = 0;
            backoff_.reset();
            state_ = State::Connected;
            listener_.connected(session_->openPacket());
            return;
        }
        case SocketPacketType::ConnectError:
            if (state_ != State::Connecting) return;
            cancelTimers();
            // Closed before the listener is called: a refusal is final, and active() must say so.
            state_ = State::Closed;
            retireSession();
            listener_.connectError(connectErrorMessage(p.data));
            return;
        case SocketPacketType::Disconnect:
            if (state_ != State::Connected) return;
            state_ = State::Closed;
            retireSession();
            listener_.disconnected("io server disconnect");
            return;
        case SocketPacketType::Event: {
            if (state_ != State::Connected) return;
            auto event = parseSocketEvent(p.data);
            // An event that cannot be read is skipped and the connection stays up.
            if (event) listener_.event(std::move(*event.value));
            return;
        }
        case SocketPacketType::Ack:  // nothing is emitted with an ack
        case SocketPacketType::BinaryEvent:  // nor do this server's events carry binaries
        case SocketPacketType::BinaryAck: return;
    }
}

void SocketIoManager::sessionClosed(const std::string& reason, const std::string& detail) {
    const bool wasConnected = state_ == State::Connected;
    // Ignores the end of a session when the state is already Closed or Waiting; otherwise a second
    // reconnection would be scheduled.
    if (state_ != State::Connecting && !wasConnected) return;
    scheduler_.cancel(timeoutTimer_);
    timeoutTimer_ = 0;
    retireSession();
    reconnectLater();
    if (wasConnected) listener_.disconnected(reason);
    else listener_.connectError(detail.empty() ? reason : reason + ": " + detail);
}

void SocketIoManager::timedOut() {
    if (state_ != State::Connecting) return;
    retireSession();
    reconnectLater();
    listener_.connectError("timeout");
}

void SocketIoManager::retireSession() {
    if (!session_) return;
    session_->close();
    // Kept alive because the call may come from one of this session's own callbacks. The next
    // attempt() frees it. The move leaves `session_` null.
    retired_.push_back(std::move(session_));
}

void SocketIoManager::reconnectLater() {
    // A negative limit means no limit. With a limit of 2, attempts() is 0 and then 1 when the
    // first two reconnections are scheduled, and at 2 the manager closes: three attempts in all.
    const bool limited = options_.reconnectionAttempts >= 0;
    if (!options_.reconnection ||
        (limited && backoff_.attempts() >= static_cast<std::uint32_t>(options_.reconnectionAttempts))) {
        state_ = State::Closed;
        return;
    }
    state_ = State::Waiting;
    // duration() also raises the count tested above. With a first delay of 1000 ms and no
    // randomization, the waits are 1000, 2000, 4000 and so on up to the maximum.
    reconnectTimer_ = scheduler_.after(backoff_.duration(), [this] {
        reconnectTimer_ = 0;
        attempt();
    });
}

void SocketIoManager::cancelTimers() {
    scheduler_.cancel(timeoutTimer_);
    scheduler_.cancel(reconnectTimer_);
    // Zero marks a timer that is not set.
    timeoutTimer_ = reconnectTimer_ = 0;
}

}  // namespace kestrova::net

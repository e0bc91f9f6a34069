/*
 * Runs one Engine.IO session as a state machine fed by the transport's callbacks. Incoming frames
 * are parsed in transportMessage, which answers pings and passes message payloads to the listener,
 * while send wraps payloads for the way out. Closed is final: close gets there quietly, end also
 * tells the listener, and whichever comes second does nothing. The ping timer starts with the open
 * packet and again with every ping.
 */
#include "platform/net/EngineIoSession.h"

namespace kestrova::net {

EngineIoSession::EngineIoSession(std::unique_ptr<Transport> transport, Scheduler& scheduler,
                                 EngineIoSessionListener& listener)
    : transport_(std::move(transport)), scheduler_(scheduler), listener_(listener) {}

EngineIoSession::~EngineIoSession() { close(); }

void EngineIoSession::open(const SocketAddress& address) {
    // A session is opened once; a second call, or one after close(), does nothing.
    if (state_ != State::Idle) return;
    state_ = State::Connecting;
    transport_->open(address, *this);
}

void EngineIoSession::send(const std::string& payload) {
    if (state_ != State::Open) return;
    transport_->send(encodeEnginePacket(EnginePacketType::Message, payload));
}

void EngineIoSession::close() {
    if (state_ == State::Closed) return;
    const bool wasOpen = state_ == State::Open;
    // Set before the transport is touched, so a callback made from inside its close() is ignored.
    state_ = State::Closed;
    scheduler_.cancel(pingTimer_);
    if (wasOpen) transport_->send(encodeEnginePacket(EnginePacketType::Close));
    transport_->close();
}

void EngineIoSession::transportOpened() {
    // The session opens with the server's open packet, not with the socket.
}

void EngineIoSession::transportMessage(std::string frame) {
    if (state_ == State::Closed) return;
    auto packet = parseEnginePacket(frame);
    if (!packet) return end("parse error", packet.error);
    switch (packet.value->type) {
        case EnginePacketType::Open: {
            if (state_ == State::Open) return end("parse error", "a second open packet");
            auto open = parseEngineOpen(packet.value->data);
            if (!open) return end("parse error", open.error);
            open_ = std::move(*open.value);
            state_ = State::Open;
            // The timer reads the intervals just stored in open_. State and timer are both set
            // before the listener hears, so it can send or close from inside the call.
            armPingTimer();
            listener_.sessionOpened(open_);
            return;
        }
        case EnginePacketType::Ping:
            if (state_ != State::Open) return end("parse error", "a ping before the open packet");
            armPingTimer();
            transport_->send(encodeEnginePacket(EnginePacketType::Pong, packet.value->data));
            return;
        case EnginePacketType::Message:
            if (state_ != State::Open) return end("parse error", "a message before the open packet");
            listener_.sessionMessage(std::move(packet.value->data));
            return;
        case EnginePacketType::Close: return end("transport close", "the server closed the session");
        // Valid packets that ask nothing of this session, so they are no parse error.
        case EnginePacketType::Pong:
        case EnginePacketType::Upgrade:
        case EnginePacketType::Noop: return;
    }
}

void EngineIoSession::transportClosed(const std::string& reason, const std::string& detail) {
    if (state_ == State::Closed) return;
    end(reason, detail);
}

void EngineIoSession::armPingTimer() {
    // Cancelled first, so that one timer runs at most. With an interval of 25000 and a time-out of
    // 20000, the session ends 45000 ms after the last ping.
    scheduler_.cancel(pingTimer_);
    pingTimer_ = scheduler_.after(open_.pingIntervalMs + open_.pingTimeoutMs, [this] {
        // This timer has fired; zeroing its id keeps end() from cancelling one that is no longer
        // its own.
        pingTimer_ = 0;
        end("ping timeout", "no ping from the server within pingInterval + pingTimeout");
    });
}

// The last thing a session does: the listener may drop it from inside.
void EngineIoSession::end(const std::string& reason, const std::string& detail) {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    scheduler_.cancel(pingTimer_);
    transport_->close();
    listener_.sessionClosed(reason, detail);
}

}  // namespace kestrova::net

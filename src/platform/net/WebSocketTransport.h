#pragma once
// The game server's WebSocket over TCP (`Next` = beast::tcp_stream) or TLS
// over TCP; for the network clients' sources only (it names the kit). The
// plain one is made in NetIoThread.cpp, the TLS one in the TLS library.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/net/Peer.h"
#include "platform/net/SocketTransport.h"

namespace kestrova::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The largest frame read: the server's notices are a few KiB; this bounds
// what a faulty peer can make a connection hold.
inline constexpr std::size_t kMaxFrameBytes = 4 * 1024 * 1024;
// A close that the peer does not complete within this is cut.
inline constexpr auto kCloseGrace = std::chrono::seconds(2);

// The peer closed the line (with or without a close frame), as browsers and
// socket.io-client call it "transport close"; anything else is an error.
inline bool peerWentAway(const boost::beast::error_code& ec) {
    return ec == websocket::error::closed || ec == asio::error::eof || ec == beast::http::error::end_of_stream ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe;
}

// A WebSocket client over TCP (`Next` = beast::tcp_stream) or TLS over TCP.
// Its state lives in a shared object the pending operations keep, so the
// transport can go at any time; a gone or closed transport's listener hears
// nothing more.
template <class Next>
class WebSocketTransport final : public Transport {
    static constexpr bool kSecure = !std::is_same_v<Next, beast::tcp_stream>;

    struct State : std::enable_shared_from_this<State> {
        template <class... Args>
        explicit State(asio::io_context& io, Args&... args) : ws(io, args...), resolver(io), closeTimer(io) {}

        websocket::stream<Next> ws;
        tcp::resolver resolver;
        asio::steady_timer closeTimer;
        beast::flat_buffer buffer;
        std::deque<std::string> outgoing;
        TransportListener* listener = nullptr;
        std::string host;
        bool open = false;
        bool writing = false;
        bool closing = false;

        void fail(const char* reason, const beast::error_code& ec) {
            TransportListener* l = listener;
            listener = nullptr;
            closing = true;
            cut();
            if (l) l->transportClosed(reason, ec.message());
        }
        void cut() {
            beast::error_code ignored;
            resolver.cancel();
            closeTimer.cancel();
            beast::get_lowest_layer(ws).socket().close(ignored);
        }

        void start(const SocketAddress& address) {
            host = address.host;
            const std::string hostHeader =
                (address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host) + ":" + address.port;
            resolvePeer(resolver, address.host, address.port,
                        [self = this->shared_from_this(), hostHeader, target = address.target](
                            const beast::error_code& ec, const std::vector<tcp::endpoint>& endpoints) {
                            if (self->closing) return;
                            if (ec) return self->fail("transport error", ec);
                            self->connect(endpoints, hostHeader, target);
                        });
        }

        void connect(const std::vector<tcp::endpoint>& endpoints, const std::string& hostHeader,
                     const std::string& target) {
            beast::get_lowest_layer(ws).async_connect(
                endpoints, [self = this->shared_from_this(), hostHeader, target](const beast::error_code& ec,
                                                                               const tcp::endpoint&) {
                    if (self->closing) return;
                    if (ec) return self->fail("transport error", ec);
                    beast::error_code ignored;
                    // Relayed moves are small frames: no waiting to fill a segment.
                    beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), ignored);
                    if constexpr (kSecure) self->secure(hostHeader, target);
                    else self->handshake(hostHeader, target);
                });
        }

        void secure(const std::string& hostHeader, const std::string& target) {
            handshakeTls(ws.next_layer(), host,
                         [self = this->shared_from_this(), hostHeader, target](const beast::error_code& ec) {
                             if (self->closing) return;
                             if (ec) return self->fail("transport error", ec);
                             self->handshake(hostHeader, target);
                         });
        }

        void handshake(const std::string& hostHeader, const std::string& target) {
            websocket::stream_base::timeout timeouts{};
            timeouts.handshake_timeout = std::chrono::seconds(20);
            timeouts.idle_timeout = websocket::stream_base::none();  // Engine.IO's pings watch the line
            timeouts.keep_alive_pings = false;
            ws.set_option(timeouts);
            ws.set_option(websocket::stream_base::decorator(
                [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "kestrova"); }));
            ws.read_message_max(kMaxFrameBytes);
            ws.async_handshake(hostHeader, target, [self = this->shared_from_this()](const beast::error_code& ec) {
                if (self->closing) return;
                if (ec) return self->fail("transport error", ec);
                self->open = true;
                self->ws.text(true);
                self->read();
                if (self->listener) self->listener->transportOpened();
            });
        }

        void read() {
            ws.async_read(buffer, [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
                if (self->closing) return;
                if (ec) return self->fail(peerWentAway(ec) ? "transport close" : "transport error", ec);
                const bool text = self->ws.got_text();
                std::string frame = text ? beast::buffers_to_string(self->buffer.data()) : std::string();
                self->buffer.consume(self->buffer.size());
                self->read();
                // Binary frames carry attachments, which this client never asks for.
                if (text && self->listener) self->listener->transportMessage(std::move(frame));
            });
        }

        void send(std::string frame) {
            if (!open || closing) return;
            outgoing.push_back(std::move(frame));
            if (!writing) write();
        }

        void write() {
            writing = true;
            ws.async_write(asio::buffer(outgoing.front()),
                           [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
                               self->writing = false;
                               self->outgoing.pop_front();
                               if (ec) {
                                   if (self->closing) return self->cut();
                                   return self->fail("transport error", ec);
                               }
                               if (!self->outgoing.empty()) return self->write();
                               if (self->closing) self->finishClose();
                           });
        }

        void close() {
            listener = nullptr;
            if (closing) return;
            closing = true;
            if (!open) return cut();
            closeTimer.expires_after(kCloseGrace);
            closeTimer.async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
                if (!ec) self->cut();
            });
            // What was queued (the session's close packet) goes out first.
            if (!writing) finishClose();
        }

        void finishClose() {
            ws.async_close(websocket::close_code::normal, [self = this->shared_from_this()](const beast::error_code&) {
                self->cut();
            });
        }
    };

public:
    template <class... Args>
    explicit WebSocketTransport(asio::io_context& io, Args&... args)
        : state_(std::make_shared<State>(io, args...)) {}
    ~WebSocketTransport() override { state_->close(); }

    void open(const SocketAddress& address, TransportListener& listener) override {
        state_->listener = &listener;
        state_->start(address);
    }
    void send(std::string frame) override { state_->send(std::move(frame)); }
    void close() override { state_->close(); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace kestrova::net

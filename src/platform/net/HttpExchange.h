#pragma once
// One HTTP exchange on the network I/O thread, over TCP or TLS over TCP, and
// the connections kept between exchanges; for the network clients' sources
// only (it names the kit). The plain ones are made in BeastHttpClient.cpp,
// the TLS ones in the TLS library.
#include <poll.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Services.h"
#include "platform/net/Peer.h"
#include "platform/net/SocketIoPackets.h"

namespace boost::asio::ssl {
class context;
}

namespace kestrova::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using PlainStream = beast::tcp_stream;

// Idle connections kept of each kind, at most, and for at most this long.
inline constexpr std::size_t kKeptConnections = 4;
inline constexpr auto kKeptFor = std::chrono::seconds(30);
// An answer's status line and headers; the body has the request's own bound.
inline constexpr std::uint32_t kHeaderLimit = 64 * 1024;

struct Outcome {
    HttpResponse response;
    std::string error;  // empty: the response stands
    bool timedOut = false;
};

// What the waiting thread and the I/O thread share of one exchange.
struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Outcome> outcome;
    std::function<void()> cut;  // set and run on the I/O thread

    void finish(Outcome o) {
        {
            std::lock_guard lock(mutex);
            outcome = std::move(o);
        }
        done.notify_all();
    }
};

// The peer ended a kept connection before any of the answer came.
inline bool closedUnderUs(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe;
}

// The idle connections of one kind a client keeps, on the I/O thread.
template <class Stream>
class KeptConnections {
public:
    // A kept connection to `server` that still looks open, or none.
    std::unique_ptr<Stream> take(const std::string& server) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = list_.begin(); it != list_.end();) {
            if (it->server != server) {
                ++it;
                continue;
            }
            std::unique_ptr<Stream> stream = std::move(it->stream);
            const bool fresh = now - it->since < kKeptFor;
            it = list_.erase(it);
            if (fresh && looksOpen(boost::beast::get_lowest_layer(*stream).socket())) return stream;
        }
        return nullptr;
    }

    void keep(std::string server, std::unique_ptr<Stream> stream) {
        list_.push_back({std::move(server), std::move(stream), std::chrono::steady_clock::now()});
        if (list_.size() > kKeptConnections) list_.pop_front();  // the one idle longest goes
    }

private:
    // An idle connection has nothing to read: anything there (the peer's
    // close, most often) means it is not to be reused.
    static bool looksOpen(boost::asio::ip::tcp::socket& socket) {
        if (!socket.is_open()) return false;
        pollfd p{socket.native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    struct Entry {
        std::string server;  // "host port"
        std::unique_ptr<Stream> stream;
        std::chrono::steady_clock::time_point since;
    };
    std::deque<Entry> list_;
};

// One exchange on the I/O thread: a kept connection or a new one (resolve,
// connect, TLS), the request out, the answer in, all within one deadline.
template <class Stream>
class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
    static constexpr bool kSecure = !std::is_same_v<Stream, PlainStream>;

public:
    // `tls`: the context of a TLS exchange's connection.
    Exchange(boost::asio::io_context& io, boost::asio::ssl::context* tls,
             std::shared_ptr<KeptConnections<Stream>> kept, SocketAddress address,
             http::request<http::string_body> request, std::size_t bodyLimit, int timeoutMs,
             std::shared_ptr<Waiter> waiter)
        : io_(io),
          tls_(tls),
          kept_(std::move(kept)),
          address_(std::move(address)),
          server_(address_.host + " " + address_.port),
          request_(std::move(request)),
          bodyLimit_(bodyLimit),
          timeoutMs_(timeoutMs),
          waiter_(std::move(waiter)),
          resolver_(io),
          deadline_(io) {}

    void start() {
        waiter_->cut = [weak = this->weak_from_this()] {
            if (auto self = weak.lock()) self->fail("the exchange was given up");
        };
        if (timeoutMs_ > 0) {
            deadline_.expires_after(std::chrono::milliseconds(timeoutMs_));
            deadline_.async_wait([self = this->shared_from_this()](const beast::error_code& ec) {
                if (!ec) self->fail("no answer within " + std::to_string(self->timeoutMs_) + " ms", true);
            });
        }
        stream_ = kept_->take(server_);
        reused_ = stream_ != nullptr;
        if (reused_) return write();
        connect();
    }

private:
    void connect() {
        if constexpr (kSecure) stream_ = std::make_unique<Stream>(io_, *tls_);
        else stream_ = std::make_unique<Stream>(io_);
        resolvePeer(resolver_, address_.host, address_.port,
                    [self = this->shared_from_this()](const beast::error_code& ec,
                                                      const std::vector<tcp::endpoint>& endpoints) {
                        if (self->over_) return;
                        if (ec) return self->fail("the host " + self->address_.host + " was not found: " + ec.message());
                        self->connectTo(endpoints);
                    });
    }

    void connectTo(const std::vector<tcp::endpoint>& endpoints) {
        beast::get_lowest_layer(*stream_).async_connect(
            endpoints, [self = this->shared_from_this()](const beast::error_code& ec, const tcp::endpoint&) {
                if (self->over_) return;
                if (ec) return self->fail("no connection to " + self->address_.host + ":" + self->address_.port + ": " + ec.message());
                beast::error_code ignored;
                beast::get_lowest_layer(*self->stream_).socket().set_option(tcp::no_delay(true), ignored);
                if constexpr (kSecure) self->handshake();
                else self->write();
            });
    }

    void handshake() {
        if constexpr (kSecure) {
            handshakeTls(*stream_, address_.host, [self = this->shared_from_this()](const beast::error_code& ec) {
                if (self->over_) return;
                if (ec) return self->fail("TLS with " + self->address_.host + " failed: " + ec.message());
                self->write();
            });
        }
    }

    void write() {
        http::async_write(*stream_, request_, [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
            if (self->over_) return;
            if (ec) {
                if (self->retryOnNew(ec)) return;
                return self->fail("the request could not be sent: " + ec.message());
            }
            self->read();
        });
    }

    void read() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(bodyLimit_);
        http::async_read_header(*stream_, buffer_, *parser_, [self = this->shared_from_this()](const beast::error_code& ec, std::size_t) {
            if (self->over_) return;
            if (ec) return self->readFailed(ec);
            // A length said up front is checked before the body comes; one
            // in chunks or until the close, as it comes.
            if (const auto length = self->parser_->content_length(); length && *length > self->bodyLimit_)
                return self->tooLong();
            http::async_read(*self->stream_, self->buffer_, *self->parser_, [self](const beast::error_code& error, std::size_t) {
                if (self->over_) return;
                if (error) return self->readFailed(error);
                self->finish();
            });
        });
    }

    void readFailed(const beast::error_code& ec) {
        if (ec == http::error::body_limit) return tooLong();
        if (!parser_->got_some() && retryOnNew(ec)) return;
        fail("the answer could not be read: " + ec.message());
    }

    void tooLong() { fail("the answer was longer than " + std::to_string(bodyLimit_) + " bytes"); }

    // A kept connection the server had closed: the exchange goes again on a new one, once.
    bool retryOnNew(const beast::error_code& ec) {
        bool closed = closedUnderUs(ec);
        if constexpr (kSecure) closed = closed || tlsTruncated(ec);
        if (!reused_ || !closed) return false;
        reused_ = false;
        buffer_.clear();
        connect();
        return true;
    }

    void finish() {
        over_ = true;
        deadline_.cancel();
        auto message = parser_->release();
        // Kept only when nothing of another answer is already in and the server stays.
        if (message.keep_alive() && buffer_.size() == 0) kept_->keep(server_, std::move(stream_));
        Outcome outcome;
        outcome.response.status = static_cast<long>(message.result_int());
        outcome.response.body = std::move(message.body());
        waiter_->finish(std::move(outcome));
    }

    void fail(std::string error, bool timedOut = false) {
        if (over_) return;
        over_ = true;
        deadline_.cancel();
        resolver_.cancel();
        if (stream_) {
            beast::error_code ignored;
            beast::get_lowest_layer(*stream_).socket().close(ignored);
        }
        waiter_->finish(Outcome{{}, std::move(error), timedOut});
    }

    boost::asio::io_context& io_;
    boost::asio::ssl::context* tls_;
    std::shared_ptr<KeptConnections<Stream>> kept_;
    SocketAddress address_;
    std::string server_;
    http::request<http::string_body> request_;
    std::size_t bodyLimit_;
    int timeoutMs_;
    std::shared_ptr<Waiter> waiter_;
    tcp::resolver resolver_;
    asio::steady_timer deadline_;
    std::unique_ptr<Stream> stream_;
    beast::flat_buffer buffer_;
    std::optional<http::response_parser<http::string_body>> parser_;
    bool reused_ = false;
    bool over_ = false;
};

}  // namespace kestrova::net

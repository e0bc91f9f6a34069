#include "platform/net/BeastHttpClient.h"

#include <poll.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/net/NetIoThread.h"
#include "platform/net/SocketIoPackets.h"
#include "platform/net/Peer.h"

namespace kestrova::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Plain = beast::tcp_stream;
using Secure = beast::ssl_stream<beast::tcp_stream>;

// Idle connections kept, at most, and for at most this long.
constexpr std::size_t kKeptConnections = 4;
constexpr auto kKeptFor = std::chrono::seconds(30);
// An answer's status line and headers; the body has the request's own bound.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// How often a waiting exchange looks at its request's cancel flag.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);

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

// A token (a method, a header's name) and a header's value as HTTP allows
// them: nothing a peer would read as the end of a line or of the name.
bool isToken(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f || c == ':' || c == '"' ||
            c == '(' || c == ')' || c == ',' || c == '/' || c == ';' || c == '<' || c == '>' || c == '=' ||
            c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '{' || c == '}')
            return false;
    return true;
}
bool isFieldValue(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// The peer ended a kept connection before any of the answer came.
bool closedUnderUs(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

struct BeastHttpClient::Kept {
    template <class Stream>
    struct Entry {
        std::string server;  // "host port"
        std::unique_ptr<Stream> stream;
        std::chrono::steady_clock::time_point since;
    };
    std::deque<Entry<Plain>> plain;
    std::deque<Entry<Secure>> secure;

    template <class Stream>
    std::deque<Entry<Stream>>& of() {
        if constexpr (std::is_same_v<Stream, Secure>) return secure;
        else return plain;
    }

    // A kept connection to `server` that still looks open, or none.
    template <class Stream>
    std::unique_ptr<Stream> take(const std::string& server) {
        auto& list = of<Stream>();
        const auto now = std::chrono::steady_clock::now();
        for (auto it = list.begin(); it != list.end();) {
            if (it->server != server) {
                ++it;
                continue;
            }
            std::unique_ptr<Stream> stream = std::move(it->stream);
            const bool fresh = now - it->since < kKeptFor;
            it = list.erase(it);
            if (fresh && looksOpen(beast::get_lowest_layer(*stream).socket())) return stream;
        }
        return nullptr;
    }

    template <class Stream>
    void keep(std::string server, std::unique_ptr<Stream> stream) {
        auto& list = of<Stream>();
        list.push_back({std::move(server), std::move(stream), std::chrono::steady_clock::now()});
        while (plain.size() + secure.size() > kKeptConnections) {
            // the one idle longest goes
            if (secure.empty() || (!plain.empty() && plain.front().since < secure.front().since)) plain.pop_front();
            else secure.pop_front();
        }
    }

    // An idle connection has nothing to read: anything there (the peer's
    // close, most often) means it is not to be reused.
    static bool looksOpen(tcp::socket& socket) {
        if (!socket.is_open()) return false;
        pollfd p{socket.native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
};

namespace {

// One exchange on the I/O thread: a kept connection or a new one (resolve,
// connect, TLS), the request out, the answer in, all within one deadline.
template <class Stream>
class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
    static constexpr bool kSecure = std::is_same_v<Stream, Secure>;

public:
    Exchange(NetIoThread& io, std::shared_ptr<BeastHttpClient::Kept> kept, SocketAddress address,
             http::request<http::string_body> request, std::size_t bodyLimit, int timeoutMs,
             std::shared_ptr<Waiter> waiter)
        : io_(io),
          kept_(std::move(kept)),
          address_(std::move(address)),
          server_(address_.host + " " + address_.port),
          request_(std::move(request)),
          bodyLimit_(bodyLimit),
          timeoutMs_(timeoutMs),
          waiter_(std::move(waiter)),
          resolver_(io.context()),
          deadline_(io.context()) {}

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
        stream_ = kept_->take<Stream>(server_);
        reused_ = stream_ != nullptr;
        if (reused_) return write();
        connect();
    }

private:
    void connect() {
        if constexpr (kSecure) stream_ = std::make_unique<Stream>(io_.context(), io_.tlsContext());
        else stream_ = std::make_unique<Stream>(io_.context());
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
            if (const beast::error_code ec = aimAtPeer(*stream_, address_.host))
                return fail("TLS with " + address_.host + " failed: " + ec.message());
            stream_->async_handshake(asio::ssl::stream_base::client,
                                     [self = this->shared_from_this()](const beast::error_code& ec) {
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
        if (!reused_ || !closedUnderUs(ec)) return false;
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

    NetIoThread& io_;
    std::shared_ptr<BeastHttpClient::Kept> kept_;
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

http::request<http::string_body> requestFor(const HttpRequest& r, const SocketAddress& address) {
    if (!isToken(r.method)) throw HttpError("the request's method is not an HTTP method");
    http::request<http::string_body> req;
    req.method_string(r.method);
    req.target(address.target);
    req.version(11);
    const bool defaultPort = address.port == (address.secure ? "443" : "80");
    const std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    req.set(http::field::host, defaultPort ? host : host + ":" + address.port);
    req.set(http::field::user_agent, "kestrova");
    req.set(http::field::accept, "*/*");
    for (const auto& [name, value] : r.headers) {
        if (!isToken(name) || !isFieldValue(value)) throw HttpError("a request header is not valid HTTP");
        // What the caller names replaces what is set above.
        req.set(name, value);
    }
    if (r.method != "GET") {
        req.body() = r.body;
        req.prepare_payload();
    }
    return req;
}

}  // namespace

BeastHttpClient::BeastHttpClient() : BeastHttpClient(std::make_shared<NetIoThread>()) {}

BeastHttpClient::BeastHttpClient(std::shared_ptr<NetIoThread> io)
    : io_(std::move(io)), kept_(std::make_shared<Kept>()) {}

// The kept connections close on the I/O thread, where they are used.
BeastHttpClient::~BeastHttpClient() {
    io_->post([kept = std::move(kept_)] {});
}

HttpResponse BeastHttpClient::perform(const HttpRequest& request) {
    if (io_->onIoThread()) throw HttpError("an HTTP exchange cannot wait on the network thread");
    const auto address = parseHttpAddress(request.url);
    if (!address) throw HttpError(address.error);
    auto req = requestFor(request, *address.value);
    const auto& cancelled = request.cancelled;
    if (cancelled && cancelled->load()) throw HttpError("the exchange was given up");

    auto waiter = std::make_shared<Waiter>();
    io_->post([io = io_.get(), kept = kept_, address = *address.value, req = std::move(req),
               limit = request.maxResponseBytes, timeoutMs = request.timeoutMs, waiter]() mutable {
        if (address.secure)
            std::make_shared<Exchange<Secure>>(*io, std::move(kept), std::move(address), std::move(req), limit, timeoutMs, waiter)->start();
        else
            std::make_shared<Exchange<Plain>>(*io, std::move(kept), std::move(address), std::move(req), limit, timeoutMs, waiter)->start();
    });

    std::unique_lock lock(waiter->mutex);
    const auto answered = [&] { return waiter->outcome.has_value(); };
    if (!cancelled) {
        waiter->done.wait(lock, answered);
    } else {
        while (!waiter->done.wait_for(lock, kCancelPoll, answered)) {
            if (!cancelled->load()) continue;
            lock.unlock();
            io_->post([waiter] {
                if (waiter->cut) waiter->cut();
            });
            throw HttpError("the exchange was given up");
        }
    }
    Outcome outcome = std::move(*waiter->outcome);
    if (!outcome.error.empty()) throw HttpError(outcome.error, outcome.timedOut);
    return std::move(outcome.response);
}

}  // namespace kestrova::net

/*
 * Turns a blocking call into an exchange on the network I/O thread. The calling thread checks and
 * builds the request, then posts it; the I/O thread starts a plain or a TLS exchange, and the two
 * meet in a shared Waiter whose outcome the caller waits for. The kept connections are handed only
 * to posted work, so they need no lock here. A failed exchange reaches the caller as an HttpError.
 */
#include "platform/net/BeastHttpClient.h"

#include <chrono>

#include "platform/net/HttpExchange.h"
#include "platform/net/NetIoThread.h"
#include "platform/net/TlsKit.h"

namespace kestrova::net {

namespace {

// How often a waiting exchange looks at its request's cancel flag.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);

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
// The explicit length of 3 keeps the zero byte in the set; a plain literal would end before it.
bool isFieldValue(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

http::request<http::string_body> requestFor(const HttpRequest& r, const SocketAddress& address) {
    if (!isToken(r.method)) throw HttpError("the request's method is not an HTTP method");
    http::request<http::string_body> req;
    req.method_string(r.method);
    req.target(address.target);
    req.version(11);
    // The port is named only when it is not the scheme's default, and an IPv6 address goes in
    // brackets: host ::1 on port 8080 gives [::1]:8080.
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
    // prepare_payload sets the Content-Length from the body. A GET is sent without one, even when
    // the request carries a body.
    if (r.method != "GET") {
        req.body() = r.body;
        req.prepare_payload();
    }
    return req;
}

}  // namespace

// The kept connections, of both kinds; the TLS ones are the TLS library's.
struct BeastHttpClient::Kept {
    std::shared_ptr<KeptConnections<PlainStream>> plain = std::make_shared<KeptConnections<PlainStream>>();
    // Typed as void because nothing here looks inside; it is only handed on to the TLS kit.
    std::shared_ptr<void> tls;
};

BeastHttpClient::BeastHttpClient() : BeastHttpClient(std::make_shared<NetIoThread>()) {}

BeastHttpClient::BeastHttpClient(std::shared_ptr<NetIoThread> io)
    : io_(std::move(io)), kept_(std::make_shared<Kept>()) {}

// The kept connections close on the I/O thread, where they are used.
BeastHttpClient::~BeastHttpClient() {
    // Moving the pointer into the task leaves this object without a reference, so the last one
    // cannot go on the calling thread once the task is posted.
    io_->post([kept = std::move(kept_)] {});
}

HttpResponse BeastHttpClient::perform(const HttpRequest& request) {
    // Waiting here would block the very thread that has to finish the exchange.
    if (io_->onIoThread()) throw HttpError("an HTTP exchange cannot wait on the network thread");
    const auto address = parseHttpAddress(request.url);
    if (!address) throw HttpError(address.error);
    auto req = requestFor(request, *address.value);
    const auto& cancelled = request.cancelled;
    if (cancelled && cancelled->load()) throw HttpError("the exchange was given up");

    // Shared, because a caller that gives up leaves while the exchange may still hold it.
    auto waiter = std::make_shared<Waiter>();
    io_->post([io = io_.get(), kept = kept_, address = *address.value, req = std::move(req),
               limit = request.maxResponseBytes, timeoutMs = request.timeoutMs, waiter]() mutable {
        if (!address.secure) {
            std::make_shared<Exchange<PlainStream>>(io->context(), nullptr, kept->plain, std::move(address),
                                                    std::move(req), limit, timeoutMs, waiter)
                ->start();
            return;
        }
        // Without a TLS kit no exchange starts, so the waiter is finished here with the reason;
        // otherwise the caller would wait without end.
        std::string why;
        if (TlsKit* kit = io->tls(why))
            kit->startExchange(kept->tls, std::move(address), std::move(req), limit, timeoutMs, waiter);
        else
            waiter->finish(Outcome{{}, why, false});
    });

    std::unique_lock lock(waiter->mutex);
    const auto answered = [&] { return waiter->outcome.has_value(); };
    if (!cancelled) {
        waiter->done.wait(lock, answered);
    } else {
        // An outcome that is already there wins over the cancel flag, which is read only after a
        // wait of 20 ms has brought none.
        while (!waiter->done.wait_for(lock, kCancelPoll, answered)) {
            if (!cancelled->load()) continue;
            lock.unlock();
            // The cut runs on the I/O thread, like the exchange it ends, and may be unset. The
            // caller does not wait for it.
            io_->post([waiter] {
                if (waiter->cut) waiter->cut();
            });
            throw HttpError("the exchange was given up");
        }
    }
    // The wait ends with the lock held, so the outcome is moved out under the mutex.
    Outcome outcome = std::move(*waiter->outcome);
    // An empty error text is what marks success.
    if (!outcome.error.empty()) throw HttpError(outcome.error, outcome.timedOut);
    return std::move(outcome.response);
}

}  // namespace kestrova::net

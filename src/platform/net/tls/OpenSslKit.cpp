// libkestrova-tls.so: the network clients' TLS over OpenSSL (see
// platform/net/TlsKit.h). All that calls OpenSSL is made here.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/net/HttpExchange.h"
#include "platform/net/Peer.h"
#include "platform/net/TlsKit.h"
#include "platform/net/WebSocketTransport.h"

namespace kestrova::net {

// Sets the server name, then the certificate check, then starts the handshake, as both must be in
// place before the first message goes out. `done` gets the result on either path; the caller keeps
// `tls` alive until then.
template <class TlsStream, class Handler>
void handshakeTls(TlsStream& tls, const std::string& host, Handler done) {
    // SNI carries DNS names only, so an IP literal skips it; the certificate is still checked
    // against the address below.
    if (!isIpLiteral(host) && !SSL_set_tlsext_host_name(tls.native_handle(), host.c_str())) {
        const beast::error_code ec(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
        // Posted, not called, so that `done` never runs inside the caller's own call, just as with
        // the asynchronous handshake.
        asio::post(tls.get_executor(), [done = std::move(done), ec]() mutable { done(ec); });
        return;
    }
    tls.set_verify_mode(asio::ssl::verify_peer);
    tls.set_verify_callback(asio::ssl::host_name_verification(host));
    tls.async_handshake(asio::ssl::stream_base::client, std::move(done));
}

// True when the peer dropped the connection without TLS's closing message.
bool tlsTruncated(const beast::error_code& ec) { return ec == asio::ssl::error::stream_truncated; }

namespace {

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

class OpenSslKit final : public TlsKit {
public:
    explicit OpenSslKit(asio::io_context& io) : io_(io), context_(asio::ssl::context::tls_client) {
        context_.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1);
        context_.set_default_verify_paths();
        context_.set_verify_mode(asio::ssl::verify_peer);
    }

    std::unique_ptr<Transport> makeWebSocket() override {
        return std::make_unique<WebSocketTransport<TlsStream>>(io_, context_);
    }

    void startExchange(std::shared_ptr<void>& kept, SocketAddress address, http::request<http::string_body> request,
                       std::size_t bodyLimit, int timeoutMs, std::shared_ptr<Waiter> waiter) override {
        // The caller sees `kept` only as void, so the cast below holds only while this method
        // alone fills it, with this one type.
        if (!kept) kept = std::make_shared<KeptConnections<TlsStream>>();
        std::make_shared<Exchange<TlsStream>>(io_, &context_,
                                              std::static_pointer_cast<KeptConnections<TlsStream>>(kept),
                                              std::move(address), std::move(request), bodyLimit, timeoutMs,
                                              std::move(waiter))
            ->start();
    }

private:
    asio::io_context& io_;
    asio::ssl::context context_;
};

}  // namespace

}  // namespace kestrova::net

// Unmangled and exported so that dlsym finds it: the name must equal kTlsKitEntry. The raw pointer
// passes to loadTlsKit's unique_ptr.
extern "C" __attribute__((visibility("default"))) kestrova::net::TlsKit* kestrova_make_tls_kit(
    boost::asio::io_context& io) {
    return new kestrova::net::OpenSslKit(io);
}

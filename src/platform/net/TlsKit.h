#pragma once
// TLS for the network clients: OpenSSL and the code that calls it live in a
// library of their own (libkestrova-tls.so), loaded by the first https:// or
// wss:// connection, so that a program speaking only plain http:// and ws://
// neither loads nor starts OpenSSL. For the network clients' sources only.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <string>

#include "platform/net/SocketTransport.h"

namespace boost::asio {
class io_context;
}

namespace kestrova::net {

struct Waiter;

// Made on the I/O thread and used there only. Connections are TLS 1.2 or
// later, the peer's certificate checked against the system's store and the
// host name, which goes out as SNI.
class TlsKit {
public:
    virtual ~TlsKit() = default;
    // A wss:// transport of the game server's connection.
    virtual std::unique_ptr<Transport> makeWebSocket() = 0;
    // An https:// exchange; `kept` holds the client's kept TLS connections,
    // made by the first exchange.
    virtual void startExchange(std::shared_ptr<void>& kept, SocketAddress address,
                               boost::beast::http::request<boost::beast::http::string_body> request,
                               std::size_t bodyLimit, int timeoutMs, std::shared_ptr<Waiter> waiter) = 0;
};

// The library's kit for connections on `io`, or none and why. Looked for
// through the calling program's run path; kept loaded for the process.
std::unique_ptr<TlsKit> loadTlsKit(boost::asio::io_context& io, std::string& why);

// The library's entry point, as it exports it (tls/OpenSslKit.cpp).
using TlsKitMaker = TlsKit* (*)(boost::asio::io_context&);
inline constexpr const char* kTlsKitEntry = "kestrova_make_tls_kit";

}  // namespace kestrova::net

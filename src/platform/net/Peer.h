#pragma once
// How the network clients find their peer, and the TLS steps of a
// connection to it; for their sources only (it names the kit).
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::net {

inline bool isIpLiteral(const std::string& host) {
    boost::beast::error_code ec;
    boost::asio::ip::make_address(host, ec);
    return !ec;
}

// The endpoints of host:port, to `done(error, endpoints)` on the resolver's
// context. An address stands for itself: no name lookup, nor the thread the
// system's resolver runs on.
template <class Handler>
void resolvePeer(boost::asio::ip::tcp::resolver& resolver, const std::string& host, const std::string& port,
                 Handler done) {
    using boost::asio::ip::tcp;
    boost::beast::error_code ec;
    const auto address = boost::asio::ip::make_address(host, ec);
    if (!ec) {
        // port is the parsed address's, a number from 1 to 65535
        std::vector<tcp::endpoint> one{tcp::endpoint(address, static_cast<unsigned short>(std::stoul(port)))};
        boost::asio::post(resolver.get_executor(), [done = std::move(done), one = std::move(one)]() mutable {
            done(boost::beast::error_code(), one);
        });
        return;
    }
    resolver.async_resolve(host, port, [done = std::move(done)](const boost::beast::error_code& error,
                                                                const tcp::resolver::results_type& results) mutable {
        done(error, std::vector<tcp::endpoint>(results.begin(), results.end()));
    });
}

// The TLS steps, made only in the TLS library (tls/OpenSslKit.cpp), where
// every TLS stream is made. The host name goes out as SNI (an address never
// does); the client handshake fails unless the certificate chains to the
// context's trusted store and names `host`. `done(error)` on the stream's
// context.
template <class TlsStream, class Handler>
void handshakeTls(TlsStream& tls, const std::string& host, Handler done);
// The peer ended a TLS connection without closing it.
bool tlsTruncated(const boost::beast::error_code& ec);

}  // namespace kestrova::net

#pragma once
// How the network clients find their peer and aim a TLS connection at it;
// for their sources only (it names the kit).
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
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

// Before the handshake: the host name goes out as SNI (an address never
// does), and the handshake fails unless the certificate chains to the
// context's trusted store and names `host`. An error when OpenSSL refuses.
template <class TlsStream>
boost::beast::error_code aimAtPeer(TlsStream& tls, const std::string& host) {
    if (!isIpLiteral(host) && !SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()))
        return boost::beast::error_code(static_cast<int>(::ERR_get_error()), boost::asio::error::get_ssl_category());
    tls.set_verify_mode(boost::asio::ssl::verify_peer);
    tls.set_verify_callback(boost::asio::ssl::host_name_verification(host));
    return {};
}

}  // namespace kestrova::net

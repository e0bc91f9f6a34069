#pragma once
#include <memory>

#include "platform/Services.h"

namespace kestrova::net {

class NetIoThread;

// HTTP/1.1 over Boost.Beast. Each exchange runs on a network I/O thread (the
// client's own, or the one it is given to share with the game server's
// socket) while the calling thread waits for it. https:// is TLS 1.2 or later,
// the certificate checked against the system's store and the host name, which
// goes out as SNI. A connection the server leaves open is kept for the next
// exchange with the same server; one found closed as it is reused is replaced
// once. No redirects are followed; only http and https are spoken.
class BeastHttpClient : public HttpClient {
public:
    BeastHttpClient();
    explicit BeastHttpClient(std::shared_ptr<NetIoThread> io);
    ~BeastHttpClient() override;
    BeastHttpClient(const BeastHttpClient&) = delete;
    BeastHttpClient& operator=(const BeastHttpClient&) = delete;
    // Not from the I/O thread itself (an HttpError).
    HttpResponse perform(const HttpRequest& request) override;

private:
    struct Kept;  // the connections kept between exchanges
    std::shared_ptr<NetIoThread> io_;
    std::shared_ptr<Kept> kept_;  // touched on the I/O thread only
};

}  // namespace kestrova::net

#pragma once
#include <atomic>
#include <memory>

#include "platform/Services.h"

namespace kestrova::net {

// HTTP over libcurl, one exchange at a time on the calling thread. The
// connection is kept for the next exchange with the same server; an exchange
// started while another runs (a nested one, or one on another thread) gets a
// handle of its own. No redirects are followed; only http and https are spoken.
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    HttpResponse perform(const HttpRequest& request) override;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;  // made by the first exchange
    std::atomic<bool> busy_{false};  // the kept handle is in use
};

}  // namespace kestrova::net

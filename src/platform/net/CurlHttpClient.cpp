/*
 * Runs one HTTP exchange with libcurl on the calling thread and returns the answer or throws an
 * HttpError. perform claims the kept handle through busy_, or makes one for this call alone when
 * it is taken, then sets every option afresh. Two callbacks steer the running transfer: one
 * collects the body up to a limit, the other watches the cancel flag. The pointers they get stay
 * valid because perform blocks until the transfer is over.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace kestrova::net {

namespace {

// What the write callback works on. tooLong tells a body over the limit from other write failures,
// which curl reports with the same code.
struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool tooLong = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the body never passes the limit: with a limit of 10 and 8 bytes
    // held, a piece of 2 is kept and one of 3 ends the transfer.
    if (sink.body.size() + n > sink.limit) {
        sink.tooLong = true;
        return 0;  // stops the transfer
    }
    sink.body.append(data, n);
    return n;
}

// A result other than 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK, which perform reports as
// an exchange given up.
int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        // On failure curl returns null and leaves the old list alone, so list must keep it for the
        // destructor to free.
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) throw HttpError("out of memory for the request headers");
        list = grown;
    }
};

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlHttpClient::Handle {
    CURL* curl = nullptr;
    Handle() : curl(curl_easy_init()) {
        if (!curl) throw HttpError("the HTTP client could not be made");
    }
    ~Handle() { curl_easy_cleanup(curl); }
};

// The kept handle is made by the first exchange: an engine that never goes
// online (an offline match, a bench run) makes none.
CurlHttpClient::CurlHttpClient() { globalInit(); }

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::perform(const HttpRequest& request) {
    std::unique_ptr<Handle> own;
    // A former value of false means the handle was free and is now this call's. Acquire pairs with
    // the release store below, so this call sees the handle as its last holder left it.
    const bool kept = !busy_.exchange(true, std::memory_order_acquire);
    // Gives busy_ back on every way out, throws included. A call with a handle of its own must
    // not, since another exchange still holds the kept one.
    struct Release {
        std::atomic<bool>& busy;
        bool kept;
        ~Release() {
            if (kept) busy.store(false, std::memory_order_release);
        }
    } release{busy_, kept};
    // only the exchange that holds busy_ touches the kept handle
    if (kept && !handle_) handle_ = std::make_unique<Handle>();
    if (!kept) own = std::make_unique<Handle>();
    Handle* h = kept ? handle_.get() : own.get();

    CURL* curl = h->curl;
    // Clears the options of the last exchange, among them its pointer to a sink that is gone, but
    // keeps the open connections.
    curl_easy_reset(curl);
    Sink sink;
    sink.limit = request.maxResponseBytes;
    HeaderList headers;
    // "Name;" is curl's way to send a header with an empty value ("Name:" would drop it).
    for (const auto& [name, value] : request.headers) headers.add(value.empty() ? name + ";" : name + ": " + value);
    headers.add("Expect:");  // the body goes in one piece, without waiting for a go-ahead

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals, which do not suit a program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (request.cancelled) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancelled.get()));
    }
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // This changes only the word in the request line: a PUT still sends its body the way a
        // POST does.
        if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // With the size given, a body holding zero bytes goes out whole. curl does not copy the
        // body but reads it from the request.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = curl_easy_perform(curl);
    // Looked at first, because code then holds only a general write error.
    if (sink.tooLong) throw HttpError("the answer was longer than " + std::to_string(request.maxResponseBytes) + " bytes");
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw HttpError("no answer within " + std::to_string(request.timeoutMs) + " ms", true);
    if (code == CURLE_ABORTED_BY_CALLBACK) throw HttpError("the exchange was given up");
    if (code != CURLE_OK) throw HttpError(curl_easy_strerror(code));
    HttpResponse response;
    // Any status is an answer: a 404 is returned, not thrown.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
}

}  // namespace kestrova::net

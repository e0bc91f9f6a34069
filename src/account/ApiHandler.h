#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "account/Constant.h"
#include "platform/Behaviour.h"
#include "platform/Services.h"

namespace kestrova {

// One request to the account backend, built by a flow for one call.
struct ApiRequest {
    RequestType requestType = RequestType::Login;
    ApiType apiType = ApiType::GET;
    std::string jsonData;  // the body as JSON text; not sent with GET
};

// Why an exchange produced no answer for the handler. The reason names the
// kind of failure only, never a header or a body.
struct ApiFailure {
    enum class Kind { TimeOut, Network, HttpStatus, Handler };
    Kind kind = Kind::Network;
    long status = 0;  // the HTTP status, for HttpStatus
    std::string reason;
};

// (requestType, response text, isShowErrorMessage): the response contains "Error".
using ApiCallback = std::function<void(RequestType, const std::string&, bool)>;
using ApiFailureCallback = std::function<void(const ApiFailure&)>;

// The REST transport. Each exchange runs on the handler's own worker thread,
// one after another in the order asked, so the frame loop never waits for
// the network; the callback, or the failure callback, then runs on the main
// thread at the start of a frame, exactly one of them per request. A
// failure thrown by the callback is handed to the failure callback.
// Lives on a node kept across scenes; reached through `apiHandler`.
class ApiHandler : public Behaviour {
public:
    static constexpr int kTimeoutMs = 12000;
    static inline Ref<ApiHandler> apiHandler;

    ApiHandler();
    ~ApiHandler() override;

    void awake() override;
    void onDestroy() override;

    // Sends `apiRequest`: GET 0, POST 1, any other verb PUT. A request type
    // without an address (LoginAuth) throws std::invalid_argument before
    // anything is sent, and neither callback runs.
    void MakeRequest(ApiRequest apiRequest, ApiCallback callback, ApiFailureCallback onFailure);

    // The account's other network work (the Graph API's exchanges, picture
    // downloads) on the same worker, in order with the requests: `exchange`
    // runs there and returns what then runs on the main thread, at the start
    // of a frame (nothing runs once the transport has gone).
    using Exchange = std::function<std::function<void()>()>;
    void runOnWorker(Exchange exchange);

    // Requests and exchanges sent and not yet handed back to the main thread.
    int inFlight() const { return inFlight_; }

    // The endpoints this handler sends to; Constant::API() unless a tool or
    // test points it elsewhere.
    void setEndpoints(const Endpoints& api) { api_ = api; }
    // kTimeoutMs unless a test wants a shorter wait.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }

private:
    struct Job {
        HttpRequest request;
        RequestType requestType;
        ApiCallback callback;
        ApiFailureCallback onFailure;
        Exchange exchange;  // set instead of the request for runOnWorker
    };

    void GetRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure);
    void PostRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure);
    void PutRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure);
    HttpRequest build(const ApiRequest& req, const char* method) const;
    void send(HttpRequest request, RequestType type, ApiCallback callback, ApiFailureCallback onFailure);
    void enqueue(Job job);
    void runExchange(Job& job, const Ref<ApiHandler>& self);
    void work();
    void startWorker();  // on the main thread, which alone starts and stops the worker
    void stop();

    Endpoints api_;
    Engine* engine_ = nullptr;
    Ref<ApiHandler> self_;
    std::shared_ptr<HttpClient> http_;
    int inFlight_ = 0;
    int timeoutMs_ = kTimeoutMs;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Ends the exchange under way when the transport goes (the game closes).
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::thread worker_;
};

}  // namespace kestrova

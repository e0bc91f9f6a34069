#include "account/ApiHandler.h"

#include <stdexcept>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "session/GameManager.h"

namespace kestrova {

ApiHandler::ApiHandler() : api_(Constant::API()) {}

ApiHandler::~ApiHandler() { stop(); }

void ApiHandler::awake() {
    apiHandler = this;
    self_ = this;
    engine_ = &engine();
    http_ = engine_->platform().http;
    // A program that goes online has the worker running before its first
    // request, which would otherwise wait for the thread to start.
    if (engine_->platform().sockets) startWorker();
}

void ApiHandler::startWorker() {
    if (!worker_.joinable() && !stopping_) worker_ = std::thread([this] { work(); });
}

void ApiHandler::onDestroy() { stop(); }

void ApiHandler::stop() {
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped = jobs_.size();
        jobs_.clear();
    }
    // Requests never sent will post nothing: the engine stops waiting for them.
    for (; engine_ && dropped > 0; --dropped) engine_->endBackgroundWork();
    cancelled_->store(true);
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ApiHandler::MakeRequest(ApiRequest apiRequest, ApiCallback callback, ApiFailureCallback onFailure) {
    const auto index = static_cast<std::int32_t>(apiRequest.requestType);
    if (index < 0 || index >= static_cast<std::int32_t>(api_.size()) || api_[static_cast<std::size_t>(index)].empty())
        throw std::invalid_argument("request type " + std::to_string(index) + " has no address and is not sent");
    switch (apiRequest.apiType) {
        case ApiType::GET: GetRequest(std::move(apiRequest), std::move(callback), std::move(onFailure)); break;
        case ApiType::POST: PostRequest(std::move(apiRequest), std::move(callback), std::move(onFailure)); break;
        default: PutRequest(std::move(apiRequest), std::move(callback), std::move(onFailure)); break;
    }
}

void ApiHandler::GetRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure) {
    send(build(req, "GET"), req.requestType, std::move(callback), std::move(onFailure));
}

void ApiHandler::PostRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure) {
    send(build(req, "POST"), req.requestType, std::move(callback), std::move(onFailure));
}

void ApiHandler::PutRequest(ApiRequest req, ApiCallback callback, ApiFailureCallback onFailure) {
    send(build(req, "PUT"), req.requestType, std::move(callback), std::move(onFailure));
}

// Headers by verb and kind: a sign-in carries no token (a GET of it carries
// the device id); GET and PUT carry the token bare, POST as "Bearer <token>".
// The token is the session's as the request is built; empty is sent empty.
HttpRequest ApiHandler::build(const ApiRequest& req, const char* method) const {
    HttpRequest http;
    http.method = method;
    http.url = api_[static_cast<std::size_t>(req.requestType)];
    http.timeoutMs = timeoutMs_;
    http.cancelled = cancelled_;
    const bool login = req.requestType == RequestType::Login;
    const std::string& token = GameManager::Instance().token;
    const std::string verb = method;
    if (verb == "GET") {
        if (login)
            http.headers.emplace_back("DeviceId", engine().device().uniqueId());
        else
            http.headers.emplace_back("Authorization", token);
        return http;
    }
    if (!login) http.headers.emplace_back("Authorization", verb == "POST" ? "Bearer " + token : token);
    http.headers.emplace_back("Content-Type", "application/json");
    http.body = req.jsonData;
    return http;
}

void ApiHandler::send(HttpRequest request, RequestType type, ApiCallback callback, ApiFailureCallback onFailure) {
    enqueue(Job{std::move(request), type, std::move(callback), std::move(onFailure), nullptr});
}

void ApiHandler::runOnWorker(Exchange exchange) {
    enqueue(Job{HttpRequest{}, RequestType::Login, nullptr, nullptr, std::move(exchange)});
}

void ApiHandler::enqueue(Job job) {
    if (!http_) throw std::logic_error("the REST transport is not awake");
    engine_->beginBackgroundWork();
    ++inFlight_;
    {
        std::lock_guard lock(mutex_);
        startWorker();
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// An exchange's own failures are its result; anything else it throws is said
// on the main thread, where the log is written.
void ApiHandler::runExchange(Job& job, const Ref<ApiHandler>& self) {
    Engine& eng = *engine_;
    std::function<void()> then;
    std::string fault;
    try {
        then = job.exchange();
    } catch (const std::exception& e) {
        fault = e.what();
    }
    eng.post([self, &eng, then = std::move(then), fault] {
        eng.endBackgroundWork();
        ApiHandler* handler = self.get();
        if (!handler) return;
        --handler->inFlight_;
        if (!fault.empty()) Log::error("An account exchange failed: ", fault);
        if (then) then();
    });
}

void ApiHandler::work() {
    Engine& eng = *engine_;
    const Ref<ApiHandler> self = self_;  // made on the main thread, read there only
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.exchange) {
            runExchange(job, self);
            continue;
        }
        std::optional<HttpResponse> response;
        ApiFailure failure;
        try {
            response = http_->perform(job.request);
            if (response->status < 200 || response->status > 299) {
                failure = {ApiFailure::Kind::HttpStatus, response->status,
                           "HTTP status " + std::to_string(response->status)};
                response.reset();
            }
        } catch (const HttpError& e) {
            failure = {e.timedOut() ? ApiFailure::Kind::TimeOut : ApiFailure::Kind::Network, 0, e.what()};
        } catch (const std::exception& e) {
            failure = {ApiFailure::Kind::Network, 0, e.what()};
        }
        // The answer is handled on the main thread; a transport that has gone
        // meanwhile (the game is closing) hands nothing on.
        eng.post([self, &eng, job = std::move(job), response = std::move(response), failure]() mutable {
            eng.endBackgroundWork();
            ApiHandler* handler = self.get();
            if (!handler) return;
            --handler->inFlight_;
            if (!response) {
                if (job.onFailure) job.onFailure(failure);
                return;
            }
            const bool isShowErrorMessage = response->body.find("Error") != std::string::npos;
            try {
                if (job.callback) job.callback(job.requestType, response->body, isShowErrorMessage);
            } catch (const std::exception& e) {
                if (job.onFailure) job.onFailure({ApiFailure::Kind::Handler, 0, e.what()});
            }
        });
    }
}

}  // namespace kestrova

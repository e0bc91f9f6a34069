// The REST transport against an HTTP server of the test's own: what goes on
// the wire for each verb and kind, and what comes back to the caller.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "TestNames.h"
#include "account/ApiHandler.h"
#include "account/LocalHttpServer.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/BeastHttpClient.h"
#include "session/GameManager.h"

using namespace kestrova;

namespace {

// One request as it arrived at the server, copied out of httplib's object so that it can be read
// after the exchange.
struct Seen {
    std::string method, path, body;
    httplib::Headers headers;
    bool has(const std::string& name) const { return headers.find(name) != headers.end(); }
    // Gives an empty string for a header that is absent as well as for one sent empty; has() tells
    // the two apart. If a header came twice, only one value is returned.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// The server answers on threads of its own while the test runs frames. The recorded requests and
// the answer to give are therefore guarded by mutex_, and delayMs, which is read outside the lock,
// is atomic. The same status and body go out for every path and verb until answer() changes them.
class ApiHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Recorded before the delay and in a scope of its own, so that a test can see the
                // request has arrived, and take the lock, while the answer is still held back.
                std::lock_guard lock(mutex_);
                seen_.push_back({req.method, req.path, req.body, req.headers});
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            // Locked only after the sleep, so a delayed answer carries the status and body that
            // are set when it leaves.
            std::lock_guard lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        http_.server.Get(R"(/api/v1/.*)", answer);
        http_.server.Post(R"(/api/v1/.*)", answer);
        http_.server.Put(R"(/api/v1/.*)", answer);
        http_.start();

        GameManager::recreate();
        Platform network;
        network.http = std::make_shared<net::BeastHttpClient>();
        headless = std::make_unique<HeadlessEngine>(1, std::make_shared<Preferences>(""), network);
        headless->device().id = "device-hash-1";
        Node& node = headless->engine().persistentRoot().addChild("Api");
        handler = &node.add<ApiHandler>();
        handler->setEndpoints(Constant::endpoints(http_.url() + "/api/v1/"));
        headless->settle();
    }
    void TearDown() override {
        // The engine goes first, which gives up exchanges still under way. The server is stopped
        // while the fixture's members exist, because its handler uses them through the captured
        // pointer.
        headless.reset();
        http_.stop();
        GameManager::recreate();
    }

    struct Outcome {
        int callbacks = 0, failures = 0;
        // Starts as a type that MakeRequest refuses, so it cannot be mistaken for one that came
        // with an answer.
        RequestType type = RequestType::LoginAuth;
        std::string response;
        bool isShowErrorMessage = false;
        ApiFailure failure;
        // True after either kind of call. Both are counted, so a test also notices an answer
        // delivered twice or in both ways.
        bool done() const { return callbacks + failures > 0; }
    };

    // Sends and runs frames until the answer is handled.
    Outcome exchange(ApiRequest request) {
        // Shared with both callbacks: if the wait below ends without an answer, a late call still
        // writes into a living object.
        auto outcome = std::make_shared<Outcome>();
        handler->MakeRequest(
            std::move(request),
            [outcome](RequestType t, const std::string& response, bool e) {
                ++outcome->callbacks;
                outcome->type = t;
                outcome->response = response;
                outcome->isShowErrorMessage = e;
            },
            [outcome](const ApiFailure& f) {
                ++outcome->failures;
                outcome->failure = f;
            });
        EXPECT_TRUE(headless->runUntil([&] { return outcome->done(); }, 60));
        headless->advance(0.1);  // a second call would show here
        return *outcome;
    }

    // Returns a copy made under the lock, since a server thread may add to the list at any time.
    // With nothing recorded, the result is an empty request.
    Seen last() {
        std::lock_guard lock(mutex_);
        return seen_.empty() ? Seen{} : seen_.back();
    }
    std::size_t seenCount() {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }
    void answer(int s, std::string b) {
        std::lock_guard lock(mutex_);
        status_ = s;
        body_ = std::move(b);
    }

    std::unique_ptr<HeadlessEngine> headless;
    ApiHandler* handler = nullptr;
    std::atomic<int> delayMs{0};

private:
    test::LocalHttpServer http_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    int status_ = 200;
    std::string body_ = "{}";
};

struct HeaderCase {
    std::string what;
    RequestType type;
    ApiType verb;
    std::string method, path;
    const char* authorization;  // nullptr: no such header
    bool deviceId;
};

class ApiHandlerHeaders : public ApiHandlerTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ApiHandlerHeaders, CarryTheTokenAsTheVerbAndKindAsk) {
    const HeaderCase& c = GetParam();
    // Set for every case, so a missing header means that the transport left it out and not that
    // there was no token.
    GameManager::Instance().token = "tok-123";
    const Outcome out = exchange({c.type, c.verb, R"({"user":{}})"});
    ASSERT_EQ(out.callbacks, 1);
    const Seen s = last();
    EXPECT_EQ(s.method, c.method);
    EXPECT_EQ(s.path, "/api/v1/" + c.path);
    if (c.authorization) {
        ASSERT_TRUE(s.has("Authorization"));
        EXPECT_EQ(s.header("Authorization"), c.authorization);
    } else {
        EXPECT_FALSE(s.has("Authorization"));
    }
    EXPECT_EQ(s.has("DeviceId"), c.deviceId);
    if (c.deviceId) {
        EXPECT_EQ(s.header("DeviceId"), "device-hash-1");
    }
}

// Together the rows give the rule: Login carries no token with any verb; otherwise POST puts
// "Bearer " before the token, while GET and PUT send it bare. Only a Login by GET adds the device
// id. The last row shows that a verb value other than GET and POST goes out as PUT.
INSTANTIATE_TEST_SUITE_P(
    VerbAndKind, ApiHandlerHeaders,
    ::testing::Values(HeaderCase{"FetchGetBareToken", RequestType::me, ApiType::GET, "GET", "users/auth/me", "tok-123", false},
                      HeaderCase{"LoginGetDeviceId", RequestType::Login, ApiType::GET, "GET", "users/auth/sign_in", nullptr, true},
                      HeaderCase{"LoginPostNoToken", RequestType::Login, ApiType::POST, "POST", "users/auth/sign_in", nullptr, false},
                      HeaderCase{"SignupPostBearer", RequestType::Signup, ApiType::POST, "POST", "users/auth/sign_up", "Bearer tok-123", false},
                      HeaderCase{"SocialPostBearer", RequestType::socialLogin, ApiType::POST, "POST", "users/auth/social_sign_in", "Bearer tok-123", false},
                      HeaderCase{"SignOutPostBearer", RequestType::signOut, ApiType::POST, "POST", "users/auth/sign_out", "Bearer tok-123", false},
                      HeaderCase{"UpdatePutBareToken", RequestType::updateProfile, ApiType::PUT, "PUT", "users/auth/update_profile", "tok-123", false},
                      HeaderCase{"LoginPutNoToken", RequestType::Login, ApiType::PUT, "PUT", "users/auth/sign_in", nullptr, false},
                      HeaderCase{"OtherVerbIsPut", RequestType::updateProfile, static_cast<ApiType>(7), "PUT", "users/auth/update_profile", "tok-123", false}),
    caseName<::testing::TestParamInfo<HeaderCase>>);

TEST_F(ApiHandlerTest, AnEmptyTokenIsSentEmpty) {
    // SetUp made a new session, so there is no token yet; the header is sent all the same.
    exchange({RequestType::Signup, ApiType::POST, "{}"});
    // HTTP drops white space at the end of a header value.
    EXPECT_EQ(last().header("Authorization"), "Bearer");
}

TEST_F(ApiHandlerTest, BodiesGoAsUtf8JsonWithTheirByteLengthAndGetSendsNone) {
    // The two dots over the e make it two bytes in UTF-8 and the escaped emoji takes four, so a
    // length counted in characters would be 4 too short and cut off the end of the JSON.
    const std::string json = "{\"user\":{\"nick_name\":\"Zoë \xF0\x9F\x98\x80\"}}";
    for (ApiType verb : {ApiType::POST, ApiType::PUT}) {
        exchange({RequestType::updateProfile, verb, json});
        const Seen s = last();
        EXPECT_EQ(s.body, json);
        EXPECT_EQ(s.header("Content-Type"), "application/json");
        EXPECT_EQ(s.header("Content-Length"), std::to_string(json.size()));
    }
    // The request is given a body on purpose, to show that GET drops it together with its content
    // type.
    exchange({RequestType::me, ApiType::GET, json});
    const Seen s = last();
    EXPECT_EQ(s.body, "");
    EXPECT_FALSE(s.has("Content-Type"));
}

TEST_F(ApiHandlerTest, TheAnswerComesBackOnceWithTheErrorFlagFromItsText) {
    // The flag tells only whether the text contains "Error" anywhere: a nick such as TheError sets
    // it on a good answer. The callback runs in either case, so a caller must not take the flag
    // alone as a verdict.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"{}", false},
        {R"({"user":{"nick_name":"TheError"}})", true},
        {R"({"error":{"code":401}})", false},  // only "Error" with its capital counts here
        {"Error", true},
    };
    for (const auto& [text, flag] : cases) {
        answer(200, text);
        const Outcome out = exchange({RequestType::me, ApiType::GET, ""});
        EXPECT_EQ(out.callbacks, 1) << text;
        EXPECT_EQ(out.failures, 0) << text;
        EXPECT_EQ(out.type, RequestType::me);
        EXPECT_EQ(out.response, text);
        EXPECT_EQ(out.isShowErrorMessage, flag) << text;
    }
}

TEST_F(ApiHandlerTest, AnHttpErrorStatusIsAFailureAndTheBodyIsNotHandedOn) {
    for (int status : {400, 401, 404, 500, 503}) {
        answer(status, R"({"error":{"code":1,"message":"m","reason":"r"}})");
        const Outcome out = exchange({RequestType::me, ApiType::GET, ""});
        EXPECT_EQ(out.callbacks, 0) << status;
        ASSERT_EQ(out.failures, 1) << status;
        EXPECT_EQ(out.failure.kind, ApiFailure::Kind::HttpStatus);
        EXPECT_EQ(out.failure.status, status);
        // The body sent above contains this word, so finding it here would mean that the body had
        // leaked into the failure.
        EXPECT_EQ(out.failure.reason.find("reason"), std::string::npos);
    }
}

TEST_F(ApiHandlerTest, ASlowServerIsATimeOutWhileFramesGoOn) {
    EXPECT_EQ(handler->timeoutMs(), 12000);
    // The limit of 200 ms runs out long before the server answers at 1500 ms.
    handler->setTimeoutMs(200);
    delayMs = 1500;
    auto outcome = std::make_shared<Outcome>();
    handler->MakeRequest(
        {RequestType::me, ApiType::GET, ""}, [outcome](RequestType, const std::string&, bool) { ++outcome->callbacks; },
        [outcome](const ApiFailure& f) {
            ++outcome->failures;
            outcome->failure = f;
        });
    // The call returned at once; the frame loop is free while the server sleeps.
    EXPECT_EQ(handler->inFlight(), 1);
    const std::uint64_t before = headless->engine().frameCount();
    headless->settle();
    EXPECT_GT(headless->engine().frameCount(), before);
    ASSERT_TRUE(headless->runUntil([&] { return outcome->done(); }, 60));
    EXPECT_EQ(outcome->callbacks, 0);
    EXPECT_EQ(outcome->failure.kind, ApiFailure::Kind::TimeOut);
    // A request given up must leave the count too, or code that waits for it to reach zero would
    // never go on.
    EXPECT_EQ(handler->inFlight(), 0);
}

TEST_F(ApiHandlerTest, ClosingTheGameGivesUpAnExchangeUnderWay) {
    // With a limit of 60 s and an answer after 5 s, neither can end the exchange early; only
    // closing the engine can.
    handler->setTimeoutMs(60000);
    delayMs = 5000;
    bool called = false;
    handler->MakeRequest({RequestType::me, ApiType::GET, ""}, [&](RequestType, const std::string&, bool) { called = true; },
                         [&](const ApiFailure&) { called = true; });
    while (seenCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The clock starts once the server holds the request, so nearly all of its 5000 ms sleep is
    // still ahead. Waiting for the answer would go past the 4000 ms allowed below.
    const auto began = std::chrono::steady_clock::now();
    headless.reset();
    // Not a speed goal: without giving up, closing waited for the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(4000));
    EXPECT_FALSE(called);
}

TEST_F(ApiHandlerTest, ARefusedConnectionIsANetworkFailure) {
    // A port that was free a moment ago and has no listener now.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0, which asks the system to pick a free one; getsockname then reads
    // back which it was. The socket never listens, so a connection to that port is refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int port = ntohs(addr.sin_port);
    ::close(sock);
    handler->setEndpoints(Constant::endpoints("http://127.0.0.1:" + std::to_string(port) + "/api/v1/"));
    const Outcome out = exchange({RequestType::Login, ApiType::POST, "{}"});
    EXPECT_EQ(out.callbacks, 0);
    ASSERT_EQ(out.failures, 1);
    EXPECT_EQ(out.failure.kind, ApiFailure::Kind::Network);
}

TEST_F(ApiHandlerTest, LoginAuthIsRefusedBeforeAnythingIsSent) {
    bool called = false;
    // The refusal is an exception thrown by the call itself, not a failure handed to the second
    // callback.
    EXPECT_THROW(handler->MakeRequest({RequestType::LoginAuth, ApiType::POST, "{}"},
                                      [&](RequestType, const std::string&, bool) { called = true; },
                                      [&](const ApiFailure&) { called = true; }),
                 std::invalid_argument);
    // Runs frames after the exception, so that a request or a callback queued in spite of it would
    // show up.
    headless->advance(1);
    EXPECT_FALSE(called);
    EXPECT_EQ(seenCount(), 0u);
    EXPECT_EQ(handler->inFlight(), 0);
}

TEST_F(ApiHandlerTest, AFailureInsideTheCallbackReachesTheCaller) {
    auto failures = std::make_shared<std::vector<ApiFailure>>();
    // The exception from the first callback is caught by the transport and comes back through the
    // second one, with its text as the reason. One request can therefore lead to both calls, and
    // the first may have done part of its work.
    handler->MakeRequest(
        {RequestType::me, ApiType::GET, ""},
        [](RequestType, const std::string&, bool) { throw std::runtime_error("the answer does not map"); },
        [failures](const ApiFailure& f) { failures->push_back(f); });
    ASSERT_TRUE(headless->runUntil([&] { return !failures->empty(); }, 60));
    EXPECT_EQ(failures->front().kind, ApiFailure::Kind::Handler);
    EXPECT_EQ(failures->front().reason, "the answer does not map");
}

TEST_F(ApiHandlerTest, RequestsAreAnsweredInTheOrderSent) {
    auto order = std::make_shared<std::vector<RequestType>>();
    // All three are sent before a frame runs. Their answers have the same text, so the type passed
    // to the callback is what tells them apart. A failed request would add nothing to the list,
    // and the wait would run to its limit.
    for (RequestType t : {RequestType::me, RequestType::Login, RequestType::updateProfile})
        handler->MakeRequest(
            {t, ApiType::POST, "{}"}, [order](RequestType got, const std::string&, bool) { order->push_back(got); },
            {});
    ASSERT_TRUE(headless->runUntil([&] { return order->size() == 3; }, 60));
    EXPECT_EQ(*order, (std::vector<RequestType>{RequestType::me, RequestType::Login, RequestType::updateProfile}));
}

}  // namespace

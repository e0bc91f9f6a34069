// The HTTP client against servers of the test's own on 127.0.0.1: what it
// sends, what it hands back, and how an exchange fails.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "account/LocalHttpServer.h"
#include "platform/net/BeastHttpClient.h"

using namespace kestrova;

namespace {

class BeastHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        http_.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.status = 201;
            res.set_content(req.method + " " + req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        http_.server.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.body, "text/plain");
        });
        http_.server.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            seen(req);
            res.set_content(req.method + " " + req.target, "text/plain");
        });
        http_.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"Not found\"}", "application/json");
        });
        http_.server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo");
        });
        http_.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2000, 'x'), "text/plain");
        });
        http_.server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 4; ++i) sink.write(std::string(500, 'y').data(), 500);
                sink.done();
                return true;
            });
        });
        http_.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Until the test has what it waited for, and no longer than a few seconds.
            for (int i = 0; i < 300 && !released_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/plain");
        });
        http_.start();
    }
    void TearDown() override {
        released_ = true;
        client_.reset();  // its kept connection closes: the server need not wait it out
        http_.stop();
    }

    void seen(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        ports_.insert(req.remote_port);
    }
    HttpRequest request(const std::string& method, const std::string& path) const {
        HttpRequest r;
        r.method = method;
        r.url = http_.url() + path;
        return r;
    }

    test::LocalHttpServer http_;
    std::mutex mutex_;
    std::set<int> ports_;  // the client's ports the server saw
    std::atomic<bool> released_{false};
    std::unique_ptr<net::BeastHttpClient> client_ = std::make_unique<net::BeastHttpClient>();
};

// A local address that refuses connections: a port bound and never listened on.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// A server that answers each connection once, without saying it will close
// it, and then closes it: a connection the client kept is dead when it is
// next used.
class AnswerOnceServer {
public:
    AnswerOnceServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (int i = 0; i < 2; ++i) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                std::string in;
                char buf[1024];
                while (in.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t got = ::read(c, buf, sizeof buf);
                    if (got <= 0) break;
                    in.append(buf, static_cast<std::size_t>(got));
                }
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(in);
                }
                const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
                (void)::write(c, out.data(), out.size());
                ::close(c);
            }
        });
    }
    ~AnswerOnceServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int port() const { return port_; }
    // What came in up to the end of the headers, each connection's.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> requests_;
    int fd_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

// The verbs with their bodies, any status the server sends, and a redirect
// handed back as it came.
TEST_F(BeastHttpClientTest, SendsTheRequestAsGivenAndHandsBackAnyStatus) {
    HttpRequest post = request("POST", "/echo");
    post.headers = {{"Content-Type", "application/json"}};
    post.body = "{\"a\":\"\xc3\xa9\"}";
    HttpResponse res = client_->perform(post);
    EXPECT_EQ(res.status, 201);
    EXPECT_EQ(res.body, "POST application/json|{\"a\":\"\xc3\xa9\"}");

    HttpRequest put = request("PUT", "/echo");
    put.body = "";
    res = client_->perform(put);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "PUT ");

    res = client_->perform(request("GET", "/echo?x=1&y=%20#fragment"));
    EXPECT_EQ(res.body, "GET /echo?x=1&y=%20") << "the query goes as given, the fragment stays home";

    res = client_->perform(request("GET", "/missing"));
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(res.body, "{\"error\":\"Not found\"}");

    res = client_->perform(request("GET", "/moved"));
    EXPECT_EQ(res.status, 302) << "no redirect is followed";
}

// One connection for exchanges in a row with the same server.
TEST_F(BeastHttpClientTest, KeepsTheConnectionForTheNextExchange) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client_->perform(request("GET", "/echo")).status, 200);
    EXPECT_EQ(client_->perform(request("POST", "/echo")).status, 201);
    EXPECT_EQ(ports_.size(), 1u);
}

// As it goes on the wire: the host with its port, a header with an empty
// value sent empty, the body's length.
TEST(BeastHttpClient, AnEmptyHeaderValueGoesOutEmpty) {
    AnswerOnceServer server;
    net::BeastHttpClient client;
    HttpRequest r;
    r.method = "POST";
    r.url = server.url() + "api?x=1";
    r.headers = {{"Authorization", ""}, {"Content-Type", "application/json"}};
    r.body = "{}";
    EXPECT_EQ(client.perform(r).body, "hello");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& wire = requests[0];
    EXPECT_EQ(wire.rfind("POST /api?x=1 HTTP/1.1\r\n", 0), 0u) << wire;
    EXPECT_NE(wire.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nAuthorization: \r\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("\r\nContent-Length: 2\r\n"), std::string::npos) << wire;
}

TEST(BeastHttpClient, AConnectionTheServerClosedIsNotUsedAgain) {
    AnswerOnceServer server;
    net::BeastHttpClient client;
    HttpRequest r;
    r.url = server.url();
    EXPECT_EQ(client.perform(r).body, "hello");
    // Most often the close has reached the client by then and the connection
    // is not tried; if not, the exchange finds it dead and goes again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client.perform(r).body, "hello");
    EXPECT_EQ(server.requests().size(), 2u) << "each exchange on a connection of its own";
}

// An answer over the bound fails, whether its length is said up front or
// it comes in chunks; one within the bound comes whole.
TEST_F(BeastHttpClientTest, AnAnswerLongerThanTheBoundIsAFailure) {
    for (const char* path : {"/big", "/chunked"}) {
        SCOPED_TRACE(path);
        HttpRequest r = request("GET", path);
        r.maxResponseBytes = 1999;
        try {
            client_->perform(r);
            ADD_FAILURE() << "an answer of 2000 bytes came through a bound of 1999";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find("longer than 1999 bytes"), std::string::npos) << e.what();
            EXPECT_FALSE(e.timedOut());
        }
        r.maxResponseBytes = 2000;
        EXPECT_EQ(client_->perform(r).body.size(), 2000u);
    }
}

TEST_F(BeastHttpClientTest, NoAnswerWithinTheTimeOutIsATimeOut) {
    HttpRequest r = request("GET", "/slow");
    r.timeoutMs = 100;
    try {
        client_->perform(r);
        ADD_FAILURE() << "the slow answer was waited for";
    } catch (const HttpError& e) {
        EXPECT_TRUE(e.timedOut()) << e.what();
    }
    released_ = true;
    EXPECT_EQ(client_->perform(request("GET", "/echo")).status, 200) << "the client serves on after a time-out";
}

TEST_F(BeastHttpClientTest, AnExchangeGivenUpFromAnotherThreadEndsAtOnce) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    HttpRequest r = request("GET", "/slow");
    r.timeoutMs = 60000;
    r.cancelled = cancelled;
    std::thread giveUp([cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        *cancelled = true;
    });
    try {
        client_->perform(r);
        ADD_FAILURE() << "the exchange went on after it was given up";
    } catch (const HttpError& e) {
        EXPECT_FALSE(e.timedOut());
        EXPECT_NE(std::string(e.what()).find("given up"), std::string::npos) << e.what();
    }
    giveUp.join();
    EXPECT_THROW(client_->perform(r), HttpError) << "a request already given up is not sent";
}

// Failures before any answer: each an HttpError naming its kind, none a time-out.
TEST_F(BeastHttpClientTest, WhatCannotBeSentIsAnErrorNotACrash) {
    RefusingPort refusing;
    struct Case {
        const char* name;
        HttpRequest request;
        const char* says;
    };
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
    HttpRequest ftp;
    ftp.url = "ftp://127.0.0.1/";
    HttpRequest spaced = request("GET", "/echo");
    spaced.url += " HTTP/1.0\r\nX-Smuggled: 1";
    HttpRequest splitHeader = request("GET", "/echo");
    splitHeader.headers = {{"X-A", "1\r\nX-Smuggled: 1"}};
    HttpRequest badName = request("GET", "/echo");
    badName.headers = {{"X A", "1"}};
    HttpRequest badMethod = request("GE T", "/echo");
    const Case cases[] = {
        {"nobody listens", refused, "no connection"},
        {"not http", ftp, "http://"},
        {"a space and a line break in the address", spaced, "bad character"},
        {"a line break in a header's value", splitHeader, "not valid HTTP"},
        {"a space in a header's name", badName, "not valid HTTP"},
        {"a space in the method", badMethod, "method"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            client_->perform(c.request);
            ADD_FAILURE() << "no error";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_FALSE(e.timedOut());
        }
    }
    EXPECT_EQ(client_->perform(request("GET", "/echo")).status, 200);
}

// Exchanges from several threads at once, each with its own answer.
TEST_F(BeastHttpClientTest, ServesSeveralThreadsAtOnce) {
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                HttpRequest r = request("POST", "/echo");
                r.body = std::to_string(t) + ":" + std::to_string(i);
                if (client_->perform(r).body == "POST |" + r.body) ++right;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(right, 20);
}

#pragma once
// An HTTP server of a test's own on 127.0.0.1, on a free port, answering in
// a thread of its own. Routes go on `server` before start().
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kestrova::test {

class LocalHttpServer {
public:
    httplib::Server server;

    // Returns once the accept loop runs: a stop() before that would be lost
    // and the join would wait for ever.
    void start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stop before anything the routes use goes away.
    void stop() {
        if (!thread_.joinable()) return;
        server.stop();
        thread_.join();
    }
    ~LocalHttpServer() { stop(); }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::thread thread_;
    int port_ = 0;
};

}  // namespace kestrova::test

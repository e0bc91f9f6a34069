#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace kestrova::testing {

// A game-server connection played by the test: it records what the client
// registers and sends, and delivers the server's side on the main thread
// through the poster, as the real client does.
class FakeSocket : public SocketConnection {
public:
    FakeSocket(MainThreadPoster post, std::shared_ptr<int> closes) : closes_(std::move(closes)), post_(std::move(post)) {}

    void onConnect(std::function<void()> h) override { connectHandler_ = std::move(h); }
    void onDisconnect(std::function<void(const std::string&)> h) override { disconnectHandler_ = std::move(h); }
    void onError(std::function<void(const std::string&)> h) override { errorHandler_ = std::move(h); }
    void on(const std::string& event, EventHandler h) override {
        registered.push_back(event);
        handlers_[event] = std::move(h);
    }
    void open() override { ++opened; }
    void close() override {
        ++closed;
        ++*closes_;
        if (connected_) {
            connected_ = false;
            post_([h = disconnectHandler_] { h("io client disconnect"); });
        }
    }
    bool emit(const std::string& event, const std::string& argument) override {
        if (!connected_) return false;
        sent.emplace_back(event, argument);
        return true;
    }
    bool connected() const override { return connected_; }

    // The server's side.
    void accept() {
        connected_ = true;
        post_([h = connectHandler_] { h(); });
    }
    void drop(const std::string& reason = "transport close") {
        connected_ = false;
        post_([h = disconnectHandler_, reason] { h(reason); });
    }
    void serverEvent(const std::string& event, const std::string& argumentJson) {
        auto it = handlers_.find(event);
        if (it == handlers_.end()) return;
        post_([h = it->second, argumentJson] { h(argumentJson); });
    }
    // The events sent under one name, their arguments in order.
    std::vector<std::string> sentAs(const std::string& event) const {
        std::vector<std::string> out;
        for (const auto& [name, argument] : sent)
            if (name == event) out.push_back(argument);
        return out;
    }

    std::vector<std::string> registered;
    std::vector<std::pair<std::string, std::string>> sent;
    int opened = 0;
    int closed = 0;

private:
    std::shared_ptr<int> closes_;
    MainThreadPoster post_;
    bool connected_ = false;
    std::function<void()> connectHandler_;
    std::function<void(const std::string&)> disconnectHandler_;
    std::function<void(const std::string&)> errorHandler_;
    std::map<std::string, EventHandler> handlers_;
};

class FakeSockets : public SocketFactory {
public:
    std::unique_ptr<SocketConnection> create(const std::string& url, const SocketOptions& settings,
                                             MainThreadPoster post) override {
        urls.push_back(url);
        options.push_back(settings);
        closes.push_back(std::make_shared<int>(0));
        auto socket = std::make_unique<FakeSocket>(std::move(post), closes.back());
        current_ = socket.get();
        return socket;
    }
    // The connection made last (the client keeps it while it is current).
    FakeSocket& current() { return *current_; }
    std::size_t made() const { return closes.size(); }

    std::vector<std::string> urls;
    std::vector<SocketOptions> options;
    // How often each connection made was closed, also after it is gone.
    std::vector<std::shared_ptr<int>> closes;

private:
    FakeSocket* current_ = nullptr;
};

}  // namespace kestrova::testing

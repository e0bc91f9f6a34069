#pragma once
// A hand-moved clock and in-memory transports for the layers under the game
// server's connection.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/SocketTransport.h"

namespace kestrova::test {

class FakeClock : public net::Scheduler {
public:
    TimerId after(std::int64_t ms, std::function<void()> fn) override {
        timers_[++next_] = {now_ + ms, std::move(fn)};
        return next_;
    }
    void cancel(TimerId id) override { timers_.erase(id); }

    // Moves the clock on, firing what falls due in time order.
    void advance(std::int64_t ms) {
        const std::int64_t end = now_ + ms;
        for (;;) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.first <= end && (due == timers_.end() || it->second.first < due->second.first)) due = it;
            if (due == timers_.end()) break;
            now_ = due->second.first;
            auto fn = std::move(due->second.second);
            timers_.erase(due);
            fn();
        }
        now_ = end;
    }
    std::int64_t now() const { return now_; }
    std::size_t pending() const { return timers_.size(); }

private:
    std::int64_t now_ = 0;
    TimerId next_ = 0;
    std::map<TimerId, std::pair<std::int64_t, std::function<void()>>> timers_;
};

// One transport's end of the line, as the test sees it.
struct FakeWire {
    net::TransportListener* listener = nullptr;  // cleared as the transport closes
    net::TransportListener* given = nullptr;     // kept, to knock after the end
    net::SocketAddress address;
    std::vector<std::string> sent;
    bool opened = false;
    bool closed = false;

    // The server side: each reaches the listener only while the line is up.
    void accept() {
        if (listener && !closed) listener->transportOpened();
    }
    void deliver(const std::string& frame) {
        if (listener && !closed) listener->transportMessage(frame);
    }
    void drop(const std::string& reason = "transport close") {
        if (!listener || closed) return;
        closed = true;
        auto* l = listener;
        listener = nullptr;
        l->transportClosed(reason, "");
    }
};

class FakeTransport : public net::Transport {
public:
    explicit FakeTransport(std::shared_ptr<FakeWire> wire) : wire_(std::move(wire)) {}
    ~FakeTransport() override { close(); }
    void open(const net::SocketAddress& address, net::TransportListener& listener) override {
        wire_->address = address;
        wire_->listener = wire_->given = &listener;
        wire_->opened = true;
    }
    void send(std::string frame) override {
        if (!wire_->closed) wire_->sent.push_back(std::move(frame));
    }
    void close() override {
        wire_->closed = true;
        wire_->listener = nullptr;
    }

private:
    std::shared_ptr<FakeWire> wire_;
};

// Makes transports and keeps each one's wire, in order.
struct FakeNetwork {
    std::vector<std::shared_ptr<FakeWire>> wires;
    net::TransportFactory factory() {
        return [this] {
            wires.push_back(std::make_shared<FakeWire>());
            return std::make_unique<FakeTransport>(wires.back());
        };
    }
    FakeWire& last() { return *wires.back(); }
};

}  // namespace kestrova::test

#pragma once
// A stand-in for the engine's main-thread queue in tests and tools that drive
// game-server connections without a scene: the I/O thread posts, the test's
// thread runs what was posted.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Services.h"

namespace kestrova::test {

class MainQueue {
public:
    MainThreadPoster poster() {
        return [this](std::function<void()> fn) {
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(fn));
            }
            posted_.notify_one();
        };
    }

    // Runs what was posted until `done` holds; false when `seconds` pass first.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                if (!posted_.wait_until(lock, end, [this] { return !queue_.empty(); })) return done();
                fn = std::move(queue_.front());
                queue_.pop_front();
            }
            fn();
        }
        return true;
    }

    // Runs what was posted for `seconds`.
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace kestrova::test

#pragma once
#include <cstdint>
#include <functional>

namespace kestrova::net {

// The delays between reconnection attempts: attempt n waits
// d = first·2ⁿ, moved by up to randomization·d either way, at most `max`.
// The random source gives numbers uniform in [0, 1); two draws per delay
// (how far; then which way: below one half is shorter).
class ReconnectBackoff {
public:
    ReconnectBackoff(std::int64_t firstMs, std::int64_t maxMs, double randomization, std::function<double()> random);

    // The next attempt's delay; counts the attempt.
    std::int64_t duration();
    // After a successful connection: the next delay is the first again.
    void reset() { attempts_ = 0; }
    std::uint32_t attempts() const { return attempts_; }

private:
    std::int64_t firstMs_;
    std::int64_t maxMs_;
    double randomization_;
    std::function<double()> random_;
    std::uint32_t attempts_ = 0;
};

}  // namespace kestrova::net

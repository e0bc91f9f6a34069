#include "platform/net/ReconnectBackoff.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova::net {

ReconnectBackoff::ReconnectBackoff(std::int64_t firstMs, std::int64_t maxMs, double randomization,
                                   std::function<double()> random)
    : firstMs_(std::max<std::int64_t>(0, firstMs)),
      maxMs_(std::max<std::int64_t>(0, maxMs)),
      randomization_(std::clamp(randomization, 0.0, 1.0)),
      random_(std::move(random)) {}

std::int64_t ReconnectBackoff::duration() {
    // Past 2^40 the delay is long past any maximum; the exponent stops there
    // so that it never overflows (socket.io-client's runs to Infinity and
    // then waits 0 ms).
    const double grown = static_cast<double>(firstMs_) * std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(attempts_, 40)));
    if (attempts_ < UINT32_MAX) ++attempts_;
    double d = grown;
    if (randomization_ > 0) {
        const double r = std::clamp(random_(), 0.0, 1.0);
        const double deviation = std::floor(r * randomization_ * grown);
        const bool down = random_() < 0.5;
        d = down ? grown - deviation : grown + deviation;
    }
    return static_cast<std::int64_t>(std::min(d, static_cast<double>(maxMs_)));
}

}  // namespace kestrova::net

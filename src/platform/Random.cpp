/*
 * Every draw steps four 64-bit words of state filled from one seed, so results depend on the seed
 * and on the order and number of draws before them.
 */
#include "platform/Random.h"

namespace kestrova {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(std::uint64_t seed) {
    // splitmix advances `seed` through its reference, so the four words differ and cannot all be
    // zero, a state next() would never leave.
    for (auto& s : s_) s = splitmix(seed);
}

std::uint64_t Random::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int min, int maxExclusive) {
    // An empty range uses up no draw.
    if (maxExclusive <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // With a span of 6, `limit` is 2^64 - 4, a multiple of 6, so only the top four values are
    // drawn again.
    std::uint64_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float Random::range(float min, float maxInclusive) {
    // 24 random bits over [0, 1], both ends reachable.
    const float unit = static_cast<float>(next() >> 40) / static_cast<float>((1u << 24) - 1);
    return min + (maxInclusive - min) * unit;
}

}  // namespace kestrova

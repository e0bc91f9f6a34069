#pragma once
#include <cstdint>

namespace kestrova {

// The one random source of the game (xoshiro256**): same seed, same draws, on
// every platform, unlike the standard library's distributions.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    // Whole number in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // Real number in [min, maxInclusive].
    float range(float min, float maxInclusive);
    std::uint64_t next();

private:
    std::uint64_t s_[4];
};

}  // namespace kestrova

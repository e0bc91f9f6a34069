#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrova::sdl {

inline constexpr int kSampleRate = 44100;

// The game's sounds, made from tones and noise at start-up: mono 16-bit
// samples at kSampleRate, by sound name.
std::map<std::string, std::vector<std::int16_t>> synthesizeSounds();

}  // namespace kestrova::sdl

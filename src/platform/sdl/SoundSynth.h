#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrova::sdl {

inline constexpr int kSampleRate = 44100;

// One of the game's sounds, made from tones and noise: mono 16-bit samples at
// kSampleRate; none for a name that is no sound of the game's.
std::vector<std::int16_t> synthesizeSound(std::string_view name);

}  // namespace kestrova::sdl

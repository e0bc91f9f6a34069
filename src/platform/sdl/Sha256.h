#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::sdl {

std::array<std::uint8_t, 32> sha256(std::string_view data);
// HMAC-SHA-256 (RFC 2104) of `message` under `key`, as lower-case hex.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

}  // namespace kestrova::sdl

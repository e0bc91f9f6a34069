#include "platform/sdl/Sha256.h"

#include "rules/FairDice.h"

namespace kestrova::sdl {

namespace {
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

// The one SHA-256 of the code base is the rules' (the fair dice need it on every device).
std::array<std::uint8_t, 32> sha256(std::string_view data) { return rules::fairdice::sha256(bytes(data)); }

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    return rules::fairdice::toHex(rules::fairdice::hmacSha256(bytes(key), bytes(message)));
}

}  // namespace kestrova::sdl

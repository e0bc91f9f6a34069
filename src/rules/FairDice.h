#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::rules {

// Provably fair dice of an online match. The game server draws every person's
// die from a secret seed of its own for the match: roll n (0, 1, 2, ... in the
// order the server draws them) is the first byte b < 252 of
// HMAC-SHA-256(seed, decimal text of n), as b % 6 + 1 (252 = 6 * 42, so every
// value is equally likely). Should all 32 bytes be 252 or more (about once in
// 10^57), the message "n:1", then "n:2", ... is hashed instead. The server
// sends SHA-256(seed) before the first roll and the seed after the last, so
// nobody can foresee a value, and anyone can check every one afterwards.
namespace fairdice {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::span<const std::uint8_t> data);
Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

// Lower-case hex of bytes, and its reverse (nullopt for anything but an even
// count of hex digits).
std::string toHex(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex);

// The value 1..6 of roll `n` under `seed`.
int draw(std::span<const std::uint8_t> seed, std::uint64_t n);
// The commitment to a seed: the hex of its SHA-256.
std::string commitment(std::span<const std::uint8_t> seed);

// One die a device saw: the roll's number and the value shown.
struct Roll {
    std::uint64_t n = 0;
    int value = 0;
};

// Checks a revealed seed (hex) against the commitment (hex) and every roll.
// Empty when all agree, else what does not: a player can repeat the check
// with any SHA-256 tool.
std::string verify(std::string_view commitmentHex, std::string_view seedHex, std::span<const Roll> rolls);

}  // namespace fairdice
}  // namespace kestrova::rules

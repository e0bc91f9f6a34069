/*
 * Derives dice values from a secret seed and recomputes them once that seed is revealed. A roll
 * goes through draw, which hashes the roll number's decimal text under the seed with hmacSha256,
 * itself two passes of the incremental hasher below. commitment hashes the seed's raw bytes and
 * gives them as hex. verify repeats both paths from the revealed text, first the commitment, then
 * the rolls. No state outlives a call, so equal inputs give equal answers.
 */
#include "rules/FairDice.h"

#include <cstring>

namespace kestrova::rules::fairdice {

namespace {

constexpr std::array<std::uint32_t, 64> kRound{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, since n = 0 would shift a 32-bit value by 32, which is undefined. The
// callers pass 2 to 25.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
public:
    // Bytes collect in block_ and are hashed whenever 64 are there, so the way the input is split
    // does not change the digest. Between calls used_ stays in 0..63: 100 bytes cause one compress
    // and leave 36 waiting.
    void add(std::span<const std::uint8_t> data) {
        for (std::uint8_t b : data) {
            block_[used_++] = b;
            if (used_ == 64) compress();
        }
        length_ += data.size();
    }
    // The padding goes through add and changes the state, so one object gives one digest.
    Digest finish() {
        // Read before the padding, because add counts padding bytes in length_ too.
        const std::uint64_t bits = length_ * 8;
        const std::uint8_t one = 0x80, zero = 0;
        // Zeros follow the 0x80 byte until 8 bytes of a block remain for the length. A 3-byte
        // message takes 52 zeros; with 60 bytes waiting, 3 zeros fill this block and 56 more open
        // a second one.
        add({&one, 1});
        while (used_ != 56) add({&zero, 1});
        std::array<std::uint8_t, 8> size{};
        for (int i = 0; i < 8; ++i) size[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
        // These 8 bytes complete the block, so add runs the last compress and h_ is final when it
        // is read below.
        add(size);
        Digest out{};
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t k = 0; k < 4; ++k) out[i * 4 + k] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * k));
        return out;
    }

private:
    void compress() {
        std::array<std::uint32_t, 64> w{};
        // Bytes are joined by shifts, high byte first, so the result does not depend on the
        // machine's byte order.
        for (std::size_t i = 0; i < 16; ++i)
            w[i] = std::uint32_t{block_[4 * i]} << 24 | std::uint32_t{block_[4 * i + 1]} << 16 |
                   std::uint32_t{block_[4 * i + 2]} << 8 | block_[4 * i + 3];
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto v = h_;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + kRound[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + maj;
            // The whole right side is built before the assignment, so each entry reads the old v.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        // Adding to the previous h_ chains this block to those before it.
        for (std::size_t i = 0; i < 8; ++i) h_[i] += v[i];
        used_ = 0;
    }

    std::array<std::uint32_t, 8> h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<std::uint8_t, 64> block_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;
};

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

Digest sha256(std::span<const std::uint8_t> data) {
    Sha256 h;
    h.add(data);
    return h.finish();
}

Digest hmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    std::array<std::uint8_t, 64> k{};
    // A key over 64 bytes is replaced by its digest; a shorter one keeps the zeros after it, so a
    // 32-byte seed is followed by 32 zeros.
    if (key.size() > k.size()) {
        const Digest d = sha256(key);
        std::memcpy(k.data(), d.data(), d.size());
    } else if (!key.empty()) {
        std::memcpy(k.data(), key.data(), key.size());
    }
    std::array<std::uint8_t, 64> inner{}, outer{};
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<std::uint8_t>(k[i] ^ 0x36);
        outer[i] = static_cast<std::uint8_t>(k[i] ^ 0x5c);
    }
    Sha256 in;
    in.add(inner);
    in.add(message);
    const Digest innerDigest = in.finish();
    Sha256 out;
    out.add(outer);
    out.add(innerDigest);
    return out.finish();
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// One bad digit discards the whole result. Empty text gives an empty vector, not nullopt, which is
// why verify tests for it separately.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

int draw(std::span<const std::uint8_t> seed, std::uint64_t n) {
    for (std::uint64_t k = 0;; ++k) {
        const std::string message = std::to_string(n) + (k == 0 ? "" : ":" + std::to_string(k));
        // Bytes are tried in order: with 253 then 100, 253 is skipped and 100 % 6 + 1 gives 5.
        // Only a digest without a usable byte leads to the next k.
        for (std::uint8_t b : hmacSha256(seed, bytesOf(message)))
            if (b < 252) return b % 6 + 1;
    }
}

std::string commitment(std::span<const std::uint8_t> seed) { return toHex(sha256(seed)); }

std::string verify(std::string_view commitmentHex, std::string_view seedHex, std::span<const Roll> rolls) {
    const auto seed = fromHex(seedHex);
    if (!seed || seed->empty()) return "the revealed seed is not hex";
    const std::string expected = commitment(*seed);
    // Compared as text: the commitment must be in lower case, as toHex writes it, while the seed's
    // hex may use either case.
    if (commitmentHex != expected)
        return "the seed's SHA-256 is " + expected + ", the commitment " + std::string(commitmentHex);
    // Each roll carries its own number, so the list may have gaps or any order; the first mismatch
    // ends the check.
    for (const Roll& r : rolls) {
        const int value = draw(*seed, r.n);
        if (value != r.value)
            return "roll " + std::to_string(r.n) + " showed " + std::to_string(r.value) + ", the seed gives " +
                   std::to_string(value);
    }
    return {};
}

}  // namespace kestrova::rules::fairdice

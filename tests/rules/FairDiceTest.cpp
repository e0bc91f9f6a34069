/*
 * Checks the dice functions in three layers. Hashing and hex conversion are held against known
 * answers first, then single draws against a calculation made here from the keyed hash, and last a
 * whole list of rolls against a commitment made from the seed. The later tests share one constant
 * seed, so they give the same result on each run.
 */
#include "rules/FairDice.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fd = kestrova::rules::fairdice;

namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Dereferences the optional without a check, so it takes only text that is known to be valid hex.
std::vector<std::uint8_t> seedOf(const std::string& hex) { return *fd::fromHex(hex); }

const std::string kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

}  // namespace

TEST(FairDice, Sha256AndHmacMatchThePublishedVectors) {
    struct Case {
        std::string data, digest;
    };
    for (const Case& c : std::vector<Case>{
             {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             // two blocks: the padding spills over
             {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
         })
        EXPECT_EQ(fd::toHex(fd::sha256(bytes(c.data))), c.digest) << c.data;
    // RFC 4231, cases 2 and 6 (a key longer than a block is hashed first)
    EXPECT_EQ(fd::toHex(fd::hmacSha256(bytes("Jefe"), bytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    const std::vector<std::uint8_t> longKey(131, 0xaa);
    EXPECT_EQ(fd::toHex(fd::hmacSha256(longKey, bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(FairDice, HexRoundTripsAndRefusesNonHex) {
    EXPECT_EQ(fd::toHex(seedOf(kSeed)), kSeed);
    // Both letter cases are read, but output is in lower case.
    EXPECT_EQ(fd::toHex(*fd::fromHex("ABcd")), "abcd");
    // An odd number of digits, letters beyond f, a 0x prefix and a leading space.
    for (const char* bad : {"abc", "zz", "0x12", " 1"}) EXPECT_FALSE(fd::fromHex(bad).has_value()) << bad;
}

// Each draw is the first byte below 252 of the roll's keyed hash, mod 6, plus 1.
TEST(FairDice, ADrawIsTheFirstUnbiasedByteOfTheRollsKeyedHash) {
    const auto seed = seedOf(kSeed);
    // The message is the roll number as decimal text, so 9 and 10 also cover the step from one
    // digit to two.
    for (std::uint64_t n : {0ULL, 1ULL, 9ULL, 10ULL, 123456ULL}) {
        const fd::Digest h = fd::hmacSha256(seed, bytes(std::to_string(n)));
        // Stays 0, which no die shows, if the hash has no byte below 252. Since 252 is 42 * 6,
        // each face gets 42 byte values: 251 gives 251 % 6 + 1 = 6, while 252 is passed over.
        int expected = 0;
        for (std::uint8_t b : h)
            if (b < 252) {
                expected = b % 6 + 1;
                break;
            }
        EXPECT_EQ(fd::draw(seed, n), expected) << n;
    }
}

TEST(FairDice, DrawsAreUniform) {
    const auto seed = seedOf(kSeed);
    constexpr int kRolls = 60000;
    std::array<int, 6> count{};
    for (int n = 0; n < kRolls; ++n) {
        const int v = fd::draw(seed, static_cast<std::uint64_t>(n));
        // These must stop the test, because v - 1 indexes the six counters.
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        ++count[static_cast<std::size_t>(v - 1)];
    }
    double chi2 = 0;
    for (int c : count) chi2 += (c - kRolls / 6.0) * (c - kRolls / 6.0) / (kRolls / 6.0);
    // 5 degrees of freedom: above 20.5 one time in a thousand (the seed is fixed, so this never flickers).
    EXPECT_LT(chi2, 20.5);
}

TEST(FairDice, VerifyingTakesTheRightSeedAndCatchesAnyChange) {
    const auto seed = seedOf(kSeed);
    const std::string commit = fd::commitment(seed);
    std::vector<fd::Roll> rolls;
    for (std::uint64_t n = 0; n < 40; ++n) rolls.push_back({n, fd::draw(seed, n)});
    EXPECT_EQ(fd::verify(commit, kSeed, rolls), "");

    auto changed = rolls;
    // Gives another valid face for any value: 3 becomes 4 and 6 becomes 1.
    changed[17].value = changed[17].value % 6 + 1;
    EXPECT_NE(fd::verify(commit, kSeed, changed).find("roll 17 showed"), std::string::npos);

    std::string otherSeed = kSeed;
    // The text is still valid hex, so the commitment has to catch it.
    otherSeed[0] = '1';
    EXPECT_NE(fd::verify(commit, otherSeed, rolls).find("commitment"), std::string::npos);
    EXPECT_EQ(fd::verify(commit, "not hex", rolls), "the revealed seed is not hex");
}

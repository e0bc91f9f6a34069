/*
 * Checks how coin amounts are shortened for display, and which prizes a match announces for its
 * number of seats and its bid. The prize cases each start a whole offline match, then compare the
 * controller's prize values with the text, visibility and position of the two badges.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "match/CoinFormat.h"
#include "match/MatchFixture.h"

using namespace kestrova;

namespace {

struct CoinCase {
    long long amount;
    char mark;
    const char* text;
};

TEST(CoinFormat, ShortFormat) {
    // An amount that is a whole number of its unit has no decimal, as 15000000 gives "15M". The
    // unit follows from the amount before rounding, so 999999 stays in k.
    const CoinCase cases[] = {
        {0, '.', "0"},
        {999, '.', "999"},
        {1000, '.', "1k"},
        {1500, '.', "1.5k"},
        {250000, '.', "250k"},
        {999999, '.', "1000.0k"},  // one decimal, even when rounding reaches the next unit
        {1000000, '.', "1M"},
        {2500000, '.', "2.5M"},
        {15000000, '.', "15M"},
        // Only the decimal mark follows the language settings.
        {1500, ',', "1,5k"},
        {2500000, ',', "2,5M"},
        {250000, ',', "250k"},
    };
    for (const CoinCase& c : cases) EXPECT_EQ(formatCoinsShort(c.amount, c.mark), c.text) << c.amount << " " << c.mark;
}

struct PrizeCase {
    int seats;
    int bid;
    int first, second;
};

// Takes WithParamInterface rather than TestWithParam, because MatchFixture already brings the
// ::testing::Test base and a second one would be ambiguous.
class PrizeBadges : public kestrova::testing::MatchFixture, public ::testing::WithParamInterface<PrizeCase> {
protected:
    // The match scene as an offline start builds it, with bots in the opponent slots.
    void startMatch(int seats, int bid) {
        std::vector<std::string> bots;
        // The local player takes one seat, so four seats need three bots, _BOT0 to _BOT2.
        for (int i = 0; i < seats - 1; ++i) bots.push_back("_BOT" + std::to_string(i));
        start({.me = "100", .opponents = bots, .online = false, .payout = bid});
    }

    std::string amountOf(const std::string& badge) {
        Node* amount = node(badge).child("Amount");
        // ASSERT macros return void and cannot be used in a function that returns a string;
        // GoogleTest reports the exception as a failure.
        if (!amount || !amount->get<Text>()) throw std::runtime_error(badge + " has no Amount text");
        return amount->get<Text>()->text;
    }
};

TEST_P(PrizeBadges, ShownOnTheBadges) {
    const PrizeCase& c = GetParam();
    startMatch(c.seats, c.bid);
    auto& gui = *GameManager::Instance().gameGUIController;
    ASSERT_EQ(gui.ActivePlayersInRoom, c.seats);
    EXPECT_EQ(gui.firstPlacePrize, c.first);
    EXPECT_EQ(gui.secondPlacePrize, c.second);
    // Badges show the number in full, so 6000000 and not "6M".
    EXPECT_EQ(amountOf("FirstPrize"), std::to_string(c.first));
    Node& first = node("FirstPrize");
    Node& second = node("SecondPrize");
    EXPECT_TRUE(first.active());
    if (c.second == 0) {
        EXPECT_FALSE(second.active());
        EXPECT_EQ(first.position, second.position) << "the single prize stands where the second would";
    } else {
        EXPECT_TRUE(second.active());
        EXPECT_EQ(amountOf("SecondPrize"), std::to_string(c.second));
        EXPECT_NE(first.position, second.position);
    }
}

// In each case the prizes add up to seats times bid: 4 * 2000000 = 6000000 + 2000000. A second
// prize of 0 means that its badge is hidden.
INSTANTIATE_TEST_SUITE_P(Prize, PrizeBadges,
                         ::testing::Values(PrizeCase{2, 500, 1000, 0},
                                           PrizeCase{3, 1000, 2000, 1000},
                                           PrizeCase{4, 2000000, 6000000, 2000000},
                                           // The largest bid of the menu still fits.
                                           PrizeCase{4, 5000000, 15000000, 5000000}));

}  // namespace

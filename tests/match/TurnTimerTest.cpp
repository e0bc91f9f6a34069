#include "match/MatchFixture.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {
float clockFill(int seatIndex) { return GameManager::Instance().playerObjects[static_cast<std::size_t>(seatIndex)]->timer->fill(); }
bool clockShown(int seatIndex) {
    return GameManager::Instance().playerObjects[static_cast<std::size_t>(seatIndex)]->timer->node().activeInHierarchy();
}
}  // namespace

TEST_F(MatchFixture, AnIdleLocalTurnWarnsAtFifteenSecondsAndEndsAtTwenty) {
    start({.me = "1", .opponents = {"2", "3"}});
    ASSERT_EQ(current(), 0);
    EXPECT_TRUE(clockShown(0));
    EXPECT_FALSE(clockShown(1));
    h.advance(14.9);
    EXPECT_EQ(h.audio().count("time_warning"), 0u);
    EXPECT_NEAR(clockFill(0), 1 - 14.9 / 20, 1e-4);
    h.advance(0.2);
    EXPECT_EQ(h.audio().count("time_warning"), 1u);
    h.advance(4.8);
    EXPECT_TRUE(sent->events.empty());
    h.advance(0.2);
    EXPECT_EQ(sent->codes(), (std::vector<std::string>{"179", "172"}));
    EXPECT_EQ(sent->events.back().second, "0");
    EXPECT_EQ(recorded("timeout"), (std::vector<std::string>{R"({"t":"timeout","seat":0})"}));
    EXPECT_EQ(current(), 1);
    // The roll left unmade cannot be made in the next seat's turn.
    EXPECT_FALSE(h.tap("Dice_0"));
    EXPECT_FALSE(node("Dice_0").child("Arrow")->active());
    EXPECT_TRUE(clockShown(1));
    EXPECT_NEAR(clockFill(1), 1 - 0.1 / 20, 1e-4);  // started full 0.1 s ago
    // Hidden again, the local clock is full for next time.
    EXPECT_FALSE(clockShown(0));
    EXPECT_FLOAT_EQ(clockFill(0), 1);

    // The turn comes back; the warning does not play a second time in this match.
    gui().OnEvent("172", "1");
    gui().OnEvent("172", "2");
    ASSERT_EQ(current(), 0);
    h.advance(20.1);
    EXPECT_EQ(h.audio().count("time_warning"), 1u);
    EXPECT_EQ(sent->codes(), (std::vector<std::string>{"179", "172", "179", "172"}));
}

TEST_F(MatchFixture, ARemoteClockRunsOutWithoutEndingTheTurn) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    sent->events.clear();
    h.advance(30);
    EXPECT_FLOAT_EQ(clockFill(1), 0);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(sent->events.empty());
    EXPECT_TRUE(recorded("timeout").empty());
}

TEST_F(MatchFixture, TheClockStandsStillWhileTheDieRollsAndRefillsForTheChoice) {
    start({.me = "1", .opponents = {"2"}});
    h.advance(18);
    ASSERT_TRUE(h.tap("Dice_0"));
    const float atRoll = clockFill(0);
    EXPECT_NEAR(atRoll, 0.1f, 1e-4);
    h.advance(0.3);  // the roll animation runs for 0.6 s
    EXPECT_FLOAT_EQ(clockFill(0), atRoll);
    h.advance(0.3);
    // The value is shown: a full clock for the decision (or the turn ends after 1 s).
    EXPECT_GT(clockFill(0), 0.99f);
    EXPECT_EQ(sent->codes().front(), "50");
}

TEST_F(MatchFixture, ALocalRollSendsValueAndSeatAndTheDieIsNotTappableWhileRolling) {
    start({.me = "2", .opponents = {"1"}});
    gui().OnEvent("172", "0");  // seat 0 ("1") ended its turn: mine now
    ASSERT_EQ(current(), 1);
    ASSERT_TRUE(h.tap("Dice_0"));
    EXPECT_FALSE(h.tap("Dice_0"));  // a second tap during the roll does nothing
    ASSERT_EQ(sent->events.size(), 1u);
    EXPECT_EQ(sent->events[0].first, "50");
    const auto& content = sent->events[0].second;
    ASSERT_EQ(content.size(), 3u);
    EXPECT_GE(content[0], '1');
    EXPECT_LE(content[0], '6');
    EXPECT_EQ(content.substr(1), ";1");
}

TEST_F(MatchFixture, TheLocalDieVibratesUnlessVibrationsAreSwitchedOff) {
    for (int stored : {-1, 0, 1}) {
        GameManager::recreate();
        HeadlessEngine fresh(3);
        if (stored >= 0) fresh.engine().prefs().setInt("EnableVibrations", stored);
        startOn(fresh);
        fresh.settle();
        EXPECT_EQ(fresh.vibration().count, stored == 1 ? 0 : 1) << stored;
        EXPECT_EQ(fresh.audio().count("my_turn"), 1u) << stored;
        EXPECT_TRUE(fresh.engine().find("Dice_0")->child("Arrow")->active()) << stored;
        GameManager::recreate();
    }
}

// Whoever moves, the clock of the turn stands still while the pawn walks:
// another device's relayed move and a bot's move as well as the local one.
TEST_F(MatchFixture, EverySeatsClockStandsStillWhileItsPawnWalks) {
    for (const std::string opponent : {"2", "_BOT0"}) {
        GameManager::recreate();
        start({.me = "1", .opponents = {opponent}, .botTable = "5,5,5,5;2,2,2,2"});
        SCOPED_TRACE(opponent);
        place(1, 0, 3);  // a five moves this pawn alone, five squares
        gui().SendFinishTurn();
        ASSERT_EQ(current(), 1);
        if (!seat(1).isBot) {
            rules().OnEvent("50", "5;1");
            h.advance(0.7);
            rules().OnEvent("51", "0;1;5");
        }
        for (int i = 0; i < 200 && !pawn(1, 0).moving(); ++i) h.advance(0.05);
        ASSERT_TRUE(pawn(1, 0).moving());
        const float atStart = clockFill(1);
        ASSERT_GT(atStart, 0.5f);
        h.advance(0.4);  // five steps take 0.65 s
        ASSERT_TRUE(pawn(1, 0).moving());
        EXPECT_FLOAT_EQ(clockFill(1), atStart);
        GameManager::recreate();
    }
}

#include <algorithm>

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

// Online the server draws the die: the value may come while the die rolls
// (shown at the animation's end) or after it (the last frame holds till then).
TEST_F(MatchFixture, TheClockStandsStillWhileTheDieRollsAndRefillsForTheChoice) {
    for (const double valueAfter : {0.2, 3.0}) {
        GameManager::recreate();
        start({.me = "1", .opponents = {"2"}});
        SCOPED_TRACE(valueAfter);
        h.advance(18);
        ASSERT_TRUE(h.tap("Dice_0"));
        const float atRoll = clockFill(0);
        EXPECT_NEAR(atRoll, 0.1f, 1e-4);
        h.advance(valueAfter);
        EXPECT_FLOAT_EQ(clockFill(0), atRoll);
        EXPECT_TRUE(node("Dice_0").child("Rolling")->active());
        serverRoll(4, 0);
        h.advance(std::max(0.0, 0.61 - valueAfter));
        EXPECT_FALSE(node("Dice_0").child("Rolling")->active());
        EXPECT_EQ(node("Dice_0").child("Value")->get<Image>()->sprite, "dice_4");
        // The value is shown: a full clock for the decision (or the turn ends after 1 s).
        EXPECT_GT(clockFill(0), 0.99f);
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, ALocalTapAsksTheServerForTheDieAndTheDieIsNotTappableWhileRolling) {
    start({.me = "2", .opponents = {"1"}});
    gui().OnEvent("172", "0");  // seat 0 ("1") ended its turn: mine now
    ASSERT_EQ(current(), 1);
    ASSERT_TRUE(h.tap("Dice_0"));
    EXPECT_FALSE(h.tap("Dice_0"));  // a second tap during the roll does nothing
    EXPECT_EQ(sent->dice, (std::vector<int>{0}));  // roll 0 of the match's dice
    EXPECT_TRUE(sent->events.empty());            // no value of this device's goes out
    h.advance(5);
    EXPECT_EQ(rules().referee.phase(), rules::Phase::Roll);  // nothing taken before the server's value
    serverRoll(3, 1);
    serverRoll(5, 1);  // a second die in the same turn is refused: the 3 ends it
    h.advance(0.7);
    EXPECT_EQ(rules().referee.lastRoll(), 3);
    EXPECT_EQ(rules().serverRolls().size(), 1u);
    ASSERT_EQ(recorded("roll").size(), 1u);
    EXPECT_NE(recorded("roll")[0].find(R"("value":3,"n":0)"), std::string::npos);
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
            serverRoll(5, 1);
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

// The server passes the turn of a person whose clock ran out there: that
// device takes it as its own time-out, once; a pass that crosses the device's
// own "172" is refused, so every device sees one pass.
TEST_F(MatchFixture, TheServersPassOfThisPlayersTurnIsTakenOnce) {
    start({.me = "1", .opponents = {"2", "3"}});
    ASSERT_EQ(current(), 0);
    h.advance(5);
    gui().OnEvent("172", "0");
    EXPECT_EQ(current(), 1);
    EXPECT_FALSE(GameManager::Instance().isMyTurn);
    EXPECT_FALSE(h.tap("Dice_0"));
    EXPECT_EQ(recorded("timeout"), (std::vector<std::string>{R"({"t":"timeout","seat":0})"}));
    EXPECT_TRUE(sent->events.empty());  // the server has told everybody already
    gui().OnEvent("172", "0");          // again: not this seat's turn any more
    EXPECT_EQ(current(), 1);

    // Back to this player, who lets the clock run out here first.
    gui().OnEvent("172", "1");
    gui().OnEvent("172", "2");
    ASSERT_EQ(current(), 0);
    h.advance(20.1);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(sent->codes(), (std::vector<std::string>{"179", "172"}));
    gui().OnEvent("172", "0");  // the server's pass, crossing on the wire
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(recorded("turn").size(), 5u);  // seats 0, 1, 2, 0, 1: one pass each
}

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "LogCapture.h"
#include "match/MatchFixture.h"
#include "online/SocketController.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// A match with another device's player (seat 0), the local one (seat 1) and
// a bot (seat 2), the relayed events reaching it through the game-server client.
class EventRelay : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        start({.me = "3", .opponents = {"2", "_BOT1"}, .botTable = "4;2"});
        h.engine().sceneRoot().addChild("SocketController").add<SocketController>();
        h.settle();
        ASSERT_TRUE(SocketController::socketController);
        ASSERT_EQ(current(), 0);
    }
    void relayed(const std::string& code, const std::string& data) {
        SocketController::socketController->onEventDataReceived(
            nlohmann::json{{"eventCode", code}, {"data", data}}.dump());
    }
    // Seat 0 cannot move, the local player finishes, and the bot, whose turn
    // it is, stands a 4 (its table's roll) from finishing too, which will
    // leave seat 0 alone and so place it last.
    void botToPlaceSeat0Last() {
        relayed("50", "1;0;0");
        h.advance(0.7);
        relayed("172", "0");
        h.advance(0.1);
        ASSERT_EQ(current(), 1);
        finishHere(1);
        ASSERT_EQ(current(), 2) << "the bot's turn";
        place(2, 0, BoardState::kGoal - 4);
        for (int p = 1; p < 4; ++p) place(2, p, BoardState::kGoal);
    }
};

// The server's dice: value;seat;its number of the die.
TEST_F(EventRelay, APersonsTurnThatComesAfterABotsWaitsUntilTheBotHasPlayed) {
    relayed("50", "1;0;0");  // seat 0 cannot move with a 1
    h.advance(0.7);
    relayed("172", "0");
    h.advance(0.1);
    ASSERT_EQ(current(), 1);
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 2) << "the bot's turn";
    // The server has played the bot already: seat 0's next roll arrives now.
    relayed("50", "1;0;1");
    relayed("172", "0");
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(rules().referee.currentSeat(), 2) << "held while the bot plays here";
    h.advance(2 + 0.7 + 1.0 + 0.5);  // the bot's pause, its roll, the turn's end
    h.advance(1.0);
    EXPECT_EQ(current(), 1) << "seat 0's roll and turn end applied once the bot's turn was over";
}

// Seat 0's device, ahead, has shown the bot's finishing move and reports
// seat 0's finish while the bot still pauses here.
TEST_F(EventRelay, AFinishThatABotsMoveDecidesWaitsForThatMove) {
    ASSERT_NO_FATAL_FAILURE(botToPlaceSeat0Last());
    LogCapture log;
    relayed("178", "2");
    EXPECT_EQ(rules().referee.placeOf(0), 0);
    EXPECT_FALSE(gui().FinishWindowActive);
    h.advance(2.5 + 0.7 + 4 * 0.13 + 0.5);
    EXPECT_EQ(rules().referee.placeOf(2), 2);
    EXPECT_EQ(rules().referee.placeOf(0), 3);
    EXPECT_TRUE(gui().FinishWindowActive) << "seat 0's finish applied once the bot had moved";
    std::string order;
    for (const auto& s : gui().playersFinished) order += s->id + " ";
    EXPECT_EQ(order, "3 _BOT 2 ") << "each seat once, in the referee's order";
    EXPECT_EQ(log.text().find("Refused a finish event"), std::string::npos) << log.text();
}

// The same end, where seat 0's device, placed last by the bot's move, leaves
// its result window at once: the server, which has played that move, placed
// seat 0 before the departure, which waits here for the move instead of
// unseating seat 0.
TEST_F(EventRelay, ADepartureDuringABotsTurnHereWaitsForThatTurn) {
    ASSERT_NO_FATAL_FAILURE(botToPlaceSeat0Last());
    SocketController::socketController->OnPlayerDisconnect(nlohmann::json{{"user_id", "2"}}.dump());
    EXPECT_FALSE(rules().referee.hasLeft(0)) << "held while the bot plays here";
    h.advance(2.5 + 0.7 + 4 * 0.13 + 0.5);
    EXPECT_EQ(rules().referee.placeOf(0), 3) << "placed by the bot's move, as on the server";
    EXPECT_TRUE(gui().FinishWindowActive);
    std::string order;
    for (const auto& s : gui().playersFinished) order += s->id + " ";
    EXPECT_EQ(order, "3 _BOT 2 ");
}

// The local player (seat 0), another device's (seat 1), then a bot (seat 2).
class RelayBeforeABot : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        start({.me = "1", .opponents = {"2", "_BOT1"}, .botTable = "6,3;2,2"});
        ASSERT_EQ(current(), 0);
        gui().SendFinishTurn();
        ASSERT_EQ(current(), 1);
    }
};

// Another device's turn end can come while its last move still walks here;
// that walk's end is not the bot's, whose turn has begun: the bot plays its
// turn from the table once, as every other device plays it.
TEST_F(RelayBeforeABot, AMoveEndingAfterItsTurnHasPassedLeavesTheBotsTurnAlone) {
    place(1, 0, 5);
    serverRoll(5, 1);
    h.advance(0.7);
    rules().OnEvent("51", "0;1;5");
    rules::MatchReferee server = rules().referee;
    ASSERT_TRUE(server.passTurn(1).accepted);
    server.playBots();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    ASSERT_TRUE(pawn(1, 0).moving()) << "still walking here";
    LogCapture log;
    // The bot's whole turn (its table rolls sixes), up to the local player's.
    ASSERT_TRUE(h.runUntil([] { return current() == 0; }, 60));
    EXPECT_EQ(rules().referee.hash(), server.hash()) << "the bot's turn as the server played it";
    EXPECT_EQ(rules().referee.botCounter(), server.botCounter());
    EXPECT_EQ(current(), 0) << log.text();
    EXPECT_EQ(log.text().find("did nothing"), std::string::npos) << log.text();
}

TEST_F(EventRelay, EventsOfTheCurrentTurnPassAtOnce) {
    relayed("50", "1;0;0");
    EXPECT_EQ(rules().referee.lastRoll(), 1);
    EXPECT_EQ(rules().referee.phase(), rules::Phase::TurnEnd);
    relayed("175", "Hi;P2");
    relayed("50", "x;0;1");  // malformed: goes on to be ignored, holds nothing
    h.advance(0.7);
    relayed("172", "0");
    h.advance(0.1);
    EXPECT_EQ(current(), 1);
}

// The owner's start and its first die often arrive in one read, before the
// match scene that takes the die has had a frame.
class EventRelayAtStart : public MatchFixture {};

TEST_F(EventRelayAtStart, EventsBetweenTheStartAndTheMatchSceneWaitForIt) {
    prepare({.me = "3", .opponents = {"2"}});
    h.engine().sceneRoot().addChild("SocketController").add<SocketController>();
    h.settle();
    auto relayed = [](const std::string& code, const std::string& data) {
        SocketController::socketController->onEventDataReceived(
            nlohmann::json{{"eventCode", code}, {"data", data}}.dump());
    };
    relayed("171", "");
    relayed("50", "1;0;0");  // seat 0 ("2") cannot move with a 1
    h.settle();
    h.settle();
    ASSERT_TRUE(GameManager::Instance().ludoGameController);
    EXPECT_EQ(rules().referee.lastRoll(), 1);
    EXPECT_EQ(rules().nextServerRoll(), 1) << "die 0 taken, the next one awaited";
    h.advance(0.7);
    relayed("172", "0");
    h.advance(0.1);
    EXPECT_EQ(current(), 1) << "the owner's turn passed: this device plays on";
}

}  // namespace

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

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

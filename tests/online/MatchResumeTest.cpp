/*
 * Checks that a player's device can be given back a running match from one server notice, and that
 * it copes when the notice is unusable or does not come. The server's side is a real referee,
 * played with fixed dice to a chosen step; its saved state, dice count and clock become the JSON
 * notice, delivered through the fake connection. The device builds its match scene from that, and
 * the tests compare its referee with the server's by hash, then play on or drop the connection.
 * The notice is a snapshot, so the server's referee has to reach the wanted step before it is
 * made.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "menu/TableFixture.h"
#include "online/SocketController.h"
#include "rules/FairDice.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "rules/MatchReferee.h"
#include "session/GameManager.h"

using namespace kestrova;
using json = nlohmann::json;

namespace {

constexpr const char* kCommitment = "5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9";
// A bot table the server drew: every bot rolls a 4 after 2 s.
const std::string kBotTable = [] {
    // Gives "4,4,...;2,2,...", a hundred values and a hundred pauses; the first entry of each list
    // takes no comma.
    std::string values, pauses;
    for (int i = 0; i < 100; ++i) {
        values += (i ? "," : "") + std::string("4");
        pauses += (i ? "," : "") + std::string("2");
    }
    return values + ";" + pauses;
}();

// The match as the server's referee holds it: seats "12", "17" (this
// player), two bots, on the server's own yards (the ring), played by the
// persons with the dice given in turn (each move the first pawn offered) and
// by the bots from the table, until `stop` says so at a person's step.
struct ServerMatch {
    rules::MatchReferee referee;
    // Dice rolled by persons so far, and so also the number of the next die, counted from 0: after
    // three rolls, dice 0 to 2 are used and die 3 comes next. The bots roll from their table and
    // do not count here. A test that calls referee.roll() itself must raise this by hand if a
    // later notice is to be right.
    int drawn = 0;

    // Seats 2 and 3 are the bots, and the last argument is false for Classic alone.
    explicit ServerMatch(MyGameMode mode = MyGameMode::Master)
        : referee(mode, 4, {false, false, true, true}, [] {
              // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a lambda
              // returning the table cannot do.
              rules::BotTable t;
              EXPECT_TRUE(rules::parseBotTable(kBotTable, t));
              return t;
          }(), mode != MyGameMode::Classic) {}

    // Asks `stop` before each step, so a referee already there is not touched. The dice repeat:
    // with {6, 3, 5}, die 3 is the 6 again. The 2000 steps only bound a run whose `stop` never
    // holds, and the check at the end then fails. A failed ASSERT in here leaves just this
    // function, not the calling test.
    void playUntil(const std::function<bool(const rules::MatchReferee&)>& stop, const std::vector<int>& dice) {
        for (std::size_t k = 0; !stop(referee) && k < 2000; ++k) {
            const int seat = referee.currentSeat();
            ASSERT_FALSE(referee.over());
            // Holds as long as playBots() has brought the turn back to a person after the step
            // before.
            ASSERT_FALSE(referee.isBot(seat));
            switch (referee.phase()) {
                case rules::Phase::Roll:
                    ASSERT_TRUE(referee.roll(seat, dice[static_cast<std::size_t>(drawn) % dice.size()]).accepted);
                    ++drawn;
                    break;
                case rules::Phase::Choose:
                    ASSERT_TRUE(referee.move(seat, referee.offered()[0]).accepted);
                    break;
                default:
                    ASSERT_TRUE(referee.passTurn(seat).accepted);
                    break;
            }
            // Runs after every step, also when the turn has not passed, so that `stop` and the
            // next step never meet a bot's turn.
            referee.playBots();
        }
        ASSERT_TRUE(stop(referee));
    }

    // "players" lists just the two persons, while "seats" gives all four in seat order, both bots
    // under the same "_BOT". "game_mode" is "1", Master's, whatever mode the referee was made
    // with, so a test of another mode has to change the notice.
    json notice(double timeLeftMs = 12000, const std::vector<std::string>& reconnecting = {}) const {
        const auto member = [](const char* id, const char* nick, const char* avatar) {
            return json{{"id", id}, {"player_detail", json::array({{{"nick_name", nick}, {"avatar", avatar}}})}};
        };
        return {{"room",
                 {{"roomId", "R9"},
                  {"bid_amount", "1000"},
                  {"game_mode", "1"},
                  {"players", json::array({member("12", "Bea", "2"), member("17", "Ada", "4")})}}},
                {"state", referee.saveState()},
                {"bot_table", kBotTable},
                {"commitment", kCommitment},
                {"dice_drawn", drawn},
                {"turn_time_left_ms", timeLeftMs},
                {"seats", json::array({"12", "17", "_BOT", "_BOT"})},
                {"reconnecting", reconnecting}};
    }
};

// The first roll of seat 1 from turn 13 on, so the state handed over is that of a match well under
// way, not of a fresh board.
bool mineToRoll(const rules::MatchReferee& r) {
    return r.turnNumber() > 12 && r.currentSeat() == 1 && r.phase() == rules::Phase::Roll;
}

// The game-server client at the menu of this player ("17"), connected.
class MatchResume : public kestrova::testing::TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        openTables();
        connect();
    }
    // The notice, then the frame in which a match scene it loaded starts.
    void resume(const json& notice) {
        serverSays("matchResumed", notice.dump());
        headless->settle();
    }
    // Codes used below: "50" is a die (value;seat;number), "182" a player reconnecting and "183"
    // that player back, both with the user id.
    void relayed(const std::string& code, const std::string& data) {
        serverSays("eventData_lisner", json{{"eventCode", code}, {"data", data}}.dump());
    }
    // In a match this device was given back, whose connection has just been lost.
    void dropped(ServerMatch& server) {
        // Uses ASSERT, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop when it fails. This
        // first resume already counts as one in resumedMatches.
        server.playUntil(mineToRoll, {6, 3, 5});
        resume(server.notice());
        ASSERT_TRUE(gui().resumed);
        socket().drop();
        headless->settle();
    }
    // These three look the object up at each call and need a match scene to exist. A second resume
    // builds the scene again, so a reference kept from before it must not be used after it.
    static GameGUIController& gui() { return *GameManager::Instance().gameGUIController; }
    static LudoGameController& rules() { return *GameManager::Instance().ludoGameController; }
    static PlayerObject& seat(int s) { return *GameManager::Instance().playerObjects[static_cast<std::size_t>(s)]; }
    // The data of the events sent under one code, in order. Comparing the whole list also shows
    // that nothing was sent twice.
    std::vector<std::string> sentEvents(const std::string& code) {
        std::vector<std::string> out;
        for (const auto& e : socket().sentAs("eventData")) {
            const json j = json::parse(e);
            if (j["eventCode"] == code) out.push_back(j["data"]);
        }
        return out;
    }
    // Every pawn is drawn where the device's board has it: its yard spot, or
    // on (or spread around) its square.
    void expectPawnsWhereTheBoardIs() {
        const BoardState& b = rules().board;
        for (int s = 0; s < 4; ++s)
            for (int p = 0; p < 4; ++p) {
                const LudoPawnController& pawn = *seat(s).pawns[static_cast<std::size_t>(p)];
                // Below 0 the pawn is in its yard; from 0 on the value is the index of its square
                // in the pawn's own path.
                const int at = b.position[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)];
                const Vec2 want = at < 0 ? pawn.initPosition : pawn.path[static_cast<std::size_t>(at)]->node().position;
                // Pawns sharing a square are spread sideways, so x may be up to 12 off while y has
                // to fit; a pawn in its yard gets no such room.
                const float spread = at < 0 ? 0.0f : 12.0f;
                EXPECT_NEAR(pawn.node().position.x, want.x, spread) << "seat " << s << " pawn " << p << " at " << at;
                EXPECT_NEAR(pawn.node().position.y, want.y, 0.01f) << "seat " << s << " pawn " << p << " at " << at;
                EXPECT_EQ(pawn.isOnBoard, at >= 0);
                EXPECT_EQ(pawn.pawnTopMultiple->active(), b.inJoint(s, p));
            }
    }
};

TEST_F(MatchResume, AtTheMenuTheMatchIsBuiltAsTheServerHoldsItAndPlaysOn) {
    ServerMatch server;
    server.playUntil(mineToRoll, {6, 5, 6, 2, 3, 1, 4, 6, 6, 5});
    resume(server.notice(12000));
    ASSERT_EQ(engine().sceneName(), "GameScene");
    ASSERT_TRUE(gui().started() && gui().resumed);
    EXPECT_EQ(gui().myIndex, 1);
    EXPECT_EQ(rules().referee.hash(), server.referee.hash()) << "the same board, capture flags and turn";
    EXPECT_EQ(rules().referee.turnNumber(), server.referee.turnNumber());
    EXPECT_EQ(rules().referee.botCounter(), server.referee.botCounter());
    // Seat and slot differ: seat 1 sits in slot 0 here, which is why this player's nodes below are
    // called Dice_0 and Pawn_0_*.
    EXPECT_EQ(rules().board.slotOfSeat[1], 0) << "this player's yard at the bottom left";
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
    expectPawnsWhereTheBoardIs();
    const auto& gm = GameManager::Instance();
    EXPECT_EQ(gm.roomID, "R9");
    EXPECT_EQ(gm.payoutCoins, 1000);
    EXPECT_EQ(gm.mode, MyGameMode::Master);
    EXPECT_EQ(gm.diceCommitment, kCommitment);
    EXPECT_EQ(seat(0).name, "Bea");
    EXPECT_TRUE(seat(2).isBot && seat(3).isBot);
    EXPECT_EQ(gui().currentPlayerIndex, 1);
    // 12000 ms left of a 20 s turn fill 0.6 of the clock.
    EXPECT_NEAR(seat(1).timer->fill(), 12.0 / 20.0, 1e-3) << "the clock as the server counts it";
    // The next die is the server's next number.
    ASSERT_TRUE(headless->tap(node("Dice_0")));
    const auto asked = socket().sentAs("throwDice");
    ASSERT_EQ(asked.size(), 1u);
    // Sent as a string. A device that began again at 0 would ask for a die the match has already
    // used.
    EXPECT_EQ(json::parse(asked[0])["dice_number"], std::to_string(server.drawn));
    EXPECT_EQ(json::parse(asked[0])["game_id"], "R9");
}

TEST_F(MatchResume, ADieAlreadyRolledShowsOnceAndOffersItsPawns) {
    ServerMatch server;
    server.playUntil(
        [](const rules::MatchReferee& r) {
            // With automaticPawn() below 0 no pawn moves by itself, so the choice is left to a
            // tap. The test then taps the second pawn offered, so it needs a step with at least
            // two.
            return r.turnNumber() > 12 && r.currentSeat() == 1 && r.phase() == rules::Phase::Choose &&
                   r.automaticPawn() < 0;
        },
        {6, 5, 6, 2, 3, 1, 4, 6, 6, 5});
    const int value = server.referee.lastRoll();
    resume(server.notice());
    ASSERT_TRUE(gui().resumed);
    EXPECT_EQ(node("Dice_0", "Value").get<Image>()->sprite, "dice_" + std::to_string(value));
    EXPECT_FALSE(node("Dice_0").get<Button>()->interactable) << "rolled already";
    int highlighted = 0;
    for (int p = 0; p < 4; ++p) highlighted += seat(1).pawns[static_cast<std::size_t>(p)]->highlight->active();
    EXPECT_EQ(highlighted, server.referee.offeredCount());
    // The server's copy of that die, late, is not a second roll.
    relayed("50", std::to_string(value) + ";1;" + std::to_string(server.drawn - 1));
    // The late copy carries number drawn - 1, the die already in the saved state: with 15 dice
    // drawn, that is die 14. It must neither change the phase nor add a second entry to the list
    // of server rolls.
    EXPECT_EQ(rules().referee.phase(), rules::Phase::Choose);
    ASSERT_EQ(rules().serverRolls().size(), 1u);
    EXPECT_EQ(rules().serverRolls()[0].n, static_cast<std::uint64_t>(server.drawn - 1));
    EXPECT_EQ(rules().serverRolls()[0].value, value);
    // A tap on an offered pawn moves it and tells the others.
    const int p = server.referee.offered()[1];
    ASSERT_TRUE(headless->tap(node("Pawn_0_" + std::to_string(p))));
    // Pawn, seat, value: pawn 2 moved by a 6 is "2;1;6". The seat is the match's 1, not the slot 0
    // in the node's name.
    EXPECT_EQ(sentEvents("51"), (std::vector<std::string>{std::to_string(p) + ";1;" + std::to_string(value)}));
    ASSERT_TRUE(server.referee.move(1, p, value).accepted);
    // Long enough for the walk to end. After it, the board that is drawn and the referee's own
    // have to agree again.
    headless->advance(10);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
    EXPECT_EQ(rules().board.position, rules().referee.board().position);
}

// A table whose requests named no mode: the server referees every mode still
// possible, and this device goes on in its own.
TEST_F(MatchResume, AModelessTableGoesOnInThisDevicesMode) {
    // The same dice under two rule sets. Each referee runs to its own stop, so the states need not
    // be alike.
    ServerMatch master, classic(MyGameMode::Classic);
    const std::vector<int> dice{6, 5, 6, 2, 3, 1, 4};
    master.playUntil(mineToRoll, dice);
    classic.playUntil(mineToRoll, dice);
    json notice = master.notice();
    notice["room"].erase("game_mode");
    // Keyed by mode, "1" for Master and "0" for Classic. The single "state" is still Master's, so
    // a device that read only that one would fail the checks below.
    notice["states"] = {{"1", master.referee.saveState()}, {"0", classic.referee.saveState()}};
    const std::string seed(64, 'a');
    notice["seed"] = seed;
    // Has to be set before the notice arrives, since nothing in the notice now says which mode to
    // take.
    GameManager::Instance().mode = MyGameMode::Classic;  // as this device's table screen chose it
    resume(notice);
    ASSERT_TRUE(gui().resumed);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Classic);
    EXPECT_EQ(rules().referee.mode(), MyGameMode::Classic) << "not the first state, Master's";
    EXPECT_FALSE(rules().referee.ruleSet().needKillToEnterHome);
    EXPECT_EQ(rules().referee.hash(), classic.referee.hash());
    EXPECT_EQ(GameManager::Instance().diceSeed, seed) << "revealed already";
}

TEST_F(MatchResume, ReconnectingPlayersAreMarkedUntilTheyAreBackOrGone) {
    ServerMatch server;
    server.playUntil(mineToRoll, {6, 3, 5});
    // The list in the notice sets the mark at once, with no "182" needed after the scene is built.
    resume(server.notice(8000, {"12"}));
    PlayerAvatarController& bea = *seat(0).AvatarObject;
    EXPECT_TRUE(bea.reconnecting()) << "still in its grace when this device came back";
    relayed("183", "12");
    EXPECT_FALSE(bea.reconnecting());
    relayed("182", "12");
    EXPECT_TRUE(bea.reconnecting());
    EXPECT_TRUE(bea.reconnectingObject->activeInHierarchy());
    relayed("182", "17");  // this player's own seat: nothing to mark
    // A bot's id and an id nobody at the table has must mark no seat either.
    relayed("182", "_BOT");
    relayed("182", "99");
    EXPECT_FALSE(seat(1).AvatarObject->reconnecting());
    EXPECT_FALSE(seat(2).AvatarObject->reconnecting());
    // The final departure is an event of its own, not a relayed code, and has to clear the mark
    // that the last "182" left.
    serverSays("playerDisconnected", R"({"user_id":"12"})");
    EXPECT_FALSE(bea.reconnecting()) << "gone for good: the left-room marker instead";
    EXPECT_TRUE(bea.leftRoomObject->active());
}

TEST_F(MatchResume, WhatFollowsTheNoticeIsAppliedToTheMatchItBuilds) {
    ServerMatch server;
    server.playUntil(
        [](const rules::MatchReferee& r) {
            return r.turnNumber() > 8 && r.currentSeat() == 0 && r.phase() == rules::Phase::Roll;
        },
        {6, 2, 3});
    // The next die of seat 0 comes in the same read as the notice.
    socket().serverEvent("matchResumed", server.notice().dump());
    // serverEvent() only posts, and no frame is run between the two, so the die is there before a
    // match scene that could take it. It has to be held, not dropped.
    socket().serverEvent("eventData_lisner", json{{"eventCode", "50"}, {"data", "3;0;" + std::to_string(server.drawn)}}.dump());
    headless->settle();
    headless->settle();
    headless->settle();
    ASSERT_TRUE(gui().resumed);
    ASSERT_TRUE(server.referee.roll(0, 3).accepted);
    EXPECT_EQ(rules().referee.hash(), server.referee.hash());
    EXPECT_EQ(rules().referee.lastRoll(), 3);
    // The roll above went straight to the referee, so server.drawn was not raised and is still the
    // number of this die.
    EXPECT_EQ(rules().nextServerRoll(), server.drawn + 1);
}

TEST_F(MatchResume, AFinishTheDropKeptFromTheServerIsReportedOnce) {
    ServerMatch server;
    // This player's last pawn came home; its finish report never got out.
    BoardState b = server.referee.board();
    // Pawn 0 stands two steps short of the goal and the other three are on it. The position is set
    // first because squareAt() reads it; addPawn() then enters the pawn on that square, which the
    // position alone does not do.
    for (int p = 0; p < 4; ++p) {
        b.position[1][static_cast<std::size_t>(p)] = static_cast<std::int8_t>(p == 0 ? BoardState::kGoal - 2 : BoardState::kGoal);
        b.addPawn(b.squareAt(1, b.position[1][static_cast<std::size_t>(p)]), 1, p);
    }
    server.referee.setBoard(b, {false, true, false, false});
    // Seat 0 passes without rolling to bring seat 1 on; its 2 then takes pawn 0 from kGoal - 2 to
    // kGoal, which finishes the seat in first place.
    ASSERT_TRUE(server.referee.passTurn(0).accepted);
    ASSERT_TRUE(server.referee.roll(1, 2).accepted);
    ASSERT_TRUE(server.referee.move(1, 0).accepted);
    // playUntil() did not roll this die, so it is counted here; otherwise the notice would offer
    // die 0 again.
    ++server.drawn;
    ASSERT_EQ(server.referee.placeOf(1), 1);
    resume(server.notice());
    ASSERT_TRUE(gui().resumed);
    EXPECT_TRUE(gui().iFinished);
    // The finish is reported with the user id "17", the turn's end below with the seat number "1".
    EXPECT_EQ(sentEvents("178"), std::vector<std::string>{"17"});
    EXPECT_EQ(socket().sentAs("onGameWins").size(), 1u);
    headless->advance(1.5);
    EXPECT_EQ(sentEvents("172"), std::vector<std::string>{"1"}) << "and its turn passed on";
    EXPECT_TRUE(seat(1).AvatarObject->finished);
}

// Anything but a usable match leaves the device where it is.
TEST_F(MatchResume, AnUnusableNoticeIsIgnored) {
    ServerMatch server;
    server.playUntil(mineToRoll, {6, 3, 5});
    const json good = server.notice();
    // Each entry spoils one thing in a fresh copy: a part missing, of the wrong type or
    // unreadable, a negative dice count, three or five seats for a match of four, or a seat whose
    // id is not among the room's players.
    const std::vector<std::function<void(json&)>> spoil{
        [](json& j) { j.erase("room"); },
        [](json& j) { j["room"]["players"] = json::array(); },
        [](json& j) { j["state"] = "k1;nonsense"; },
        [](json& j) { j["state"] = 7; },
        [](json& j) { j.erase("state"); },
        [](json& j) { j["seats"] = json::array({"12", "17", "_BOT"}); },
        [](json& j) { j["seats"] = json::array({"12", "17", "_BOT", "_BOT", "_BOT"}); },
        [](json& j) { j["seats"] = json::array({"12", "13", "_BOT", "_BOT"}); },
        [](json& j) { j["seats"] = json::array({"12", "17", "_BOT", "18"}); },
        [](json& j) { j["seats"] = json::array({"12", "17", "_BOT", json::object()}); },
        [](json& j) { j["dice_drawn"] = -1; },
        [](json& j) { j["dice_drawn"] = "4"; },
        [](json& j) { j["turn_time_left_ms"] = "soon"; },
        [](json& j) { j["commitment"] = "abc"; },
        [](json& j) { j["bot_table"] = "1,2;x"; },
        [](json& j) { j["reconnecting"] = 3; },
    };
    for (std::size_t i = 0; i < spoil.size(); ++i) {
        json bad = good;
        spoil[i](bad);
        resume(bad);
        EXPECT_EQ(engine().sceneName(), "MenuScene") << "case " << i;
        // A refused notice must leave nothing behind that a match scene loaded later would be
        // built from.
        EXPECT_FALSE(GameManager::Instance().resume) << "case " << i;
    }
    // Valid JSON that is not an object, then text that is not JSON at all.
    serverSays("matchResumed", "[1,2]");
    serverSays("matchResumed", "not json");
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    // Shows that the single defects caused the refusals, and that the refused notices do not keep
    // a good one from being taken.
    resume(good);
    EXPECT_EQ(engine().sceneName(), "GameScene") << "the same notice, whole";
}

TEST_F(MatchResume, ALostConnectionInAMatchWaitsForTheMatchToComeBack) {
    ServerMatch server;
    ASSERT_NO_FATAL_FAILURE(dropped(server));
    EXPECT_TRUE(shown("ReconnectingWindow"));
    EXPECT_FALSE(shown("DisconnectedPanel")) << "not over yet: the seat is kept for a while";
    // A new connection alone does not bring the match back; the window goes when the notice
    // arrives.
    connect();
    headless->advance(1);
    EXPECT_TRUE(shown("ReconnectingWindow")) << "until the server gives the match back";
    // Meanwhile the others went on: seat 1 timed out, the bots played, seat 0 rolled.
    ASSERT_TRUE(server.referee.passTurn(1).accepted);
    server.referee.playBots();
    ASSERT_TRUE(server.referee.roll(0, 5).accepted);
    ++server.drawn;
    // Becomes false once the old scene's controller is gone, which tells a rebuilt scene from one
    // that was merely updated.
    const Ref<GameGUIController> before = GameManager::Instance().gameGUIController;
    resume(server.notice(9000));
    EXPECT_FALSE(shown("ReconnectingWindow"));
    EXPECT_FALSE(before) << "the match scene built again";
    ASSERT_TRUE(gui().resumed);
    EXPECT_EQ(rules().referee.hash(), server.referee.hash());
    EXPECT_EQ(rules().referee.phase(), server.referee.phase());
    // Seat 0 sits in slot 3 on this device, hence Player_3 and Dice_3.
    EXPECT_EQ(node("Player_3", "Dice_3").find("Value")->get<Image>()->sprite, "dice_5") << "seat 0's die as rolled";
    // One from dropped() and one from the notice above.
    EXPECT_EQ(GameManager::Instance().resumedMatches, 2);
}

TEST_F(MatchResume, WithoutTheMatchBackAfterReconnectingItCannotGoOn) {
    ServerMatch server;
    ASSERT_NO_FATAL_FAILURE(dropped(server));
    ASSERT_TRUE(shown("ReconnectingWindow"));
    connect();
    // One second after reconnecting the window is still up, as the test before shows; after eleven
    // without a notice the wait has to be over.
    headless->advance(11);
    EXPECT_FALSE(shown("ReconnectingWindow"));
    EXPECT_TRUE(shown("DisconnectedPanel"));
}

TEST_F(MatchResume, LeavingWhileReconnectingGivesTheMatchUp) {
    ServerMatch server;
    ASSERT_NO_FATAL_FAILURE(dropped(server));
    // The connection is down at this point, and the fake one records nothing sent while it is, so
    // the server cannot learn of the departure yet.
    ASSERT_TRUE(tap("ReconnectLeaveButton"));
    headless->settle();
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    EXPECT_FALSE(shown("ReconnectingWindow"));
    // The server still held the seat: given back, it is left instead.
    connect();
    // The notice is answered with "leaveGame" for its room instead of a match scene, so the player
    // is not pulled back into a match given up.
    resume(server.notice());
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    const auto left = socket().sentAs("leaveGame");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(json::parse(left.back())["game_id"], "R9");
}

}  // namespace

#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SentEvents.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "match/MatchRecord.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "online/FakeSocket.h"
#include "online/PlayFabManager.h"
#include "platform/headless/HeadlessEngine.h"
#include "rules/GameDiceController.h"
#include "platform/Preferences.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova::testing {

struct MatchSetup {
    std::string me = "1";
    std::vector<std::string> opponents;  // ids; "_BOT<i>" for bots
    MyGameMode mode = MyGameMode::Classic;
    bool online = true;  // events go to a recording sender
    std::string botTable = "6,6,6,1;2,2,2,2";
    bool diagonal = true;
    int payout = 500;
};

// The match scene as the app builds it, on a virtual clock.
class MatchFixture : public ::testing::Test {
protected:
    HeadlessEngine h{7, nullptr, [] {
        // A game-server client made in a match talks to a fake connection.
        Platform network;
        network.sockets = std::make_shared<FakeSockets>();
        return network;
    }()};
    std::shared_ptr<SentEvents> sent = std::make_shared<SentEvents>();
    std::ostringstream trace;

    void SetUp() override { GameManager::recreate(); }
    void TearDown() override { GameManager::recreate(); }

    void start(const MatchSetup& s) {
        prepare(s);
        GameManager::Instance().gameSceneStarted = true;  // as the start event's loading marks it
        h.engine().loadScene("GameScene");
        h.settle();  // the scene is built and awake
        gui().SecondPlayerOnDiagonal = s.diagonal;
        h.settle();  // and started: seats, first turn
    }
    // Everything `start` sets up before the match scene loads.
    void prepare(const MatchSetup& s) {
        auto& gm = GameManager::Instance();
        gm.UserID = s.me;
        gm.nameMy = "P" + s.me;
        gm.avatarMy = "avatar_1";
        for (std::size_t i = 0; i < s.opponents.size(); ++i) {
            gm.opponentsIDs[i] = s.opponents[i];
            gm.opponentsNames[i] = "P" + s.opponents[i];
            gm.opponentsAvatars[i] = "avatar_" + std::to_string(i + 2);
        }
        gm.mode = s.mode;
        gm.payoutCoins = s.payout;
        gm.isOfflineMode = !s.online;
        gm.eventSender = sent;
        gm.matchObserver = std::make_shared<MatchRecord>(trace);
        registerScenes();
        ensureSessionObjects(h.engine());
        ASSERT_TRUE(gm.playfabManager->extractBotMoves(s.botTable));
    }

    // A two-seat match scene on an engine of its own, set up (stored values,
    // the device) before the scene starts; the fixture's own engine is left untouched.
    static void startOn(HeadlessEngine& fresh) {
        auto& gm = GameManager::Instance();
        gm.UserID = "1";
        gm.opponentsIDs[0] = "2";
        registerScenes();
        ensureSessionObjects(fresh.engine());
        fresh.engine().loadScene("GameScene");
        fresh.settle();
    }

    static GameGUIController& gui() { return *GameManager::Instance().gameGUIController; }
    static LudoGameController& rules() { return *GameManager::Instance().ludoGameController; }
    static PlayerObject& seat(int i) { return *GameManager::Instance().playerObjects[static_cast<std::size_t>(i)]; }
    static LudoPawnController& pawn(int s, int p) { return *seat(s).pawns[static_cast<std::size_t>(p)]; }
    static int current() { return gui().currentPlayerIndex; }
    Node& node(const std::string& name) {
        Node* n = h.engine().find(name);
        EXPECT_NE(n, nullptr) << name;
        return *n;
    }
    // Puts a pawn on its path at `index` without animation (set-up of a position).
    static void place(int s, int p, int index) {
        BoardState& b = rules().board;
        const int old = b.position[s][p];
        if (old >= 0) b.removePawn(b.squareAt(s, old), s, p);
        b.position[s][p] = static_cast<std::int8_t>(index);
        if (index >= 0) {
            b.addPawn(b.squareAt(s, index), s, p);
            pawn(s, p).node().position = pawn(s, p).path[static_cast<std::size_t>(index)]->node().position;
            pawn(s, p).isOnBoard = true;
        }
        sync();
    }
    // The referee takes the position set up by hand.
    static void sync() { rules().referee.setBoard(rules().board, rules().canEnterHome()); }
    // Seat `s` one square short of finishing: its pawn 0 stands just before the goal,
    // and in every mode but Quick its other pawns are home already.
    static void nearlyHome(int s) {
        place(s, 0, BoardState::kGoal - 1);
        if (GameManager::Instance().mode != MyGameMode::Quick)
            for (int p = 1; p < 4; ++p) place(s, p, BoardState::kGoal);
    }
    // The local player (seat 0), whose turn it is, has pawns 0 and 1 on its
    // path's squares 10 and 20 and rolls the server's 4: a choice of the two.
    void rollAChoiceOfTwo() {
        place(0, 0, 10);
        place(0, 1, 20);
        ASSERT_TRUE(h.tap("Dice_0"));
        serverRoll(4, 0);
        h.advance(0.7);
    }
    // The game server's die `value` for seat `s`, numbered as the next one it draws.
    static void serverRoll(int value, int s) {
        rules().OnEvent("50", std::to_string(value) + ";" + std::to_string(s) + ";" +
                                  std::to_string(rules().nextServerRoll()));
    }
    // Another client's seat, whose turn it is, rolls `value` and, once the die
    // has stopped, moves pawn `p` by it, as that client relays them.
    void relayRollAndMove(int s, int value, int p) {
        serverRoll(value, s);
        h.advance(0.7);
        rules().OnEvent("51", std::to_string(p) + ";" + std::to_string(s) + ";" + std::to_string(value));
    }
    // Another client's seat, whose turn it is, brings its last pawn home and
    // reports its finish, as that client relays it.
    void relayFinish(int s) {
        nearlyHome(s);
        relayRollAndMove(s, 1, 0);
        h.advance(0.3);
        gui().OnEvent("178", seat(s).id);
    }
    // The local player (or a bot), whose turn it is, rolls a 1 and brings its last pawn home.
    void finishHere(int s) {
        nearlyHome(s);
        rules().HighlightPawnsToMove(1);
        h.advance(0.3);
    }
    // Lines of the match record with the given type, e.g. "roll".
    std::vector<std::string> recorded(const std::string& type) const {
        std::vector<std::string> out;
        std::istringstream in(trace.str());
        for (std::string line; std::getline(in, line);)
            if (line.find("{\"t\":\"" + type + "\"") == 0) out.push_back(line);
        return out;
    }
};

}  // namespace kestrova::testing

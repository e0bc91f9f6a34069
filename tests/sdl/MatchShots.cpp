// Plays an offline match in the desktop window, faster than real time, with
// the local seat played by taps the way a person makes them, and ends at a
// chosen moment so that --screenshot catches it:
//   kestrova-sdl-shots start|capture|joint|result|online|online-left|online-reconnecting|online-lost
//                      [Classic|Master|Quick] [--screenshot FILE] ...
// "online" is a four-person match as a device sees it online: the other
// three devices' rolls, moves and turn ends arrive as relayed events, and
// chat bubbles come and go; in "online-left" one of them leaves the match,
// in "online-reconnecting" one of them has lost the game server, and in
// "online-lost" this device has.
#include <cstdio>
#include <memory>
#include <string>

#include "app/ConnectionWindows.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "menu/WindowTransitionController.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/DesktopInput.h"
#include "rules/BoardState.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPawnController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"
#include "session/MatchObserver.h"

using namespace kestrova;

namespace {

// Game seconds per real second: fast, but slow enough for the moments to be
// caught in the middle; the whole match to its result faster still.
constexpr float kSpeed = 3;
constexpr float kResultSpeed = 8;

// Taps the local die when it is ready and the first highlighted pawn.
class AutoPlayer : public Behaviour {
public:
    AutoPlayer() { wantsUpdate = true; }
    void update(float dt) override {
        wait_ -= dt;
        if (wait_ > 0) return;
        wait_ = 0.4f;
        Engine& e = engine();
        if (Node* die = sdl::DesktopInput::topMost(e, "Dice_0"))
            if (auto* b = die->get<Button>(); b && b->interactable) {
                e.tap(*die);
                return;
            }
        if (Node* pawn = sdl::DesktopInput::highlightedPawn(e, 1)) e.tap(*pawn);
    }
    double nextFrameIn() const override { return wait_ > 0 ? wait_ : 0; }

private:
    float wait_ = 0.4f;
};

// The other devices of an online match: when it is one of their seats'
// turn, its roll, its move (the first pawn offered) and its turn end arrive
// as the relay hands them over, a moment apart.
class RemoteDevices : public Behaviour {
public:
    RemoteDevices() { wantsUpdate = true; }
    void update(float dt) override {
        wait_ -= dt;
        if (wait_ > 0) return;
        wait_ = 0.8f;
        auto& gm = GameManager::Instance();
        if (!gm.gameGUIController || !gm.ludoGameController) return;
        GameGUIController& gui = *gm.gameGUIController;
        LudoGameController& rules = *gm.ludoGameController;
        const rules::MatchReferee& referee = rules.referee;
        const int seat = referee.currentSeat();
        if (gui.FinishWindowActive || !gui.isRemotePerson(seat)) return;
        for (const auto& s : gm.playerObjects)
            for (const auto& p : s->pawns)
                if (p && p->moving()) return;
        const std::string who = std::to_string(seat);
        if (referee.phase() == rules::Phase::Roll)
            rules.OnEvent("50", std::to_string(engine().random().range(1, 7)) + ";" + who + ";" +
                                     std::to_string(rules.nextServerRoll()));
        else if (referee.phase() == rules::Phase::Choose)
            rules.OnEvent("51", std::to_string(referee.offered()[0]) + ";" + who + ";" + std::to_string(referee.lastRoll()));
        else if (referee.phase() == rules::Phase::TurnEnd)
            gui.OnEvent("172", who);
    }
    double nextFrameIn() const override { return wait_ > 0 ? wait_ : 0; }

private:
    float wait_ = 0.8f;
};

// The online match's table as the match start leaves it: three people
// besides the local one, a bid, no bots.
void startOnlineLookingMatch(Engine& engine) {
    ensureSessionObjects(engine);
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    gm.isOfflineMode = false;  // nothing goes out all the same: no game-server client here
    gm.UserID = "1007";
    gm.nameMy = "Ada";
    gm.avatarMy = "avatar_4";
    gm.opponentsIDs = {"1012", "1031", "1044"};
    gm.opponentsNames = {"Mira", "Jonas", "Kenji"};
    gm.opponentsAvatars = {"avatar_7", "avatar_2", "avatar_11"};
    gm.payoutCoins = 1000;
    gm.type = MyGameType::FourPlayer;
    gm.requiredPlayers = 4;
    engine.loadScene("GameScene");
}

// Some turns into the match, a phrase from one player, an emoji from
// another and the local player's own phrase from the chat window; or, for
// "online-left", one of the others leaves; for "online-reconnecting" one of
// them has lost the server; for "online-lost" this device has.
void scriptLater(Engine& engine, Node& owner, const std::string& moment) {
    const bool chats = moment == "online";
    engine.after(owner, 70, [&engine, moment] {
        auto& gui = *GameManager::Instance().gameGUIController;
        if (moment == "online-left") return gui.OnPhotonPlayerDisconnected("1031");
        if (moment == "online-reconnecting") return gui.OnEvent("182", "1031");
        if (moment == "online-lost") {
            // The window the menu makes; this tool starts in the match.
            buildConnectionWindows(engine.persistentRoot());
            if (Node* window = engine.find("ReconnectingWindow")) showWindow(*window);
            return;
        }
        gui.OnEvent("175", joinFields({"Well played", "Mira"}));
        gui.OnEvent("176", joinFields({"4", "Kenji"}));
        if (Node* chat = engine.find("ChatButton")) engine.tap(*chat);
    });
    engine.after(owner, 70.4, [&engine, chats] {
        if (Node* phrase = engine.find("Phrase_13"); phrase && chats) engine.tap(*phrase);
    });
    engine.after(owner, 71.6, [&engine] { engine.device().quit(); });
}

// Ends the run a little after the moment asked for.
class MomentWatcher : public MatchObserver {
public:
    MomentWatcher(std::string moment, Engine& engine, Node& owner) : moment_(std::move(moment)), engine_(engine), owner_(owner) {}
    void matchStarted(MyGameMode, const BoardState& board, const std::vector<bool>&) override { last_ = board; }
    void turnGiven(int) override {
        if (moment_ == "start" && !started_) {
            started_ = true;
            endIn(1.5);
        }
    }
    void boardSettled(const BoardState& board, const std::array<bool, 4>&) override {
        for (int s = 0; s < board.seats; ++s)
            for (int p = 0; p < 4; ++p) {
                const bool captured = last_.position[s][p] > 0 && board.position[s][p] == BoardState::kYard;
                const bool joined = last_.partner[s][p] < 0 && board.partner[s][p] >= 0;
                if (moment_ == "capture" && captured) endIn(0.12);  // the captured pawn on its way home
                if (moment_ == "joint" && joined) endIn(0.3);
            }
        last_ = board;
    }
    void matchEnded(const std::vector<int>&, const std::string&) override {
        if (moment_ == "result") endIn(2.0);
    }

private:
    void endIn(double seconds) {
        if (ending_) return;
        ending_ = true;
        std::printf("moment \"%s\" reached at game time %.1f s\n", moment_.c_str(), engine_.time());
        engine_.after(owner_, seconds, [this] { engine_.device().quit(); });
    }
    std::string moment_;
    Engine& engine_;
    Node& owner_;
    BoardState last_;
    bool started_ = false, ending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s start|capture|joint|result|online|online-left|online-reconnecting|online-lost "
                     "[Classic|Master|Quick] [desktop options]\n",
                     argv[0]);
        return 2;
    }
    const std::string moment = argv[1];
    int first = 2;
    MyGameMode mode = MyGameMode::Classic;
    if (argc > 2 && std::string(argv[2]).rfind("--", 0) != 0) {
        const std::string m = argv[2];
        mode = m == "Master" ? MyGameMode::Master : m == "Quick" ? MyGameMode::Quick : MyGameMode::Classic;
        first = 3;
    }
    std::vector<char*> rest{argv[0]};
    for (int i = first; i < argc; ++i) rest.push_back(argv[i]);
    const auto options = sdl::parseDesktopOptions(static_cast<int>(rest.size()), rest.data());
    if (!options) return 2;
    registerScenes();
    return sdl::runDesktop(*options, [&](Engine& engine) {
        if (moment.rfind("online", 0) == 0) {
            startOnlineLookingMatch(engine);
            engine.timeScale = kSpeed;
            Node& devices = engine.sceneRoot().addChild("Devices");
            devices.add<AutoPlayer>();
            devices.add<RemoteDevices>();
            engine.keepAcrossScenes(devices);
            scriptLater(engine, devices, moment);
            return;
        }
        startOfflineMatch(engine, 4, mode);
        engine.timeScale = moment == "result" ? kResultSpeed : kSpeed;
        Node& player = engine.sceneRoot().addChild("AutoPlayer");
        // At the start the local die waits, ready, for its first roll.
        if (moment != "start") player.add<AutoPlayer>();
        engine.keepAcrossScenes(player);
        GameManager::Instance().matchObserver = std::make_shared<MomentWatcher>(moment, engine, player);
    });
}

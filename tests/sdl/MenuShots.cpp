// Opens the login screen or the menu in the desktop window, taps its way to
// one screen the way a person would, and ends there so that --screenshot
// catches it:
//   kestrova-sdl-menu-shots login|signup-error|facebook|forgot-password|guest-sign-in|menu|long-name|profile|
//                           profile-save|statistics|settings|tables|change-name|switch-user|screenshot-button|
//                           table-screen|private-table|lobby-room-code|lobby-bots|
//                           wheel-spin|wheel-reward|shop-phrases|shop-emoji [--screenshot FILE] ...
// (long-name: the menu of a player whose name has the most characters a name may have;
// profile-save and guest-sign-in: a save or a guest sign-in against the backend at
// KESTROVA_API_URL, caught while it waits or after it failed)
// (screenshot-button: the menu's own screenshot button, which writes into $KESTROVA_HOME)
// The menu's player is made up on the spot, and so is the wheel's turn; no
// server is needed: the lobby's room code and the friend who joined are told
// to the lobby the way the game server's replies would.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "account/ApiController.h"
#include "account/ApiHandler.h"
#include "account/EditProfileController.h"
#include "app/OfflineMatch.h"
#include "menu/FortuneWheelManager.h"
#include "online/ControlAvatars.h"
#include "online/PlayFabManager.h"
#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/sdl/DesktopApp.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

using namespace kestrova;

namespace {

// One step of a visit: after `wait` seconds, do `act`.
struct Step {
    double wait;
    std::function<void(Engine&)> act;
};

// Runs the steps one after another, then quits; kept across scene loads.
class Visit : public Behaviour {
public:
    explicit Visit(std::vector<Step> steps) : steps_(std::move(steps)) {}
    void start() override { next(); }

private:
    void next() {
        if (at_ == steps_.size()) {
            engine().device().quit();
            return;
        }
        const Step& step = steps_[at_++];
        after(step.wait, [this, &step] {
            step.act(engine());
            next();
        });
    }
    std::vector<Step> steps_;
    std::size_t at_ = 0;
};

void tap(Engine& engine, const std::string& name) {
    if (Node* n = engine.find(name))
        engine.tap(*n);
    else
        std::fprintf(stderr, "no node %s to tap\n", name.c_str());
}

void type(Engine& engine, const std::string& name, const std::string& text) {
    Node* n = engine.find(name);
    if (auto* field = n ? n->get<InputField>() : nullptr)
        field->setText(text);
    else
        std::fprintf(stderr, "no field %s\n", name.c_str());
}

void nothing(Engine&) {}

// What the server's "gameCreated" and a friend's "gameJoined" would make of a private room.
void roomWithAFriend(Engine&) {
    auto& gm = GameManager::Instance();
    gm.roomID = "K7QX2M9A";
    if (gm.playfabManager) gm.playfabManager->OnCreatedRoom();
    auto* lobby = gm.controlAvatars.get();
    if (!lobby) return;
    lobby->setCancelButton();
    if (gm.backButtonMatchPlayers) gm.backButtonMatchPlayers->setActive(false);
    gm.opponentsIDs[0] = "21";
    gm.opponentsNames[0] = "Bea";
    gm.opponentsAvatars[0] = "avatar_9";
    gm.currentPlayersCount = 2;
    lobby->PlayerJoined(0, "21");
}

// A player with a few games behind them.
void madeUpPlayer(const std::string& name) {
    auto& gm = GameManager::Instance();
    gm.nameMy = name;
    gm.playerAvatarIndex = 4;
    gm.avatarMy = "avatar_4";
    gm.coinsCount = 12500;
    gm.totalEarning = 48000;
    gm.gamePlayed = 8;
    gm.twoPlayerWinValue = 2;
    gm.fourPlayerWinValue = 1;
}

// The wheel opened, and a free turn granted as the server would: sector 4 ("2K").
std::vector<Step> wheelTurn(double after) {
    return {{1.2, [](Engine& e) { tap(e, "WheelButton"); }},
            {0.8,
             [](Engine& e) {
                 apiresponse::WheelData turn;
                 const char* labels[] = {"100", "250", "500", "1K", "2K", "5K", "10K", "50K"};
                 const std::int64_t rewards[] = {100, 250, 500, 1000, 2000, 5000, 10000, 50000};
                 for (int k = 0; k < 8; ++k) turn.wheel.sectors.push_back({labels[k], rewards[k]});
                 turn.wheel.turn_cost = 300;
                 turn.wheel.next_free_turn_in = 10;
                 turn.spin = {4, 2000};
                 turn.user.coins = GameManager::Instance().coinsCount + 2000;
                 e.find("FortuneWheelWindow")->get<FortuneWheelManager>()->takeTurn(true, turn);
             }},
            {after, nothing}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> moments{"login",         "signup-error", "facebook",     "forgot-password",
                                           "guest-sign-in", "menu",         "long-name",    "profile",
                                           "profile-save",  "statistics",   "settings",     "tables",
                                           "change-name",   "switch-user",  "screenshot-button", "table-screen",
                                           "private-table", "lobby-room-code", "lobby-bots", "wheel-spin",
                                           "wheel-reward",  "shop-phrases", "shop-emoji"};
    const std::string moment = argc > 1 ? argv[1] : "";
    if (std::find(moments.begin(), moments.end(), moment) == moments.end()) {
        std::fprintf(stderr,
                     "usage: %s login|signup-error|facebook|forgot-password|guest-sign-in|menu|long-name|profile|"
                     "profile-save|statistics|settings|tables|change-name|switch-user|screenshot-button|table-screen|"
                     "private-table|lobby-room-code|lobby-bots|wheel-spin|"
                     "wheel-reward|"
                     "shop-phrases|shop-emoji [desktop options]\n",
                     argv[0]);
        return 2;
    }
    std::vector<char*> rest{argv[0]};
    for (int i = 2; i < argc; ++i) rest.push_back(argv[i]);
    const auto options = sdl::parseDesktopOptions(static_cast<int>(rest.size()), rest.data());
    if (!options) return 2;
    registerScenes();

    std::vector<Step> steps;
    std::string scene = "MenuScene";
    if (moment == "login") {
        scene = "LoginSplash";
        steps = {{1.5, nothing}};
    } else if (moment == "signup-error") {
        scene = "LoginSplash";
        steps = {{0.8, [](Engine& e) { tap(e, "IDLoginButton"); }},
                 {0.8, [](Engine& e) { tap(e, "ShowRegisterButton"); }},
                 {0.8,
                  [](Engine& e) {
                      type(e, "RegisterEmail", "Ada@example.org");
                      type(e, "RegisterPassword", "secret1");
                      type(e, "RegisterNickname", "Ada");
                      tap(e, "SignUpButton");
                  }},
                 {1.0, nothing}};
    } else if (moment == "facebook") {
        scene = "LoginSplash";
        steps = {{0.8, [](Engine& e) { tap(e, "FbLoginButton"); }}, {1.0, nothing}};
    } else if (moment == "forgot-password") {
        scene = "LoginSplash";
        steps = {{0.8, [](Engine& e) { tap(e, "IDLoginButton"); }},
                 {0.8, [](Engine& e) { tap(e, "ForgetPasswordButton"); }},
                 {1.0, nothing}};
    } else if (moment == "guest-sign-in") {
        scene = "LoginSplash";
        steps = {{0.8, [](Engine& e) { tap(e, "GuestLoginButton"); }}, {1.2, nothing}};
    } else if (moment == "profile-save") {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayerAvatarButton"); }},
                 {0.8, [](Engine& e) { tap(e, "EditProfileButton"); }},
                 {0.8,
                  [](Engine& e) {
                      type(e, "ChangeName", "Grace");
                      tap(e, "SaveButton");
                  }},
                 {1.2, nothing}};
    } else if (moment == "menu" || moment == "long-name") {
        steps = {{2.0, nothing}};
    } else if (moment == "profile") {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayerAvatarButton"); }},
                 {0.8, [](Engine& e) { tap(e, "EditProfileButton"); }},
                 {0.8, [](Engine& e) { tap(e, "AvatarButton_9"); }},
                 {0.8, nothing}};
    } else if (moment == "statistics") {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayerAvatarButton"); }}, {1.0, nothing}};
    } else if (moment == "settings") {
        steps = {{1.2, [](Engine& e) { tap(e, "SettingsButton"); }}, {1.0, nothing}};
    } else if (moment == "tables") {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayOfflineButton"); }}, {1.0, nothing}};
    } else if (moment == "table-screen") {
        steps = {{1.2, [](Engine& e) { tap(e, "FourPlayerMenuButton"); }},
                 {0.6, [](Engine& e) { tap(e, "QuickToggle"); }},
                 {0.3, [](Engine& e) { tap(e, "PlusButton"); }},
                 {0.3, [](Engine& e) { tap(e, "PlusButton"); }},
                 {0.8, nothing}};
    } else if (moment == "private-table") {
        steps = {{1.2, [](Engine& e) { tap(e, "PrivateRoomMenuButton"); }},
                 {0.6, [](Engine& e) { type(e, "RoomCodeInput", "K7QX2M"); }},
                 {0.8, nothing}};
    } else if (moment == "lobby-room-code") {
        steps = {{1.2, [](Engine& e) { tap(e, "PrivateRoomMenuButton"); }},
                 {0.6, [](Engine& e) { tap(e, "CreateRoomButton"); }},
                 {0.6, roomWithAFriend},
                 {0.8, nothing}};
    } else if (moment == "lobby-bots") {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayOfflineButton"); }},
                 {0.6, [](Engine& e) { tap(e, "Table_4"); }},
                 {2.2, nothing}};
    } else if (moment == "wheel-spin") {
        steps = wheelTurn(10);
    } else if (moment == "wheel-reward") {
        steps = wheelTurn(10);
    } else if (moment == "shop-phrases") {
        steps = {{1.2, [](Engine& e) { tap(e, "ShopButton"); }}, {1.0, nothing}};
    } else if (moment == "shop-emoji") {
        steps = {{1.2, [](Engine& e) { tap(e, "ShopButton"); }},
                 {0.6, [](Engine& e) { tap(e, "EmojiTab"); }},
                 {1.0, nothing}};
    } else if (moment == "switch-user") {
        steps = {{1.2, [](Engine& e) { tap(e, "SwitchUserButton"); }}, {1.0, nothing}};
    } else if (moment == "screenshot-button") {
        steps = {{1.2, [](Engine& e) { tap(e, "ScreenshotButton"); }}, {0.5, nothing}};
    } else {
        steps = {{1.2, [](Engine& e) { tap(e, "PlayerNameButton"); }},
                 {0.8,
                  [](Engine& e) {
                      type(e, "InputNewName", " ");
                      tap(e, "ConfirmButton");
                  }},
                 {1.0, nothing}};
    }

    return sdl::runDesktop(*options, [&](Engine& engine) {
        if (scene == "MenuScene") {
            // Twenty characters: the longest name a player can have.
            madeUpPlayer(moment == "long-name" ? "Alexandrina Hartwell" : "Ada");
            // The vibration switch stored off, so the window shows both states.
            engine.prefs().setInt(StaticStrings::VibrationsKey, 1);
            ensureSessionObjects(engine);
            if (moment == "profile-save") {
                // The account connection the start-up scene would have left.
                Node& handler = engine.sceneRoot().addChild("ApiHandler");
                handler.add<ApiHandler>();
                engine.keepAcrossScenes(handler);
                Node& controller = engine.sceneRoot().addChild("ApiController");
                controller.add<ApiController>();
                engine.keepAcrossScenes(controller);
            }
        }
        engine.loadScene(scene);
        Node& visit = engine.sceneRoot().addChild("Visit");
        visit.add<Visit>(steps);
        engine.keepAcrossScenes(visit);
    });
}

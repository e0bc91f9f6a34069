/*
 * Maps the scene names to their builders and prepares the shared GameManager session for a match
 * against bots. The objects that outlive a scene change are found or made first, since the start
 * goes through one of them. The session is then cleared, filled with the table's settings and
 * started through playfabManager.
 */
#include "app/OfflineMatch.h"

#include "account/FacebookManager.h"
#include "account/StaticGameVariablesController.h"
#include "app/GameScene.h"
#include "app/LoginSplashScene.h"
#include "app/MenuScene.h"
#include "online/PlayFabManager.h"
#include "session/GameManager.h"

namespace kestrova {

// Runs first in main, because loadScene later asks for these scenes by name.
void registerScenes() {
    Engine::registerScene("LoginSplash", buildLoginSplashScene);
    Engine::registerScene("MenuScene", buildMenuScene);
    Engine::registerScene("GameScene", buildGameScene, gameSceneVariant);
}

void ensureSessionObjects(Engine& engine) {
    if (!engine.findKept("StaticGameVariablesContainer")) {
        Node& statics = engine.sceneRoot().addChild("StaticGameVariablesContainer");
        statics.add<StaticGameVariablesController>();
        engine.keepAcrossScenes(statics);
    }
    // A fresh session (GameManager::recreate) takes the managers an earlier one kept.
    auto& gm = GameManager::Instance();
    if (!gm.playfabManager) {
        // The kept node counts only if it carries its component; otherwise a new one is made.
        if (Node* kept = engine.persistentRoot().child("PlayFabManager"); kept && kept->get<PlayFabManager>()) {
            gm.playfabManager = kept->get<PlayFabManager>();
        } else {
            Node& manager = engine.sceneRoot().addChild("PlayFabManager");
            manager.add<PlayFabManager>();
            engine.keepAcrossScenes(manager);
        }
    }
    if (Node* kept = engine.findKept("FacebookManager")) {
        // A manager the session already holds stays in place.
        if (!gm.facebookManager) gm.facebookManager = kept->get<FacebookManager>();
    } else {
        Node& manager = engine.sceneRoot().addChild("FacebookManager");
        manager.add<FacebookManager>();
        engine.keepAcrossScenes(manager);
    }
}

void startOfflineMatch(Engine& engine, int seats, MyGameMode mode) {
    ensureSessionObjects(engine);
    auto& gm = GameManager::Instance();
    // The reset comes before the settings so that it cannot wipe them.
    gm.resetAllData();
    gm.mode = mode;
    gm.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    gm.requiredPlayers = seats;
    gm.tableNumber = seats;
    // With a payout of 0, computePrizes gives 0 for both places.
    gm.payoutCoins = 0;
    gm.offlineMode = true;
    gm.isOfflineMode = true;
    gm.roomOwner = true;
    gm.firstPlayerInGame = 0;
    gm.currentPlayersCount = 1;  // the local player's own seat
    if (gm.nameMy.empty()) gm.nameMy = "You";
    if (gm.avatarMy.empty()) gm.avatarMy = "avatar_0";
    gm.playfabManager->StartGameWithBotsOffline();
}

}  // namespace kestrova

#include "session/GameManager.h"

namespace kestrova {

namespace {
std::unique_ptr<GameManager>& instance() {
    static std::unique_ptr<GameManager> gm;
    return gm;
}
}  // namespace

GameManager::GameManager()
    : opponentsIDs(3), opponentsNames(3), opponentsAvatars(3) {}

GameManager& GameManager::Instance() {
    auto& gm = instance();
    if (!gm) gm.reset(new GameManager());
    return *gm;
}

void GameManager::recreate() { instance().reset(new GameManager()); }

void GameManager::resetAllData() {
    gameSceneStarted = false;
    opponentsIDs.assign(3, std::string());
    opponentsNames.assign(3, std::string());
    opponentsAvatars.assign(3, std::string());
    currentPlayersCount = 0;
    offlineMode = false;
}

void GameManager::sendEvent(const std::string& code, const std::string& data) const {
    if (eventSender && !isOfflineMode) eventSender->sendEvent(code, data);
}

}  // namespace kestrova

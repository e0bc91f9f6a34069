#include "session/GameManager.h"

#include <utility>

namespace kestrova {

GameManager::GameManager()
    : opponentsIDs(3), opponentsNames(3), opponentsAvatars(3) {}

GameManager& GameManager::create() {
    instance_.reset(new GameManager());
    return *instance_;
}

void GameManager::recreate() {
    if (!instance_) {
        create();
        return;
    }
    // In place: the session object stays where it is. The old values go once
    // the fresh ones are in, as anything they hold may look at the session.
    GameManager old;
    std::swap(*instance_, old);
}

void GameManager::resetAllData() {
    gameSceneStarted = false;
    startedWithBots = false;
    diceCommitment.clear();
    diceSeed.clear();
    resume.reset();
    opponentsIDs.assign(3, std::string());
    opponentsNames.assign(3, std::string());
    opponentsAvatars.assign(3, std::string());
    currentPlayersCount = 0;
    offlineMode = false;
}

void GameManager::sendEvent(const std::string& code, const std::string& data) const {
    if (sendsEvents()) eventSender->sendEvent(code, data);
}

void GameManager::throwDice(int rollNumber) const {
    if (serverDrawsDice()) eventSender->throwDice(rollNumber);
}

void GameManager::sendGameResult(const std::string& id) const {
    if (eventSender && !isOfflineMode) eventSender->sendGameResult(id);
}

}  // namespace kestrova

#include "online/PlayFabManager.h"

#include <algorithm>

#include "account/StaticGameVariablesController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/BotTable.h"
#include "rules/LudoGameController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
constexpr int kBotTableLength = 100;
constexpr double kStartDelay = 3.0;
}  // namespace

void PlayFabManager::awake() {
    Log::info("Playfab awake");
    GameManager::Instance().playfabManager = this;
}

void PlayFabManager::start() {
    Log::info("Playfab start");
    takeAvatars();
}

void PlayFabManager::takeAvatars() {
    if (auto* statics = StaticGameVariablesController::find()) avatarSprites = statics->avatars;
}

std::string PlayFabManager::generateBotMoves() {
    auto& random = engine().random();
    const float playerTime = GameManager::Instance().playerTime;
    std::string text;
    for (int i = 0; i < kBotTableLength; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(random.range(1, 7));
    }
    text += ';';
    const float lower = std::max(playerTime / 10.0f, 1.5f);
    const float upper = playerTime * 0.125f;
    for (int i = 0; i < kBotTableLength; ++i) {
        if (i > 0) text += ',';
        text += formatReal(random.range(lower, upper));
    }
    return text;
}

bool PlayFabManager::extractBotMoves(const std::string& data) {
    auto& gm = GameManager::Instance();
    rules::BotTable table;
    const bool read = rules::parseBotTable(data, table);
    // A match under way plays its bots from the table read last (none after an unreadable one).
    if (auto& match = gm.ludoGameController) match->referee.setBotTable(table);
    gm.botDiceValues = std::move(table.values);
    gm.botDelays = std::move(table.delays);
    if (!read)
        Log::error("Refused a bot move table that is empty or malformed (", data.size(),
                   " characters): bots cannot play without one");
    return read;
}

void PlayFabManager::LoadBots() {
    auto& gm = GameManager::Instance();
    for (int i = 0; i <= gm.requiredPlayers - 2 && i < static_cast<int>(gm.opponentsIDs.size()); ++i)
        if (gm.opponentsIDs[static_cast<std::size_t>(i)].empty()) AddBot(i);
}

void PlayFabManager::AddBot(int i) {
    const double wait = i + engine().random().range(0.0f, 0.9f);
    after(wait, [this, i] {
        auto& gm = GameManager::Instance();
        auto& random = engine().random();
        const auto slot = static_cast<std::size_t>(i);
        // A player seated meanwhile, or a bot of an earlier start, keeps the slot.
        if (slot >= gm.opponentsIDs.size() || !gm.opponentsIDs[slot].empty()) return;
        if (avatarSprites.empty()) takeAvatars();
        if (avatarSprites.size() >= 2)
            gm.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(
                random.range(0, static_cast<int>(avatarSprites.size()) - 1))];
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(i);
        gm.opponentsNames[slot] = "Guest" + std::to_string(random.range(100000, 999999));
        Log::info("Name: ", gm.opponentsNames[slot]);
        ++gm.currentPlayersCount;
        // The lobby starts the match when the table is complete; with no
        // lobby on screen (a headless offline start) the owner does it here.
        if (!gm.controlAvatars && gm.roomOwner && gm.currentPlayersCount >= gm.requiredPlayers) StartGame();
    });
}

int PlayFabManager::GetFirstFreeSlot() const {
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (std::size_t i = 0; i < ids.size() && i < 3; ++i)
        if (ids[i].empty()) return static_cast<int>(i);
    return 0;
}

void PlayFabManager::StartGame() {
    cancel(startScene_);
    startScene_ = after(kStartDelay, [this] { startGameScene(); });
}

void PlayFabManager::startGameScene() {
    auto& gm = GameManager::Instance();
    if (gm.currentPlayersCount < gm.requiredPlayers && gm.type != MyGameType::Private) return;
    LoadGameScene();
    gm.sendEvent(gm.type == MyGameType::Private ? "171" : "174", "");
}

void PlayFabManager::LoadGameScene() {
    auto& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    if (gm.gameSceneStarted) return;
    engine().loadScene(gm.GameScene);
    gm.gameSceneStarted = true;
}

void PlayFabManager::StartGameWithBotsOffline() {
    auto& gm = GameManager::Instance();
    gm.botMoves = generateBotMoves();
    extractBotMoves(gm.botMoves);
    LoadBots();
}

void PlayFabManager::OnEvent(const std::string& eventcode, const std::string& data) {
    if (eventcode.empty()) return;
    Log::info("Received event: ", eventcode);
    if (eventcode == "171" || eventcode == "174") {
        LoadGameScene();
    } else if (eventcode == "173") {
        if (extractBotMoves(data)) LoadBots();
    }
}

}  // namespace kestrova

/*
 * Gathers the players of a table and takes them into the match scene. Opponent slots in the
 * GameManager session are filled from room members or by bots, and both ways end in playerJoined,
 * which hands over to the lobby or, without one, starts the match or waits on. The start, the wait
 * for players and the bots' arrival run on timers, so their callbacks check the session again when
 * they fire. Relayed events enter through OnEvent, which loads the scene, keeps the dice
 * commitment and seed, or takes the bots' table. CancelSearch stops the timers and resets the
 * session.
 */
#include "online/PlayFabManager.h"

#include <algorithm>

#include "account/StaticGameVariablesController.h"
#include "match/GameGUIController.h"
#include "online/ControlAvatars.h"
#include "online/SocketController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/BotTable.h"
#include "rules/FairDice.h"
#include "rules/LudoGameController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {
constexpr int kBotTableLength = 100;
// Seconds from StartGame to startGameScene; a CancelSearch within them still stops the start.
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
    // Without the statics object the list stays as it is; AddBot and getOpponentData try again
    // while it is empty.
    if (auto* statics = StaticGameVariablesController::find()) avatarSprites = statics->avatars;
}

rules::BotTable PlayFabManager::generateBotTable() {
    auto& random = engine().random();
    const float playerTime = GameManager::Instance().playerTime;
    rules::BotTable table;
    table.values.reserve(kBotTableLength);
    table.delays.reserve(kBotTableLength);
    for (int i = 0; i < kBotTableLength; ++i) table.values.push_back(random.range(1, 7));
    // A playerTime of 20 gives pauses between 2 and 2.5; below 15 the floor of 1.5 sets the lower
    // end.
    const float lower = std::max(playerTime / 10.0f, 1.5f);
    const float upper = playerTime * 0.125f;
    for (int i = 0; i < kBotTableLength; ++i) table.delays.push_back(wireReal(random.range(lower, upper)));
    return table;
}

std::string PlayFabManager::generateBotMoves() { return rules::botTableText(generateBotTable()); }

bool PlayFabManager::extractBotMoves(const std::string& data) {
    rules::BotTable table;
    if (!rules::parseBotTable(data, table)) {
        // The table already held (none, or the one read before) stays: bots
        // keep playing from it, or none is seated.
        Log::error("Refused a bot move table that is empty or malformed (", data.size(),
                   " characters): bots cannot play without one");
        return false;
    }
    takeBotTable(std::move(table));
    return true;
}

void PlayFabManager::takeBotTable(rules::BotTable table) {
    auto& gm = GameManager::Instance();
    // The referee takes the table first, while it is whole: the moves below empty it.
    if (auto& match = gm.ludoGameController) match->referee.setBotTable(table);
    gm.botDiceValues = std::move(table.values);
    gm.botDelays = std::move(table.delays);
}

void PlayFabManager::LoadBots() {
    auto& gm = GameManager::Instance();
    // One slot fewer than the seats, since the local player has none: a table for 4 covers slots 0
    // to 2.
    for (int i = 0; i <= gm.requiredPlayers - 2 && i < static_cast<int>(gm.opponentsIDs.size()); ++i)
        if (gm.opponentsIDs[static_cast<std::size_t>(i)].empty()) AddBot(i);
}

void PlayFabManager::AddBot(int i) {
    // The index staggers the arrivals: slot 0 fills within 0.9 seconds, slot 2 after 2 to 2.9.
    const double wait = i + engine().random().range(0.0f, 0.9f);
    // The handle is kept so that CancelSearch can stop a bot that has not joined yet.
    botJoins_.push_back(after(wait, [this, i] {
        auto& gm = GameManager::Instance();
        auto& random = engine().random();
        const auto slot = static_cast<std::size_t>(i);
        // A player seated meanwhile, or a bot of an earlier start, keeps the slot.
        if (slot >= gm.opponentsIDs.size() || !gm.opponentsIDs[slot].empty()) return;
        if (avatarSprites.empty()) takeAvatars();
        if (avatarSprites.size() >= 2)
            gm.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(
                random.range(0, static_cast<int>(avatarSprites.size()) - 1))];
        // A non-empty id is what marks a slot as taken, and the index keeps the ids of several
        // bots apart, as in "_BOT0" and "_BOT1".
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(i);
        gm.opponentsNames[slot] = "Guest" + std::to_string(random.range(100000, 999999));
        Log::info("Name: ", gm.opponentsNames[slot]);
        // Counted before playerJoined, which compares the count with the seats required.
        ++gm.currentPlayersCount;
        playerJoined(i, gm.opponentsIDs[slot]);
    }));
}

void PlayFabManager::playerJoined(int index, const std::string& id) {
    auto& gm = GameManager::Instance();
    if (auto* lobby = gm.controlAvatars.get()) return lobby->PlayerJoined(index, id);
    // With no lobby on screen (a headless offline start) the owner starts the
    // complete table here.
    if (!gm.roomOwner) return;
    if (gm.currentPlayersCount >= gm.requiredPlayers) StartGame();
    else WaitForNewPlayer();
}

// Looks at the first three slots at most; 0 is also the answer when none of them is free.
int PlayFabManager::GetFirstFreeSlot() const {
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (std::size_t i = 0; i < ids.size() && i < 3; ++i)
        if (ids[i].empty()) return static_cast<int>(i);
    return 0;
}

// Only asks: the request may wait for a connection, and the room arrives later as a server reply
// that leads to OnCreatedRoom.
void PlayFabManager::JoinRoomAndStartGame() {
    if (auto& client = SocketController::socketController) return client->startMatchMaking();
    Log::warning("No game-server client: no random table can be asked for");
}

void PlayFabManager::CreatePrivateRoom() {
    GameManager::Instance().JoinedByID = false;
    if (auto& client = SocketController::socketController) return client->createPrivateRoom();
    Log::warning("No game-server client: no private room can be opened");
}

// Runs for a joined room as well as a created one. Ownership and the count of 1 are then
// provisional: SocketController::OnGameJoined replaces both from the member list. The caller must
// have set roomID already, because the lobby is shown it here.
void PlayFabManager::OnCreatedRoom() {
    Log::info("OnCreatedRoom");
    auto& gm = GameManager::Instance();
    gm.roomOwner = true;
    gm.currentPlayersCount = 1;
    if (auto* lobby = gm.controlAvatars.get()) lobby->updateRoomID(gm.roomID);
    // A random table waits for players so long, then its owner seats bots.
    if (gm.type != MyGameType::Private && !gm.isOfflineMode) WaitForNewPlayer();
}

// The caller has already put the id and name into the slot and counted the member. An avatarIndex
// outside the picture list, such as -1, leaves the slot's picture alone.
void PlayFabManager::getOpponentData(const std::string& /*name*/, int index, bool /*fbAvatar*/, int avatarIndex,
                                     const std::string& id) {
    Log::info("GET OPPONENT DATA: ", avatarIndex);
    auto& gm = GameManager::Instance();
    if (avatarSprites.empty()) takeAvatars();
    const auto slot = static_cast<std::size_t>(index);
    if (slot < gm.opponentsAvatars.size() && avatarIndex >= 0 &&
        static_cast<std::size_t>(avatarIndex) < avatarSprites.size())
        gm.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(avatarIndex)];
    playerJoined(index, id);
}

void PlayFabManager::StartGame() {
    // No bot may be seated once the countdown runs, and a second call restarts the countdown
    // instead of adding another.
    cancel(botWait_);
    cancel(startScene_);
    startScene_ = after(kStartDelay, [this] { startGameScene(); });
}

void PlayFabManager::WaitForNewPlayer() {
    // Each call starts the full wait afresh, so a newcomer gives the table more time before bots
    // come.
    cancel(botWait_);
    const auto& gm = GameManager::Instance();
    // Online random tables only: a private room starts by its owner's button,
    // an offline table is filled with bots from the start.
    if (gm.isOfflineMode || gm.type == MyGameType::Private || gm.startedWithBots) return;
    botWait_ = after(StaticStrings::WaitTimeUntilStartWithBots, [this] { StartGameWithBots(); });
}

void PlayFabManager::CancelSearch() {
    startWhenBotTable_ = false;
    cancel(startScene_);
    cancel(botWait_);
    for (auto& join : botJoins_) cancel(join);
    botJoins_.clear();
    auto& gm = GameManager::Instance();
    // A request still waiting for the connection would otherwise open a table after the cancel.
    if (auto& client = SocketController::socketController) client->dropWaitingRequests();
    // Must come before roomID is cleared and the session reset: the leave message carries the room
    // id, and the offline flag decides whether it is sent.
    if (!gm.isOfflineMode && !gm.roomID.empty() && gm.eventSender) gm.eventSender->OnLeaveGame();
    gm.roomOwner = false;
    gm.roomID.clear();
    gm.resetAllData();
}

void PlayFabManager::startGameScene() {
    auto& gm = GameManager::Instance();
    // Checked again because a member may have left during the countdown; a private room may start
    // with seats empty.
    if (gm.currentPlayersCount < gm.requiredPlayers && gm.type != MyGameType::Private) return;
    // Bots play only from the server's table: the match waits for it.
    startWhenBotTable_ = gm.serverDrawsDice() && gm.startedWithBots && gm.botDiceValues.empty();
    if (startWhenBotTable_) return Log::info("The match starts once the server's bot move table is here");
    LoadGameScene();
    // The other members load their scene on this event through OnEvent.
    gm.sendEvent(gm.type == MyGameType::Private ? "171" : "174", "");
}

void PlayFabManager::LoadGameScene() {
    auto& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    // A second start event, or one reaching a device that has already started, loads nothing.
    if (gm.gameSceneStarted) return;
    engine().loadScene(gm.GameScene);
    gm.gameSceneStarted = true;
}

void PlayFabManager::StartGameWithBots() {
    auto& gm = GameManager::Instance();
    if (!gm.roomOwner || gm.gameSceneStarted || gm.startedWithBots) return;
    if (gm.currentPlayersCount >= gm.requiredPlayers) return;
    // Set before any bot is seated: from here SocketController::OnGameJoined turns newcomers away
    // and WaitForNewPlayer sets no timer.
    gm.startedWithBots = true;
    if (gm.serverDrawsDice()) {
        // Online the server draws the bots' table and sends it to every
        // member, this one too: no bot plays from a table of this device's.
        gm.sendEvent("173", "");
    } else {
        playOwnBotTable();
    }
    // Online, the "173" event calls LoadBots a second time; the slot check in AddBot's timer keeps
    // a bot from being seated twice.
    LoadBots();
}

void PlayFabManager::StartGameWithBotsOffline() {
    playOwnBotTable();
    LoadBots();
}

void PlayFabManager::playOwnBotTable() {
    // Drawn here and never sent: it stays numbers, and no text of a table came.
    GameManager::Instance().botMoves.clear();
    takeBotTable(generateBotTable());
}

void PlayFabManager::takeFairDice(bool commitment, const std::string& hex) {
    auto& gm = GameManager::Instance();
    // A reference to the field concerned, so that the checks and the store below serve both kinds.
    std::string& kept = commitment ? gm.diceCommitment : gm.diceSeed;
    // Yields nothing for text that is not hex; 32 bytes are 64 hex digits.
    const auto bytes = rules::fairdice::fromHex(hex);
    // One of each a match, hex of 32 bytes; a seed only after its commitment.
    if (!kept.empty() || !bytes || bytes->size() != 32 || (!commitment && gm.diceCommitment.empty())) {
        Log::warning("Ignored a dice ", commitment ? "commitment" : "seed", " that is malformed or comes twice");
        return;
    }
    kept = rules::fairdice::toHex(*bytes);
    // Before the match scene has started it hands the commitment on itself.
    const auto& gui = gm.gameGUIController;
    // A seed or commitment that comes this early is only stored.
    if (!gui || !gui->started()) return;
    if (gm.matchObserver) {
        if (commitment) gm.matchObserver->diceCommitted(kept);
        else gm.matchObserver->diceRevealed(kept);
    }
    if (!commitment) gui->showFairDice();
}

void PlayFabManager::OnEvent(const std::string& eventcode, const std::string& data) {
    if (eventcode.empty()) return;
    Log::info("Received event: ", eventcode);
    if (eventcode == "171" || eventcode == "174") {
        LoadGameScene();
    } else if (eventcode == "180" || eventcode == "181") {
        takeFairDice(eventcode == "180", data);
    } else if (eventcode == "173") {
        // A refused table ends here, so startedWithBots and a waiting start are left as they were.
        if (!extractBotMoves(data)) return;
        auto& gm = GameManager::Instance();
        gm.botMoves = data;
        gm.startedWithBots = true;
        LoadBots();
        // The owner's countdown ended before the table came; this takes up that start, with the
        // player count checked once more.
        if (startWhenBotTable_) startGameScene();
    }
}

}  // namespace kestrova

#include "online/SocketController.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "account/ApiController.h"
#include "account/Constant.h"
#include "account/StaticGameVariablesController.h"
#include "match/GameGUIController.h"
#include "menu/DialogGUIController.h"
#include "menu/InitMenuScript.h"
#include "menu/WindowTransitionController.h"
#include "online/ControlAvatars.h"
#include "online/PlayFabManager.h"
#include "online/ServerNotices.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/BotTable.h"
#include "rules/FairDice.h"
#include "rules/LudoGameController.h"
#include "rules/MatchReferee.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

using ordered = nlohmann::ordered_json;

// The session's sender while the client lives: it holds the client weakly,
// so a match that outlives it sends nothing.
class SocketController::Sender : public EventSender {
public:
    explicit Sender(SocketController& client) : client_(client) {}
    void sendEvent(const std::string& eventCode, const std::string& data) override {
        if (client_) client_->sendEvent(eventCode, data);
    }
    void sendGameResult(const std::string& id) override {
        if (client_) client_->sendGameResult(id);
    }
    void OnLeaveGame() override {
        if (client_) client_->OnLeaveGame();
    }
    void disconnectSocket() override {
        if (client_) client_->disconnectSocket();
    }
    void throwDice(int rollNumber) override {
        if (client_) client_->onDiceThrow(std::to_string(rollNumber));
    }

private:
    Ref<SocketController> client_;
};

namespace {

// Seconds before a connection the server ended is opened again.
constexpr double kReopenDelay = 1.0;
// Game seconds an event may wait for this device to catch up with the bots' turns.
constexpr double kLongestHold = 60.0;
// A member's departure from the running match, held in line with the relayed
// events (not a code any device sends).
const std::string kDeparture = "playerDisconnected";
// Real seconds after a reconnection for the server to give a dropped match
// back; it does so at once on a connection of the account, so silence means
// the seat is gone (its grace ran out, or the server keeps none).
constexpr double kResumeWait = 10.0;

// The room's mode ("0" Classic, "1" Master, "2" Quick) and bid as the server
// states them: whoever joins a private room by its code plays by them, and
// the prizes shown are those the server pays.
void takeRoomTable(const std::string& mode, const std::string& bid) {
    auto& gm = GameManager::Instance();
    int amount = 0;
    const char* end = bid.data() + bid.size();
    if (const auto [at, ec] = std::from_chars(bid.data(), end, amount); !bid.empty() && ec == std::errc() && at == end)
        gm.payoutCoins = amount;
    else if (!bid.empty())
        Log::warning("The room's bid is not a whole number; the chosen bid stays");
    if (mode.empty()) return;
    if (mode == "0") gm.mode = MyGameMode::Classic;
    else if (mode == "1") gm.mode = MyGameMode::Master;
    else if (mode == "2") gm.mode = MyGameMode::Quick;
    else return Log::warning("The room's game mode is not one of this game's; the chosen mode stays");
    gm.needToKillOpponentToEnterHome = gm.mode != MyGameMode::Classic;
}

// What "gameCreated" and "gameJoined" both do first: the room becomes the
// session's and the match start marks it. False (logged) for a room that
// cannot be read; nothing changes then.
bool enterRoom(const char* event, const std::string& argumentJson, RoomNotice& room) {
    std::string why;
    if (!readRoomNotice(argumentJson, room, why)) {
        Log::warning("Ignored a \"", event, "\": ", why);
        return false;
    }
    auto& gm = GameManager::Instance();
    gm.roomID = room.roomId;
    takeRoomTable(room.mode, room.bid);
    if (gm.playfabManager) gm.playfabManager->OnCreatedRoom();
    gm.firstPlayerInGame = 0;
    gm.avatarOpponent.clear();
    return true;
}

// The other seats of a match given back, as the session holds a table being
// formed; the match scene sorts them into the server's seat order. A bot's
// name and picture are this device's own, as when it joins a table.
void seatOthers(const ResumeNotice& notice, Random& random) {
    auto& gm = GameManager::Instance();
    std::vector<std::string> pictures;
    if (auto* statics = StaticGameVariablesController::find()) pictures = statics->avatars;
    const int tableSize = static_cast<int>(pictures.size());
    std::size_t slot = 0;
    int bots = 0;
    for (const std::string& id : notice.seats) {
        if (id == gm.UserID || slot >= gm.opponentsIDs.size()) continue;
        int picture = -1;
        if (id == "_BOT") {
            gm.opponentsIDs[slot] = "_BOT" + std::to_string(bots++);
            gm.opponentsNames[slot] = "Guest" + std::to_string(random.range(100000, 999999));
            if (tableSize > 0) picture = random.range(0, tableSize);
        } else {
            gm.opponentsIDs[slot] = id;
            for (const auto& m : notice.room.members)
                if (m.id == id) {
                    gm.opponentsNames[slot] = m.nickName;
                    picture = ApiController::avatarIndexOf(m.avatar, tableSize);
                }
        }
        if (picture >= 0 && picture < tableSize) gm.opponentsAvatars[slot] = pictures[static_cast<std::size_t>(picture)];
        ++slot;
    }
}

std::string modeText() { return std::to_string(static_cast<int>(GameManager::Instance().mode)); }

// Nothing the server sends may throw out of a handler.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
        Log::warning("Exception in an event handler!");
    }
}

}  // namespace

void SocketController::start() {
    if (!socketController) {
        socketController = this;
        engine().keepAcrossScenes(node());
        GameManager::Instance().eventSender = std::make_shared<Sender>(*this);
        Connect();
        return;
    }
    socketController->Connect();
    engine().destroy(node());
}

void SocketController::onDestroy() {
    if (socketController.get() != this) return;
    auto& gm = GameManager::Instance();
    gm.eventSender.reset();
    manager.reset();
}

void SocketController::Connect() {
    cancel(reopen_);
    wasConnected_ = false;
    if (manager) manager->close();
    manager.reset();
    isScoketConnected = false;
    SocketOptions options;
    options.authJson = ordered{{"token", GameManager::Instance().token}}.dump();
    Engine& e = engine();
    // A headless virtual clock stands still while a connection is being made.
    options.beginBackgroundWork = [&e] { e.beginBackgroundWork(); };
    options.endBackgroundWork = [&e] { e.endBackgroundWork(); };
    if (!e.platform().sockets) return Log::error("No Socket.IO client in this build: the game server is out of reach");
    manager = e.sockets().create(Constant::SOCKET_URL(), options, [&e](std::function<void()> fn) { e.post(std::move(fn)); });
    Ref<SocketController> self(this);
    auto on = [this, self](const char* event, void (SocketController::*handler)(const std::string&)) {
        manager->on(event, [self, handler](const std::string& arg) {
            if (self) guarded([&] { (self.get()->*handler)(arg); });
        });
    };
    manager->onConnect([self] {
        if (self) guarded([&] { self->OnServerConnect(); });
    });
    manager->onDisconnect([self](const std::string& reason) {
        if (self) guarded([&] { self->OnServerDisconnect(reason); });
    });
    manager->onError([self](const std::string& message) {
        if (self) self->OnError(message);
    });
    on("noUserFound", &SocketController::noUserFound);
    on("gameCreated", &SocketController::OnGameCreated);
    on("gameCompleted", &SocketController::OnGameCompleted);
    on("gameJoined", &SocketController::OnGameJoined);
    on("playerDisconnected", &SocketController::OnPlayerDisconnect);
    on("eventData_lisner", &SocketController::onEventDataReceived);
    on("privateRoomLeave", &SocketController::onPrivateRoomLeave);
    on("errorRaised", &SocketController::onErrorRaised);
    on("matchResumed", &SocketController::onMatchResumed);
    manager->open();
}

void SocketController::emit(const std::string& event, const std::string& payload) {
    if (!manager || !manager->emit(event, payload)) Log::warning("Not connected: \"", event, "\" was not sent");
}

void SocketController::afterConnect() {
    emit("afterConnect", ordered{{"user_id", GameManager::Instance().UserID}}.dump());
}

void SocketController::whenConnected(std::function<void()> request) {
    if (isScoketConnected) return request();
    // Only the latest request counts: a new table replaces one not yet asked for.
    waiting_ = std::move(request);
    cancel(waitTimeout_);
    waitTimeout_ = after(SocketOptions{}.timeoutMs / 1000.0, [this] {
        if (!waiting_) return;
        waiting_ = nullptr;
        Log::warning("The game server could not be reached in time; the request was dropped");
        showDisDialog();
    });
}

void SocketController::dropWaitingRequests() {
    waiting_ = nullptr;
    cancel(waitTimeout_);
}

void SocketController::flushWaiting() {
    cancel(waitTimeout_);
    auto request = std::move(waiting_);
    waiting_ = nullptr;
    if (request) request();
}

void SocketController::showDisDialog() {
    auto& menu = GameManager::Instance().initMenuScript;
    if (menu && menu->disDialog) showWindow(*menu->disDialog);
}

void SocketController::startMatchMaking() {
    whenConnected([this] {
        const auto& gm = GameManager::Instance();
        emit("makeGame", ordered{{"user_id", gm.UserID},
                                 {"bid_amount", std::to_string(gm.payoutCoins)},
                                 {"game_type", std::to_string(gm.requiredPlayers)},
                                 {"game_mode", modeText()}}
                             .dump());
    });
}

void SocketController::createPrivateRoom() {
    whenConnected([this] {
        const auto& gm = GameManager::Instance();
        emit("privateRoom",
             ordered{{"user_id", gm.UserID}, {"bid_amount", std::to_string(gm.payoutCoins)}, {"game_mode", modeText()}}
                 .dump());
    });
}

void SocketController::joinRoom(const std::string& roomId) {
    GameManager::Instance().roomID = roomId;
    whenConnected([this, roomId] {
        emit("joinRoom", ordered{{"user_id", GameManager::Instance().UserID}, {"game_id", roomId}}.dump());
    });
}

void SocketController::startPrivateGame() {
    if (!isScoketConnected) return showDisDialog();
    const auto& gm = GameManager::Instance();
    emit("StartPrivateGame", ordered{{"user_id", gm.UserID}, {"game_id", gm.roomID}}.dump());
}

void SocketController::sendEvent(const std::string& eventCode, const std::string& data) {
    const auto& gm = GameManager::Instance();
    if (gm.isOfflineMode) return;
    emit("eventData", ordered{{"eventCode", eventCode}, {"data", data}, {"game_id", gm.roomID}}.dump());
}

void SocketController::OnLeaveGame() {
    const auto& gm = GameManager::Instance();
    if (gm.isOfflineMode) return;
    leftRoom_ = gm.roomID;
    emit("leaveGame", ordered{{"game_id", gm.roomID}, {"user_id", gm.UserID}}.dump());
}

void SocketController::sendGameResult(const std::string& winnerid) {
    const auto& gm = GameManager::Instance();
    if (gm.isOfflineMode) return;
    emit("onGameWins", ordered{{"game_id", gm.roomID}, {"user_id", winnerid}}.dump());
}

void SocketController::disconnectSocket() {
    dropWaitingRequests();
    cancel(reopen_);
    if (manager) manager->close();
    isScoketConnected = false;
}

// The room is the match's own: a fixed one would ask another room's server for the die.
void SocketController::onDiceThrow(const std::string& diceData) {
    const auto& gm = GameManager::Instance();
    emit("throwDice", ordered{{"user_id", gm.UserID}, {"game_id", gm.roomID}, {"dice_number", diceData}}.dump());
}

bool SocketController::formingTable() {
    const auto& gm = GameManager::Instance();
    return !gm.isOfflineMode && !gm.gameSceneStarted && gm.MatchPlayersCanvas &&
           gm.MatchPlayersCanvas->activeInHierarchy();
}

void SocketController::OnServerConnect() {
    isScoketConnected = true;
    cancel(reopen_);
    Log::info("Connected to the game server");
    // Back after a drop with a lobby still open: the server let go of that seat.
    if (wasConnected_ && formingTable())
        if (auto* lobby = GameManager::Instance().controlAvatars.get()) lobby->cancelMatching();
    wasConnected_ = true;
    if (awaitingResume_) {
        cancel(resumeWait_);
        // The network's time, not the game's: a clock sped up (a scripted player) waits as long.
        const double speed = std::max(1.0, static_cast<double>(engine().timeScale));
        resumeWait_ = after(kResumeWait * speed, [this] { matchNotResumed(); });
    }
    afterConnect();
    flushWaiting();
}

void SocketController::closeReconnecting() {
    awaitingResume_ = false;
    cancel(resumeWait_);
    if (auto& window = GameManager::Instance().reconnectingWindow; window && window->active()) hideWindow(*window);
}

void SocketController::matchNotResumed() {
    closeReconnecting();
    Log::warning("The game server did not give the match back: it cannot go on here");
    auto& gui = GameManager::Instance().gameGUIController;
    if (gui && !gui->FinishWindowActive && gui->disconnectedPanel) showWindow(*gui->disconnectedPanel);
}

void SocketController::OnServerDisconnect(const std::string& reason) {
    isScoketConnected = false;
    Log::info("Disconnected from the game server: ", reason);
    // Closed on purpose (leaving a match, an unknown user): nothing to tell.
    if (reason == "io client disconnect") return;
    // The server ended the connection (a restart, among others): the client
    // does not come back by itself after that, so it is opened again. A token
    // the server no longer takes ends in "noUserFound", which closes it for good.
    if (reason == "io server disconnect")
        reopen_ = after(kReopenDelay, [this] {
            if (manager && !isScoketConnected) manager->open();
        });
    auto& gm = GameManager::Instance();
    if (gm.isOfflineMode) return;
    if (auto& gui = gm.gameGUIController) {
        // The server keeps a running match's seat for a while: the device
        // reconnects by itself and waits to be given the match back.
        if (!gui->FinishWindowActive && gm.reconnectingWindow) {
            cancel(resumeWait_);
            awaitingResume_ = true;
            showWindow(*gm.reconnectingWindow);
            return;
        }
        if (gui->disconnectedPanel) {
            showWindow(*gui->disconnectedPanel);
            return;
        }
    }
    // The server lets go of the seat of a dropped connection. A random
    // table's lobby closes at once, before its wait for players seats bots
    // in a match nobody else is told of; a private room's stays until the
    // connection is back (its start needs the connection), then closes.
    if (formingTable() && gm.type != MyGameType::Private)
        if (auto* lobby = gm.controlAvatars.get()) lobby->cancelMatching();
    if (gm.initMenuScript) showDisDialog();
}

void SocketController::OnError(const std::string& message) {
    // The message names the failure (a refused attempt, a refused connect); it carries no token.
    Log::warning("server error! ", message);
}

void SocketController::noUserFound(const std::string&) {
    Log::warning("no user found");
    disconnectSocket();
    auto& gm = GameManager::Instance();
    gm.resetAllData();
    if (auto& menu = gm.initMenuScript; menu && menu->noUserDialog) showWindow(*menu->noUserDialog);
}

void SocketController::OnGameCreated(const std::string& argumentJson) {
    RoomNotice room;
    if (!enterRoom("gameCreated", argumentJson, room)) return;
    auto& gm = GameManager::Instance();
    gm.currentPlayersCount = 1;
    if (auto* lobby = gm.controlAvatars.get()) lobby->setCancelButton();
    gm.roomOwner = true;
}

void SocketController::OnGameCompleted(const std::string&) {
    auto& gm = GameManager::Instance();
    if (gm.gameGUIController) return;
    if (auto& menu = gm.initMenuScript; menu && menu->oppoDisDialog) showWindow(*menu->oppoDisDialog);
}

void SocketController::OnGameJoined(const std::string& argumentJson) {
    auto& gm = GameManager::Instance();
    if (gm.startedWithBots) return Log::info("The table was completed with bots; nobody new is seated");
    RoomNotice room;
    if (!enterRoom("gameJoined", argumentJson, room)) return;
    const auto& members = room.members;
    // A member no longer listed has gone: its slot is free for the next one
    // (counted with the list's length below).
    for (std::size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot) {
        const std::string id = gm.opponentsIDs[slot];
        if (id.empty() || std::any_of(members.begin(), members.end(), [&](const RoomMember& m) { return m.id == id; }))
            continue;
        if (auto* lobby = gm.controlAvatars.get()) lobby->freePosition(id);
        gm.opponentsIDs[slot].clear();
        gm.opponentsNames[slot].clear();
        gm.opponentsAvatars[slot].clear();
    }
    gm.currentPlayersCount = static_cast<int>(members.size());
    if (auto* lobby = gm.controlAvatars.get()) lobby->setCancelButton();
    gm.roomOwner = members.front().id == gm.UserID;
    if (auto* lobby = gm.controlAvatars.get()) lobby->setRoomOwner(members.front().id);
    if (gm.backButtonMatchPlayers) gm.backButtonMatchPlayers->setActive(false);
    const int tableSize = gm.playfabManager ? static_cast<int>(gm.playfabManager->avatarSprites.size()) : 0;
    for (const auto& m : members) {
        if (m.id == gm.UserID) continue;
        const auto seated = std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), m.id);
        int slot = static_cast<int>(seated - gm.opponentsIDs.begin());
        if (seated == gm.opponentsIDs.end()) {
            const auto free = std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), std::string());
            if (free == gm.opponentsIDs.end()) {
                Log::warning("No free opponent slot: a member of the room is not seated");
                continue;
            }
            slot = static_cast<int>(free - gm.opponentsIDs.begin());
            gm.opponentsIDs[static_cast<std::size_t>(slot)] = m.id;
            gm.opponentsNames[static_cast<std::size_t>(slot)] = m.nickName;
        }
        const int avatarIndex = ApiController::avatarIndexOf(m.avatar, tableSize);
        gm.isMyTurn = false;
        if (gm.playfabManager)
            gm.playfabManager->getOpponentData(gm.opponentsNames[static_cast<std::size_t>(slot)], slot, false,
                                               avatarIndex, m.id);
    }
}

void SocketController::OnPlayerDisconnect(const std::string& argumentJson) {
    auto& gm = GameManager::Instance();
    if (gm.isOfflineMode) return;
    std::string id;
    if (!readUserNotice(argumentJson, id)) return Log::warning("Ignored a \"playerDisconnected\" without a user id");
    if (gm.gameGUIController) {
        // The server takes a departure at a person's turn, the bots' turns
        // before it played: behind it here, it waits for them (applied while a
        // bot still plays, it could unseat a member that bot's move places).
        deliverInTurn(kDeparture, id);
        return;
    }
    // In the lobby of a random table: the slot is freed (and counted) once.
    if (id == gm.UserID) return;
    if (std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), id) == gm.opponentsIDs.end()) return;
    if (auto* lobby = gm.controlAvatars.get()) {
        lobby->PlayerDisconnected(id);
    } else {
        --gm.currentPlayersCount;
        for (std::size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot)
            if (gm.opponentsIDs[slot] == id) {
                gm.opponentsIDs[slot].clear();
                gm.opponentsNames[slot].clear();
                gm.opponentsAvatars[slot].clear();
            }
    }
}

void SocketController::onEventDataReceived(const std::string& argumentJson) {
    std::string code, data;
    if (!readEventNotice(argumentJson, code, data))
        return Log::warning("Ignored an \"eventData_lisner\" without an event code");
    deliverInTurn(code, data);
}

void SocketController::deliverInTurn(const std::string& code, const std::string& data) {
    // Behind the others (still playing a bot's turn here), an action of a
    // person's later turn waits, and so does everything after it.
    if (!held_.empty() || GameManager::Instance().resume || mustWait(code, data)) {
        held_.push_back({code, data, engine().time()});
        return;
    }
    deliver(code, data);
}

void SocketController::deliver(const std::string& code, const std::string& data) {
    auto& gm = GameManager::Instance();
    if (code == kDeparture) {
        if (data != gm.UserID) --gm.currentPlayersCount;
        if (auto& gui = gm.gameGUIController) gui->OnPhotonPlayerDisconnected(data);
        return;
    }
    if (auto& gui = gm.gameGUIController) gui->OnEvent(code, data);
    if (auto& game = gm.ludoGameController) game->OnEvent(code, data);
    if (auto& start = gm.playfabManager) start->OnEvent(code, data);
}

bool SocketController::mustWait(const std::string& code, const std::string& data) {
    const auto& gm = GameManager::Instance();
    const auto& match = gm.ludoGameController;
    // From the start event to the match scene's first frame nothing can take
    // a match's event: the owner's first die often comes in the same read.
    if (gm.gameSceneStarted && (!match || !match->started() || !gm.gameGUIController || !gm.gameGUIController->started()))
        return true;
    if (!match) return false;
    const auto& referee = match->referee;
    if (referee.over()) return false;
    const int current = referee.currentSeat();
    if (code == kDeparture) return referee.isBot(current);
    if (code == "178") {
        // A finish this device's referee has not reached: the last seat left
        // among bots is placed by the bot's finishing move still to be shown here.
        const auto& gui = GameManager::Instance().gameGUIController;
        const int seat = gui ? gui->GetPlayerPosition(data) : -1;
        return seat >= 0 && referee.placeOf(seat) == 0 && !referee.hasLeft(seat) && referee.isBot(current);
    }
    // The seat whose turn the event belongs to.
    std::size_t field = 0;
    if (code == "50" || code == "51" || code == "179") field = 1;
    else if (code != "172") return false;
    const auto fields = splitFields(data);
    std::array<int, 1> seat{};
    if (field >= fields.size() || !readIntFields(fields[field], seat) || seat[0] >= referee.seats()) return false;
    return seat[0] != current && referee.isBot(current);
}

void SocketController::update(float) {
    // The match scene being built from a resumed match takes what follows it.
    if (GameManager::Instance().resume) return;
    // What a match left behind when it was left belongs to no later one.
    if (!held_.empty() && !GameManager::Instance().gameSceneStarted) {
        Log::info("Dropped ", held_.size(), " held events of a match that was left");
        held_.clear();
    }
    while (!held_.empty()) {
        const Held& next = held_.front();
        // A device that really differs would wait for ever: past the limit the
        // event goes on, to be refused and logged.
        if (mustWait(next.code, next.data) && engine().time() - next.since < kLongestHold) return;
        const Held event = next;
        held_.pop_front();
        deliver(event.code, event.data);
    }
}

double SocketController::nextFrameIn() const {
    return held_.empty() ? std::numeric_limits<double>::infinity() : 0.0;
}

void SocketController::onMatchResumed(const std::string& argumentJson) {
    auto& gm = GameManager::Instance();
    ResumeNotice notice;
    std::string why;
    if (!readResumeNotice(argumentJson, notice, why)) return Log::warning("Ignored a \"matchResumed\": ", why);
    if (gm.isOfflineMode) return Log::warning("Ignored a \"matchResumed\" in an offline match");
    if (auto& gui = gm.gameGUIController; gui && gui->FinishWindowActive)
        return Log::warning("Ignored a \"matchResumed\": the match is over on this device");
    // Checked before anything changes: a state this device cannot play from
    // leaves it where it is. A table of no mode of its own is played here in
    // this device's mode, when the server still has it among the possible ones.
    const std::string modeCode = !notice.room.mode.empty() ? notice.room.mode : std::to_string(static_cast<int>(gm.mode));
    for (const auto& [mode, text] : notice.states)
        if (mode == modeCode) notice.state = text;
    const auto referee = rules::MatchReferee::restoreState(notice.state);
    if (!referee) return Log::warning("Ignored a \"matchResumed\" whose state cannot be read");
    const int n = static_cast<int>(notice.seats.size());
    if (referee->seats() != n) return Log::warning("Ignored a \"matchResumed\": its state and its seats differ");
    int mine = 0;
    for (int s = 0; s < n; ++s) {
        const std::string& id = notice.seats[static_cast<std::size_t>(s)];
        if (referee->isBot(s) != (id == "_BOT")) return Log::warning("Ignored a \"matchResumed\": its bots and seats differ");
        mine += id == gm.UserID;
    }
    if (mine != 1) return Log::warning("Ignored a \"matchResumed\" of a match this player has no seat in");
    rules::BotTable table;
    if (!notice.botTable.empty() && !rules::parseBotTable(notice.botTable, table))
        return Log::warning("Ignored a \"matchResumed\" whose bot move table cannot be read");
    const auto commitment = rules::fairdice::fromHex(notice.commitment);
    if (!commitment || commitment->size() != 32) return Log::warning("Ignored a \"matchResumed\" without a dice commitment");

    if (!leftRoom_.empty() && notice.room.roomId == leftRoom_) {
        // Left here while the connection was down: the server hears it now.
        Log::info("The game server gives back a match this player has left: it is left again");
        emit("leaveGame", ordered{{"game_id", notice.room.roomId}, {"user_id", gm.UserID}}.dump());
        return;
    }
    Log::info("The game server gives the match back: room ", notice.room.roomId, ", turn ", referee->turnNumber());
    closeReconnecting();
    // Still looking for a table here: that search is given up for the match.
    if (formingTable())
        if (auto* lobby = gm.controlAvatars.get()) lobby->cancelMatching();
    gm.resetAllData();
    held_.clear();
    gm.roomID = notice.room.roomId;
    takeRoomTable(notice.room.mode, notice.room.bid);
    gm.mode = referee->mode();
    gm.requiredPlayers = n;
    gm.currentPlayersCount = n;
    gm.type = n == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    gm.roomOwner = notice.room.members.front().id == gm.UserID;
    gm.diceCommitment = rules::fairdice::toHex(*commitment);
    // Revealed already (no person rolls any more): the result window checks the dice by it.
    if (const auto revealed = rules::fairdice::fromHex(notice.seed); revealed && revealed->size() == 32)
        gm.diceSeed = rules::fairdice::toHex(*revealed);
    gm.botMoves = notice.botTable;
    gm.botDiceValues = table.values;
    gm.botDelays = table.delays;
    gm.startedWithBots = !notice.botTable.empty();
    seatOthers(notice, engine().random());
    ++gm.resumedMatches;
    gm.resume = MatchResume{notice.state, notice.diceDrawn, notice.turnTimeLeftMs / 1000.0, notice.seats,
                            notice.reconnecting};
    gm.GameScene = "GameScene";
    gm.gameSceneStarted = true;
    engine().loadScene(gm.GameScene);
}

void SocketController::onPrivateRoomLeave(const std::string& argumentJson) {
    std::string id;
    if (!readUserNotice(argumentJson, id)) return Log::warning("Ignored a \"privateRoomLeave\" without a user id");
    if (auto* lobby = GameManager::Instance().controlAvatars.get()) lobby->PlayerDisconnected(id);
}

void SocketController::onErrorRaised(const std::string& argumentJson) {
    const std::string tag = readErrorTag(argumentJson);
    if (tag.empty()) return Log::warning("Ignored an \"errorRaised\" without a tag");
    auto& menu = GameManager::Instance().initMenuScript;
    if (tag == "no_game_found") {
        if (menu && menu->noRoomFoundDialog) showWindow(*menu->noRoomFoundDialog);
    } else if (tag == "already_playing") {
        // This account plays a match on another connection: this one gets no table.
        Log::warning("The account is playing on another connection; no table here");
        auto& gm = GameManager::Instance();
        if (auto* lobby = gm.controlAvatars.get(); lobby && formingTable()) lobby->cancelMatching();
        else if (gm.playfabManager) gm.playfabManager->CancelSearch();
        if (auto& holder = DialogGUIController::instance)
            if (Node* dialog = holder->node().find("PlayingElsewhereDialog")) showWindow(*dialog);
    }
}

}  // namespace kestrova

/*
 * Fills, empties and closes the lobby's table. reset() has to run for each new table, since it
 * clears the closing state, the timer and the owner left by the last one. Joins and leaves then
 * read and change the session's opponent lists and player count. On the owner's device a join
 * either waits for the next player or starts the match, and StartGamePrivate() starts it early
 * with those present. Once cancelMatching() or closeRoom() has set closing_, joins and leaves are
 * ignored until the next reset().
 */
#include "online/ControlAvatars.h"

#include "match/CoinFormat.h"
#include "menu/InitMenuScript.h"
#include "menu/WindowTransitionController.h"
#include "online/PlayFabManager.h"
#include "online/SocketController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {
void show(const Ref<Node>& node, bool on) {
    if (node) node->setActive(on);
}

bool inRange(int index) { return index >= 0 && index < ControlAvatars::kPositions; }
}  // namespace

void ControlAvatars::awake() { GameManager::Instance().controlAvatars = this; }

// A private table counts as created here unless it was joined by code, so JoinedByID must be
// settled before reset() reads this.
bool ControlAvatars::creatingPrivateRoom() {
    const auto& gm = GameManager::Instance();
    return gm.type == MyGameType::Private && !gm.JoinedByID;
}

void ControlAvatars::reset() {
    auto& gm = GameManager::Instance();
    // A cancel less than 3 s ago still has its timer running, which would hide the lobby just as
    // it opens for the new table.
    cancel(close_);
    closing_ = false;
    roomOwnerID_.clear();
    setStartUsable(false);
    // The size counts this device too: 2 means one opponent position, 4 means all three. Types
    // other than TwoPlayer, private rooms included, get 4 only while the four-player mode is
    // enabled.
    gm.requiredPlayers = gm.type == MyGameType::TwoPlayer ? 2 : (StaticStrings::isFourPlayerModeEnabled ? 4 : 2);

    const bool creating = creatingPrivateRoom();
    show(RoomIDObject, creating);
    show(stakePanel, !creating);
    if (stakeText)
        stakeText->text = gm.isOfflineMode
                              ? std::string("Free match")
                              : "Entry " + formatCoinsShort(gm.payoutCoins, engine().locale().decimalMark());
    // Doubles as the mark that no code has arrived yet: ShareCode() compares the label with this
    // text.
    if (RoomIDText && creating) RoomIDText->text = kFetchingText;
    show(CancelButton, false);
    // A private room is left through its own cancel button once the server has the room.
    show(cancelGameButton, gm.type != MyGameType::Private);
    // Only the creator starts a private room's match early.
    if (startButtonPrivate) startButtonPrivate->node().setActive(creating);

    // Position 0 is used at every table; positions 1 and 2 only when more than 2 players are
    // required.
    for (int i = 0; i < kPositions; ++i) {
        const bool used = i == 0 || gm.requiredPlayers > 2;
        show(InviteToJoinButtons[i], creating && used);
        show(OppoAvatar[i], false);
        if (OppoAvatarName[i]) OppoAvatarName[i]->text.clear();
        // Only the positions of this table wait for a player.
        show(OppoProgressBar[i], used);
    }
    if (titleText) {
        if (gm.isOfflineMode)
            titleText->text = "OFFLINE MATCH";
        else if (gm.type == MyGameType::Private)
            titleText->text = "PRIVATE ROOM";
        else
            titleText->text = gm.requiredPlayers == 2 ? "2 PLAYERS" : "4 PLAYERS";
    }
    // Offline is tested first because startOfflineGame() leaves the table type as it was, so the
    // type alone would give a searching text.
    if (gm.isOfflineMode)
        setStatus(kBotsText);
    else if (creating)
        setStatus(kInviteText);
    else if (gm.type == MyGameType::Private)
        setStatus(kWaitForOwnerText);
    else
        setStatus(kSearchingText);
    show(matchPlayersCanvas, true);
}

void ControlAvatars::setStatus(const std::string& text) {
    if (statusText) statusText->text = text;
}

int ControlAvatars::positionOf(const std::string& id) const {
    // Freed slots hold an empty id, so without this check an empty id would match the first free
    // slot.
    if (id.empty()) return -1;
    const auto& ids = GameManager::Instance().opponentsIDs;
    for (int i = 0; i < kPositions && i < static_cast<int>(ids.size()); ++i)
        if (ids[static_cast<std::size_t>(i)] == id) return i;
    return -1;
}

// The caller must have written the id into opponentsIDs[index] and counted the member before this
// call: the first is checked below, and the count decides whether the match starts.
void ControlAvatars::PlayerJoined(int index, const std::string& id) {
    auto& gm = GameManager::Instance();
    // A member is shown only where the session seated it: one that found no
    // free slot was not seated, and must not cover the member of slot 0.
    if (!inRange(index) || positionOf(id) != index) {
        Log::warning("Lobby: member ", id, " is not seated in slot ", index, "; not shown");
        return;
    }
    if (closing_) return;
    const auto slot = static_cast<std::size_t>(index);
    engine().audio().play(playerJoin);
    show(InviteToJoinButtons[slot], false);
    show(OppoProgressBar[slot], false);
    show(OppoAvatar[slot], true);
    if (slot < gm.opponentsAvatars.size() && !gm.opponentsAvatars[slot].empty()) {
        if (OppoAvatarImage[slot]) OppoAvatarImage[slot]->sprite = gm.opponentsAvatars[slot];
        if (OppoAvatarName[slot]) OppoAvatarName[slot]->text = gm.opponentsNames[slot];
    }
    // The count includes this device, so 2 means that one opponent is present.
    if (gm.currentPlayersCount >= 2) setStartUsable(true);

    if (!gm.roomOwner || !gm.playfabManager) return;  // a member waits for the owner's start
    // With 4 required, a join that brings the count to 3 asks for another player, and the one that
    // brings it to 4 goes on to the start.
    if (gm.currentPlayersCount < gm.requiredPlayers) {
        gm.playfabManager->WaitForNewPlayer();
        return;
    }
    setStatus(kStartingText);
    // Both ways out are hidden before StartGame(), so the table cannot be cancelled from here once
    // it is complete.
    show(cancelGameButton, false);
    show(CancelButton, false);
    gm.playfabManager->StartGame();
}

// The owner's leaving is tested before the seat is looked up, so the room closes even when the
// owner holds no slot here.
void ControlAvatars::PlayerDisconnected(const std::string& id) {
    auto& gm = GameManager::Instance();
    if (closing_) return;
    // The owner gone before the start: the server has closed the room.
    if (gm.type == MyGameType::Private && !gm.roomOwner && !id.empty() && id == roomOwnerID_ && id != gm.UserID) {
        closeRoom();
        return;
    }
    const int index = positionOf(id);
    if (index < 0) {
        Log::info("Lobby: ", id, " left but was not seated");
        return;
    }
    // The count goes down first because emptyPosition() reads it: from 2 to 1 it locks the start
    // button. It stops at 1, which is this device.
    if (gm.currentPlayersCount > 1) --gm.currentPlayersCount;
    emptyPosition(index);
}

void ControlAvatars::freePosition(const std::string& id) {
    const int index = positionOf(id);
    if (index >= 0 && !closing_) emptyPosition(index);
}

// Clears the slot in the session as well as on screen, so positionOf() no longer finds the member
// and the slot reads as free. The index must come from positionOf(), as nothing is checked here.
void ControlAvatars::emptyPosition(int index) {
    auto& gm = GameManager::Instance();
    const auto slot = static_cast<std::size_t>(index);
    engine().audio().play(playerLeft);
    if (gm.currentPlayersCount <= 1) setStartUsable(false);
    gm.opponentsIDs[slot].clear();
    gm.opponentsNames[slot].clear();
    gm.opponentsAvatars[slot].clear();
    // The invitation comes back only for the room's creator, while the waiting sign returns on
    // every device.
    show(InviteToJoinButtons[slot], creatingPrivateRoom());
    show(OppoProgressBar[slot], true);
    show(OppoAvatar[slot], false);
    if (OppoAvatarName[slot]) OppoAvatarName[slot]->text.clear();
}

void ControlAvatars::setRoomOwner(const std::string& id) { roomOwnerID_ = id; }

void ControlAvatars::updateRoomID(const std::string& id) {
    GameManager::Instance().privateRoomID = id;
    if (RoomIDText) RoomIDText->text = id;
}

// Shows the private room's own cancel button, which reset() hides. Tables of other types have
// cancelGameButton from the beginning, so nothing changes for them.
void ControlAvatars::setCancelButton() {
    if (GameManager::Instance().type == MyGameType::Private) show(CancelButton, true);
}

void ControlAvatars::ShareCode() {
    // The code is taken from the label, so what is shared is what the player sees.
    const std::string code = RoomIDText ? RoomIDText->text : std::string();
    // Until the server has named the room there is no code to send anybody.
    if (code.empty() || code == kFetchingText) return;
    const std::string text = StaticStrings::SharePrivateLinkMessage + " " + code + "\n\n" +
                             StaticStrings::SharePrivateLinkMessage2 + " " + KESTROVA_DEFAULT_STORE_LINK_PREFIX +
                             StaticStrings::AndroidPackageName;
    engine().share().share(text, text);
}

void ControlAvatars::StartGamePrivate() {
    auto& gm = GameManager::Instance();
    if (closing_ || gm.currentPlayersCount < 2) return;
    // Without the server's start the other members would wait for ever while
    // this device played alone: nothing starts, the no-connection dialog says why.
    auto* socket = SocketController::socketController.get();
    if (!socket || !socket->isScoketConnected) {
        Log::warning("Lobby: the private room cannot start without a connection");
        if (gm.initMenuScript && gm.initMenuScript->disDialog) showWindow(*gm.initMenuScript->disDialog);
        return;
    }
    // The table shrinks to those present: with 3 players in a room for 4, the match is set up for
    // 3.
    gm.requiredPlayers = gm.currentPlayersCount;
    socket->startPrivateGame();
    // Locked after the start has been sent, so a second press does not send it again.
    setStartUsable(false);
    show(CancelButton, false);
    setStatus(kStartingText);
    if (gm.playfabManager) gm.playfabManager->StartGame();
}

void ControlAvatars::cancelMatching() {
    if (closing_) return;
    // Set first, so a second press returns above and joins that arrive during the 3 s are not
    // shown.
    closing_ = true;
    show(cancelGameButton, false);
    show(CancelButton, false);
    setStartUsable(false);
    setStatus(kLeavingText);
    auto& gm = GameManager::Instance();
    if (gm.playfabManager) gm.playfabManager->CancelSearch();
    // The handle is kept so that reset() can stop the timer when a new table opens sooner.
    close_ = after(kCloseDelay, [this] { show(matchPlayersCanvas, false); });
}

void ControlAvatars::closeRoom() {
    Log::info("Lobby: the room's owner left before the start; the room is closed");
    // Set before the search is cancelled, so leaves reported from then on do not touch the
    // positions.
    closing_ = true;
    auto& gm = GameManager::Instance();
    if (gm.playfabManager) gm.playfabManager->CancelSearch();
    // The join by code ended with this room; left set, it would make the next private table look
    // joined rather than created.
    gm.JoinedByID = false;
    engine().audio().play(playerLeft);
    show(matchPlayersCanvas, false);
    if (RoomClosedWindow) showWindow(*RoomClosedWindow);
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
    if (FailedToJoinRoomText) FailedToJoinRoomText->text = error;
    if (FailedToJoinRoomWindow) showWindow(*FailedToJoinRoomWindow);
}

// Changes only whether the button can be pressed; whether it is shown is decided in reset().
void ControlAvatars::setStartUsable(bool usable) {
    if (startButtonPrivate) startButtonPrivate->interactable = usable;
}

}  // namespace kestrova

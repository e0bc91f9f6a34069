/*
 * Sets up the table the player is about to enter and starts it. Opening the screen resets bid,
 * mode and toggles and shows the controls for the session's table type; the buttons then change
 * the session's values directly. startGame() goes on to a random search, a new private room or one
 * already being joined, depending on the type and JoinedByID. Starting also hides the screen, and
 * onDisable() resets the display without touching the bid in the session.
 */
#include "online/GameConfigrationController.h"

#include "account/FacebookManager.h"
#include "menu/WindowTransitionController.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "platform/Log.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {
void show(const Ref<Node>& node, bool on) {
    if (node) node->setActive(on);
}
}  // namespace

void GameConfigrationController::onEnable() { opened(); }

void GameConfigrationController::opened() {
    auto& gm = GameManager::Instance();
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        if (!Toggles[i]) continue;
        // The screen can open many times, so old listeners go first; otherwise one tap would run
        // several.
        Toggles[i]->onValueChanged.clear();
        Toggles[i]->onValueChanged.add([this, i](bool on) {
            ChangeGameMode(on, modes[i]);
            // One mode at a time: the others go off.
            if (!on) return;
            // If switching another toggle off calls its listener, that call has `on` false and
            // ends at the return above, so the toggles do not set each other off in a loop.
            for (std::size_t k = 0; k < Toggles.size(); ++k)
                if (k != i && Toggles[k]) Toggles[k]->setIsOn(false);
        });
    }
    currentBidIndex = 0;
    UpdateBid(true);
    for (std::size_t i = 0; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->isOn = i == 0;
    gm.mode = MyGameMode::Classic;
    // A join by code of an earlier visit is not this visit's choice.
    gm.JoinedByID = false;

    const bool isPrivate = gm.type == MyGameType::Private;
    if (TitleText)
        TitleText->text = isPrivate ? "Private Room" : (gm.type == MyGameType::FourPlayer ? "Four Players" : "Two Players");
    show(privateRoomJoin, isPrivate);
    show(createRoomButton, isPrivate);
    show(startButton, !isPrivate);
    show(offlineButton, !isPrivate);
}

void GameConfigrationController::onDisable() {
    for (auto& toggle : Toggles)
        if (toggle) toggle->onValueChanged.clear();
    show(privateRoomJoin, false);
    currentBidIndex = 0;
    // False keeps the session's bid: the screen may be closing because a match was just started
    // with it.
    UpdateBid(false);
    for (std::size_t i = 0; i < Toggles.size(); ++i)
        if (Toggles[i]) Toggles[i]->isOn = i == 0;
}

// currentBidIndex must lie between 0 and kLastBidIndex, as it picks from both bid tables
// unchecked. IncreaseBid() and DecreaseBid() keep it there by stopping at the ends.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
    const auto index = static_cast<std::size_t>(currentBidIndex);
    if (bidText) bidText->text = StaticStrings::bidValuesStrings[index];
    if (changeBidInGM) GameManager::Instance().payoutCoins = StaticStrings::bidValues[index];
    if (MinusButton) MinusButton->interactable = currentBidIndex != 0;
    if (PlusButton) PlusButton->interactable = currentBidIndex != kLastBidIndex;
}

void GameConfigrationController::IncreaseBid() {
    if (currentBidIndex >= kLastBidIndex) return;
    ++currentBidIndex;
    UpdateBid(true);
}

void GameConfigrationController::DecreaseBid() {
    if (currentBidIndex < 1) return;
    --currentBidIndex;
    UpdateBid(true);
}

void GameConfigrationController::ChangeGameMode(bool isActive, MyGameMode mode) {
    // A toggle going off is ignored, so the mode just chosen survives when the others are switched
    // off.
    if (isActive) GameManager::Instance().mode = mode;
}

void GameConfigrationController::setCreatedProvateRoom() { GameManager::Instance().JoinedByID = false; }

void GameConfigrationController::startGame() {
    auto& gm = GameManager::Instance();
    gm.isOfflineMode = false;
    // Having exactly the bid is enough: 500 coins cover a bid of 500, while 499 open the dialog
    // and leave this screen up.
    if (gm.coinsCount < gm.payoutCoins) {
        if (gm.dialog) showWindow(*gm.dialog);
        return;
    }
    if (gm.type != MyGameType::Private) {
        if (gm.facebookManager) gm.facebookManager->startRandomGame();
        HideThisScreen();
        return;
    }
    // A join by code has already been sent by the code dialog, so only the other case asks for a
    // room here.
    if (!gm.JoinedByID) {
        Log::info("Joined and created");
        if (gm.playfabManager) gm.playfabManager->CreatePrivateRoom();
    } else {
        Log::info("Joined by id!");
    }
    if (auto* header = gm.matchPlayerObject ? gm.matchPlayerObject->get<SetMyData>() : nullptr) {
        header->MatchPlayer();
        // Until the server has the room, the header's back is the way out (a code that names no room).
        header->setBackButton(true);
    }
    HideThisScreen();
}

void GameConfigrationController::startOfflineGame() {
    auto& gm = GameManager::Instance();
    // No coins are at stake offline. The zero outlasts HideThisScreen() because closing does not
    // write the bid back to the session.
    gm.payoutCoins = 0;
    gm.requiredPlayers = 2;
    // This device is the only player so far, and as room owner it is the one that decides in the
    // lobby when the table is complete.
    gm.currentPlayersCount = 1;
    gm.roomOwner = true;
    gm.isOfflineMode = true;  // before the lobby opens, so it shows a free table
    if (gm.facebookManager) gm.facebookManager->startOfflineGame();
    HideThisScreen();
}

void GameConfigrationController::HideThisScreen() { hideWindow(node()); }

}  // namespace kestrova

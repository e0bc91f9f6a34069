/*
 * Reads a friend's room code and sends the join. Each change of the input field re-checks the
 * trimmed code and switches the hint and the join button; JoinByRoomID() then checks length, coins
 * and socket before it marks the session as joined by code and hands over to the table screen.
 */
#include "online/EnterPrivateCodeDialogController.h"

#include "menu/InitMenuScript.h"
#include "menu/WindowTransitionController.h"
#include "online/GameConfigrationController.h"
#include "online/SocketController.h"
#include "session/GameManager.h"

namespace kestrova {

void EnterPrivateCodeDialogController::awake() {
    if (inputField) inputField->onValueChanged.add([this](const std::string&) { onValueChanged(); });
    if (joinButton) joinButton->interactable = false;
}

void EnterPrivateCodeDialogController::onEnable() {
    // The field is emptied first: if that raises onValueChanged(), the hint it shows for a short
    // code is hidden again by the next line.
    if (inputField) inputField->setText("");
    if (confirmationText) confirmationText->setActive(false);
    if (joinButton) joinButton->interactable = false;
}

std::string EnterPrivateCodeDialogController::code() const {
    if (!inputField) return {};
    const std::string& text = inputField->text;
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    // For " AB12CD34 " the first kept index is 1 and the last is 8, so 8 characters are taken.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void EnterPrivateCodeDialogController::onValueChanged() {
    const bool longEnough = code().size() >= kMinCodeLength;
    if (confirmationText) confirmationText->setActive(!longEnough);
    if (joinButton) joinButton->interactable = longEnough;
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
    const std::string roomCode = code();
    if (roomCode.size() < kMinCodeLength) return;
    auto& gm = GameManager::Instance();
    if (gm.coinsCount < gm.payoutCoins) {
        if (failedDialog) showWindow(*failedDialog);
        return;
    }
    auto* socket = SocketController::socketController.get();
    if (!socket) {
        if (gm.initMenuScript && gm.initMenuScript->disDialog) showWindow(*gm.initMenuScript->disDialog);
        return;
    }
    // Set only for a join that is sent: a refused one leaves the screen's
    // start creating a room as it should.
    gm.JoinedByID = true;
    socket->joinRoom(roomCode);
    // Has to follow the setting of JoinedByID, since startGame() creates a new room when it is
    // false.
    if (GameConfiguration) GameConfiguration->startGame();
}

}  // namespace kestrova

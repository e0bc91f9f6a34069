#include "online/SelectedTabluButtonClicked.h"

#include "account/FacebookManager.h"
#include "match/CoinFormat.h"
#include "menu/WindowTransitionController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "session/GameManager.h"

namespace kestrova {

void SelectedTabluButtonClicked::awake() {
    Log::info("start");
    if (auto* button = node().get<Button>()) {
        button->onClick.clear();
        button->onClick.add([this] { startGame(); });
    }
}

void SelectedTabluButtonClicked::onEnable() {
    if (!feeText) return;
    const int bots = tableNumber - 1;
    // Offline play costs nothing: the card says whom you play instead.
    if (GameManager::Instance().offlineMode)
        feeText->text = "Free: you against " + std::to_string(bots) + (bots == 1 ? " bot" : " bots");
    else
        feeText->text = "Entry " + formatCoinsShort(fee, engine().locale().decimalMark());
}

void SelectedTabluButtonClicked::startGame() {
    auto& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    gm.requiredPlayers = tableNumber;
    if (gm.offlineMode) {
        // Free, so no coin check: the table's seats against bots, in the mode chosen last.
        gm.tableNumber = tableNumber;
        gm.payoutCoins = 0;
        gm.type = tableNumber == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
        gm.currentPlayersCount = 1;
        gm.roomOwner = true;
        gm.isOfflineMode = true;  // before the lobby opens, so it shows a free table
        if (gm.facebookManager) gm.facebookManager->startOfflineGame();
        return;
    }
    if (gm.coinsCount < fee) {
        if (gm.dialog) showWindow(*gm.dialog);
        return;
    }
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
}

}  // namespace kestrova

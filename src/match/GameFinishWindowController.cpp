/*
 * Fills the result window from the seats and prizes it is given. Rows start hidden and are shown
 * one by one, finished seats first, then the others from the next free row. The second prize
 * disappears when it is worth nothing or nobody earned it. The fair-dice texts are set separately,
 * after the window is shown.
 */
#include "match/GameFinishWindowController.h"

#include "platform/Engine.h"
#include "session/GameManager.h"

namespace kestrova {

void GameFinishWindowController::awake() {
    for (Node* row : AvatarsMain)
        if (row) row->setActive(false);
    showFairDice("", "");
}

void GameFinishWindowController::showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                                            const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers,
                                            int firstPlacePrize, int secondPlacePrize) {
    if (secondPlacePrize == 0 && PrizeMainObjects[1]) hideSecondPrize();
    if (prizeText[0]) prizeText[0]->text = std::to_string(firstPlacePrize);
    if (prizeText[1]) prizeText[1]->text = std::to_string(secondPlacePrize);
    // A repeated call refills the rows without replaying the opening animation.
    if (Window && !Window->active()) {
        Window->setActive(true);
        if (auto* animator = Window->get<Animator>()) animator->play("ShowScreen");
    }
    const int rows = static_cast<int>(AvatarsMain.size());
    int row = 0;
    for (const auto& seat : playersFinished) {
        if (row >= rows) break;
        showRow(row++, *seat);
    }
    for (const auto& seat : otherPlayers) {
        if (row >= rows) break;
        // Reaching row 1 here means at most one seat has finished.
        if (row == 1 && PrizeMainObjects[1]) hideSecondPrize();  // nobody took second place
        showRow(row, *seat);
        // Those still playing have no order among themselves; a single one takes the next place.
        if (otherPlayers.size() >= 2 && placeIndicators[row]) placeIndicators[row]->setActive(false);
        ++row;
    }
}

void GameFinishWindowController::showFairDice(const std::string& line, const std::string& details) {
    for (const auto& [text, value] : {std::pair{fairDice, &line}, std::pair{fairDiceDetails, &details}}) {
        if (!text) continue;
        text->text = *value;
        // Both texts follow the line alone, so details without a line stay hidden.
        text->node().setActive(!line.empty());
    }
}

void GameFinishWindowController::hideSecondPrize() {
    // showWindow can ask for this twice, and the move must happen once: with prizes at x = -200
    // and 200 the first goes to 0, but a second pass would push it to 100.
    if (!PrizeMainObjects[1]->active()) return;
    PrizeMainObjects[1]->setActive(false);
    // The one prize left stands in the middle of the two places.
    if (PrizeMainObjects[0])
        PrizeMainObjects[0]->position.x = (PrizeMainObjects[0]->position.x + PrizeMainObjects[1]->position.x) / 2;
}

void GameFinishWindowController::showRow(int row, const PlayerObject& seat) {
    const auto i = static_cast<std::size_t>(row);
    if (AvatarsMain[i]) AvatarsMain[i]->setActive(true);
    if (AvatarsImage[i]) AvatarsImage[i]->sprite = seat.avatar;
    if (Names[i]) Names[i]->text = seat.name;
    // The background marks the local player's own row.
    if (Backgrounds[i]) Backgrounds[i]->setActive(seat.id == GameManager::Instance().UserID);
}

}  // namespace kestrova

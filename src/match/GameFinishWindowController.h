#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class PlayerObject;

// The result window: finished seats in order, then those still playing, and
// the two prizes.
class GameFinishWindowController : public Behaviour {
public:
    // Parts of the window's own node (they live as long as the window).
    Node* Window = nullptr;
    std::array<Node*, 4> AvatarsMain{};
    std::array<Image*, 4> AvatarsImage{};
    std::array<Text*, 4> Names{};
    std::array<Node*, 4> Backgrounds{};
    std::array<Node*, 2> PrizeMainObjects{};
    std::array<Text*, 2> prizeText{};
    std::array<Node*, 4> placeIndicators{};
    // The fair-dice line and its details (online only).
    Text* fairDice = nullptr;
    Text* fairDiceDetails = nullptr;

    void awake() override;
    void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int firstPlacePrize,
                    int secondPlacePrize);
    // An empty line hides both.
    void showFairDice(const std::string& line, const std::string& details);

private:
    void showRow(int row, const PlayerObject& seat);
    void hideSecondPrize();
};

}  // namespace kestrova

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
    Ref<Node> Window;
    std::array<Ref<Node>, 4> AvatarsMain;
    std::array<Ref<Image>, 4> AvatarsImage;
    std::array<Ref<Text>, 4> Names;
    std::array<Ref<Node>, 4> Backgrounds;
    std::array<Ref<Node>, 2> PrizeMainObjects;
    std::array<Ref<Text>, 2> prizeText;
    std::array<Ref<Node>, 4> placeIndicators;
    // The fair-dice line and its details (online only).
    Ref<Text> fairDice;
    Ref<Text> fairDiceDetails;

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

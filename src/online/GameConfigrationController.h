#pragma once
#include <array>

#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "session/Enums.h"

namespace kestrova {

// The table screen the menu opens for a chosen table type: the game mode,
// the bid from the bid table, and the start of an online search, a private
// room (created here or joined by its code) or an offline match with bots.
// The chosen bid and mode live in the session; the screen keeps only the
// bid's index, which starts at 0 each time it opens.
class GameConfigrationController : public Behaviour {
public:
    static constexpr int kLastBidIndex = 7;

    // Screen objects supplied by the scene.
    Ref<Text> TitleText;
    Ref<Text> bidText;
    Ref<Button> MinusButton;
    Ref<Button> PlusButton;
    std::array<Ref<Toggle>, 3> Toggles;
    Ref<Node> privateRoomJoin;
    // The controls that differ by table type: the search's start and the
    // offline start (two and four players), the room's creation (private).
    Ref<Node> startButton;
    Ref<Node> offlineButton;
    Ref<Node> createRoomButton;

    int currentBidIndex = 0;
    std::array<MyGameMode, 3> modes{MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master};

    void onEnable() override;
    void onDisable() override;

    void UpdateBid(bool changeBidInGM);
    void IncreaseBid();
    void DecreaseBid();
    void ChangeGameMode(bool isActive, MyGameMode mode);
    void setCreatedProvateRoom();
    void startGame();
    void startOfflineGame();
    void HideThisScreen();

private:
    void opened();
};

}  // namespace kestrova

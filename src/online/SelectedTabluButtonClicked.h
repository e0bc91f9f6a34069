#pragma once
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// A table button of the menu's table canvas: its seat count and bid. Offline
// (the canvas of the menu's offline play) it starts a free match against
// bots through the lobby.
class SelectedTabluButtonClicked : public Behaviour {
public:
    int tableNumber = 2;
    int fee = 0;
    // The card's second line: what the table costs, or that it is free offline.
    Ref<Text> feeText;

    void awake() override;
    void onEnable() override;

    void startGame();
};

}  // namespace kestrova

#pragma once
#include <array>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class LudoGameController;

// One seat's die. The value of a roll is fixed before the rolling animation
// starts; the animation only shows it.
class GameDiceController : public Behaviour {
public:
    bool isMyDice = false;
    int steps = 1;
    std::array<std::string, 6> diceValueSprites{"dice_1", "dice_2", "dice_3", "dice_4", "dice_5", "dice_6"};
    Ref<Node> diceValueObject;
    Ref<Node> diceAnim;
    Ref<Node> arrowObject;
    Ref<Node> notInteractable;
    Ref<LudoGameController> controller;
    std::string rollSound = "dice_roll";

    void awake() override;

    void RollDice();
    void RollDiceStart(int steps);
    void RollDiceBot(int value);
    void SetDiceValue();
    void EnableShot();
    // The turn has passed on: shadowed, and no longer tappable (a roll left
    // unmade when the clock ran out must not be made in another seat's turn).
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();
    void setTappable(bool on);

private:
    // Parts of this die's own objects, found once.
    Button* button_ = nullptr;
    Ref<Animator> rolling_;
    Ref<Image> face_;
};

// Sits on the rolling animation; its end shows the value on the die that owns it.
class DiceController2 : public Behaviour {
public:
    Ref<GameDiceController> mainDice;
    void awake() override;
    void FinishAnim();
};

}  // namespace kestrova

#pragma once
#include <array>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class LudoGameController;

// One seat's die. Offline the value of a roll is fixed before the rolling
// animation starts; the animation only shows it. Online the game server
// draws this player's die: a tap asks for it and starts the animation at
// once, and the die holds its last frame until the value has come.
class GameDiceController : public Behaviour {
public:
    bool isMyDice = false;
    int steps = 1;
    std::array<std::string, 6> diceValueSprites{"dice_1", "dice_2", "dice_3", "dice_4", "dice_5", "dice_6"};
    // Parts of this die's own node, and the match's rules controller: all of
    // this die's scene, set as it is built (they live as long as the die).
    Node* diceValueObject = nullptr;
    Node* diceAnim = nullptr;
    Node* arrowObject = nullptr;
    Node* notInteractable = nullptr;
    LudoGameController* controller = nullptr;
    std::string rollSound = "dice_roll";

    void awake() override;

    void RollDice();
    void RollDiceStart(int steps);
    void RollDiceBot(int value);
    // The server's value for this player's roll, asked for or not (another
    // window of the same account, or a roll this device missed).
    void takeServerValue(int value);
    bool awaitingValue() const { return awaiting_; }
    void SetDiceValue();
    // The face of a roll already made, without rolling (a match given back).
    void showValue(int value);
    void EnableShot();
    // The turn has passed on: shadowed, and no longer tappable (a roll left
    // unmade when the clock ran out must not be made in another seat's turn).
    void DisableShot();
    void EnableDiceShadow();
    void DisableDiceShadow();
    void setTappable(bool on);

private:
    // Parts of this die's own objects, found once.
    // The roll animation running (or holding) until its value comes.
    void startRolling();
    // The roll is under way: the earned roll is used, the clock stands, no more taps.
    void stopForRoll();
    bool awaiting_ = false;
    bool held_ = false;
    Button* button_ = nullptr;
    Animator* rolling_ = nullptr;
    Image* face_ = nullptr;
};

// Listens to the rolling animation of its die; its end shows the value on that die.
class DiceController2 : public Behaviour {
public:
    GameDiceController* mainDice = nullptr;  // on the same node
    void awake() override;
    void FinishAnim();
};

}  // namespace kestrova

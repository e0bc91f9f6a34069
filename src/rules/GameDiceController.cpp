/*
 * Takes a die from the start of a roll to its shown face, then hands the steps to the match
 * controller or restarts the clock. Rolls begin with a tap, a bot's step or a value from the
 * server, and the end of the animation leads to SetDiceValue. Online, that end and the server's
 * value can come in either order: awaiting_ and held_ make whichever is later finish the roll.
 */
#include "rules/GameDiceController.h"

#include <string_view>

#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "rules/LudoGameController.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
GameGUIController& gui() { return *GameManager::Instance().gameGUIController; }
constexpr std::string_view kRollState = "RollDiceAnimation";
}  // namespace

// Parts that are absent leave null pointers, which the methods below test before use.
void GameDiceController::awake() {
    button_ = node().get<Button>();
    if (button_) button_->onClick.add([this] { RollDice(); });
    if (diceAnim) rolling_ = diceAnim->get<Animator>();
    if (diceValueObject) face_ = diceValueObject->get<Image>();
}

void GameDiceController::RollDice() {
    if (!isMyDice) return;
    auto& gm = GameManager::Instance();
    if (gm.serverDrawsDice()) {
        // A second tap while a value is on its way, or a tap out of turn, asks for nothing.
        if (awaiting_ || !controller->rollDue(gui().GetCurrentPlayerIndex())) return;
        stopForRoll();
        // Set before the request goes out, so the value finds the die waiting for it.
        awaiting_ = true;
        held_ = false;
        startRolling();
        gm.throwDice(controller->nextServerRoll());
        return;
    }
    const int value = engine().random().range(1, 7);
    // The referee decides before anything changes here, so a refused tap leaves the clock, button
    // and arrow as they were.
    if (!controller->takeRoll(gui().GetCurrentPlayerIndex(), value)) return;
    stopForRoll();
    RollDiceStart(value);
}

void GameDiceController::stopForRoll() {
    // HighlightPawnsToMove sets this again from the referee once the value is shown.
    controller->nextShotPossible = false;
    gui().PauseTimers();
    setTappable(false);
    if (arrowObject) arrowObject->setActive(false);
}

void GameDiceController::RollDiceStart(int value) {
    steps = value;
    startRolling();
}

void GameDiceController::startRolling() {
    engine().audio().play(rollSound);
    if (diceValueObject) diceValueObject->setActive(false);
    if (diceAnim) diceAnim->setActive(true);
    if (rolling_) rolling_->play(kRollState);
}

// The value comes from the referee's own botRoll, so it is not put to takeRoll again.
void GameDiceController::RollDiceBot(int value) {
    controller->nextShotPossible = false;
    gui().PauseTimers();
    RollDiceStart(value);
}

void GameDiceController::takeServerValue(int value) {
    // No tap here asked for this value, so the whole roll is played from its start.
    if (!awaiting_) {
        stopForRoll();
        RollDiceStart(value);
        return;
    }
    awaiting_ = false;
    steps = value;
    // With held_ set the animation has already ended and will not call SetDiceValue again;
    // otherwise its end does.
    if (held_) SetDiceValue();
}

void GameDiceController::SetDiceValue() {
    // The animation has ended before the server's value came: its last frame stays.
    if (awaiting_) {
        held_ = true;
        return;
    }
    held_ = false;
    if (diceValueObject) {
        diceValueObject->setActive(true);
        if (face_) face_->sprite = diceValueSprites[static_cast<std::size_t>(steps - 1)];
    }
    if (diceAnim) diceAnim->setActive(false);
    // Pawns are offered for the current seat's own roll only; offering them restarts the clock as well.
    const PlayerObject* current = controller->currentSeat();
    // Another client's person only gets the clock restarted, as that pawn choice arrives as a move
    // event.
    if (current && current->dice == this && (isMyDice || current->isBot))
        controller->HighlightPawnsToMove(steps);
    else
        gui().restartTimer();
}

void GameDiceController::showValue(int value) {
    awaiting_ = held_ = false;
    steps = value;
    if (diceAnim) diceAnim->setActive(false);
    if (diceValueObject) diceValueObject->setActive(true);
    // Any other value would index outside the six sprites, so the old face stays.
    if (face_ && value >= 1 && value <= 6) face_->sprite = diceValueSprites[static_cast<std::size_t>(value - 1)];
}

void GameDiceController::EnableShot() {
    auto& gm = GameManager::Instance();
    awaiting_ = held_ = false;
    // A bot's seat goes on through BotTurn; false keeps its count of sixes, and the button is not
    // switched on.
    if (controller->currentSeatIsBot()) {
        if (gm.miniGame) gm.miniGame->BotTurn(false);
        DisableDiceShadow();
        return;
    }
    // Vibrations are on unless the player switched them off.
    if (engine().prefs().getInt("EnableVibrations", 0) == 0) engine().vibration().vibrate();
    engine().audio().play(gui().myTurnSource);
    DisableDiceShadow();
    setTappable(true);
    if (arrowObject) arrowObject->setActive(true);
}

void GameDiceController::DisableShot() {
    if (awaiting_) {
        // The turn passed before the server's value came: no roll to show.
        awaiting_ = held_ = false;
        // Waiting changed neither steps nor the sprite, so the face of the earlier roll comes
        // back.
        if (diceAnim) diceAnim->setActive(false);
        if (diceValueObject) diceValueObject->setActive(true);
    }
    EnableDiceShadow();
    setTappable(false);
    if (arrowObject) arrowObject->setActive(false);
}

void GameDiceController::EnableDiceShadow() {
    if (notInteractable) notInteractable->setActive(true);
}

void GameDiceController::DisableDiceShadow() {
    if (notInteractable) notInteractable->setActive(false);
}

void GameDiceController::setTappable(bool on) {
    if (button_) button_->interactable = on;
}

void DiceController2::awake() {
    // mainDice and its diceAnim must be set before awake; otherwise no listener is added and the
    // animation's end shows no value.
    Node* rolling = mainDice ? mainDice->diceAnim : nullptr;
    if (auto* animator = rolling ? rolling->get<Animator>() : nullptr)
        animator->onEnd.add([this](const std::string& state) {
            if (state == kRollState) FinishAnim();
        });
}

void DiceController2::FinishAnim() {
    if (mainDice) mainDice->SetDiceValue();
}

}  // namespace kestrova

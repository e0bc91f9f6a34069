#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "rules/BoardState.h"
#include "rules/LudoRules.h"
#include "session/IMiniGame.h"

namespace kestrova {

class GameDiceController;
class GameGUIController;
class LudoPawnController;
class PlayerObject;

// The rules controller of a match: after every roll this client acts on it
// offers the movable pawns, applies the rule of three sixes, moves on its own
// when there is no real choice, lets bots choose, and ends turns nobody can
// play. It owns the board state the pawns move on, and applies the rolls and
// moves other clients announce.
class LudoGameController : public Behaviour, public IMiniGame {
public:
    std::array<Ref<GameDiceController>, 4> dice;
    Ref<GameGUIController> gUIController;
    std::array<Ref<LudoPawnController>, 4> Pawns1, Pawns2, Pawns3, Pawns4;
    Ref<Node> gameBoard;
    Ref<Node> gameBoardScaler;
    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    int botCounter = 0;
    std::vector<LudoPawnController*> botPawns;

    BoardState board;

    void awake() override;
    void start() override;

    void HighlightPawnsToMove(int steps);
    void movePawn(LudoPawnController& pawn, bool delay);
    void sendFinishTurnWithDelay();
    void Unhighlight();
    void RollDiceWithDelay();

    void setMyTurn() override;
    void setOpponentTurn() override;
    void BotTurn(bool first) override;

    void OnEvent(const std::string& eventcode, const std::string& content);

    // Seats the pawns of a screen slot for a seat (match set-up).
    void seatOnSlot(int seat, int slot);
    rules::RuleSet ruleSet() const;
    LudoPawnController& pawn(int seat, int index) const;
    // The current seat (of GameManager) and whether a bot plays it.
    PlayerObject* currentSeat() const;
    bool currentSeatIsBot() const;
    std::array<bool, 4> canEnterHome() const;

    // A move's pawns left their squares; each arrival reports back, and the
    // last one tells the match observer how the board stands.
    void moveStarted(int movers) { pendingArrivals_ += movers; }
    void arrivalProcessed();

    // A board on which no seat still playing could move with any die value
    // can never change again; the capture rule for entering home is then
    // lifted for the rest of the match so that it can end. Called at each
    // turn start, which every device of a match reaches with the same board.
    void liftHomeRuleIfFrozen(const GameGUIController& match);

private:
    // False (and the turn passed on after 1 s) when no usable bot table is held.
    bool botTableReady();
    float nextBotDelay() const;
    void applyRemoteRoll(const std::string& content);
    void applyRemoteMove(const std::string& content);
    void applyRemoteRemove(const std::string& content);

    int pendingArrivals_ = 0;
};

}  // namespace kestrova

#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "rules/BoardState.h"
#include "rules/FairDice.h"
#include "rules/LudoRules.h"
#include "rules/MatchReferee.h"
#include "session/IMiniGame.h"

namespace kestrova {

class GameDiceController;
class GameGUIController;
class LudoPawnController;
class PlayerObject;

// The rules controller of a match: after every roll this client acts on it
// offers the pawns the referee offers, moves on its own when the referee
// names the automatic pawn, plays the bots' steps as the referee takes them
// from the bot move table, and ends turns nobody can play. Every decision is
// the referee's; this controller owns the board the pawns are drawn on while
// they walk, and shows the rolls and moves other clients announce once the
// referee has accepted them.
class LudoGameController : public Behaviour, public IMiniGame {
public:
    // Parts of this controller's own scene (they live as long as it does).
    std::array<GameDiceController*, 4> dice{};
    GameGUIController* gUIController = nullptr;
    Node* gameBoard = nullptr;
    Node* gameBoardScaler = nullptr;
    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    int botCounter = 0;

    // The board as the pawns show it: a move reaches it as its pawns walk and
    // arrive, from the referee's outcome, while the referee is already past it.
    BoardState board;
    rules::MatchReferee referee;
    // The outcome of the move being walked.
    rules::Outcome lastMove;

    void awake() override;
    void start() override;

    void HighlightPawnsToMove(int steps);
    // Moves the pawn the referee names without a choice, at once.
    void movePawn(LudoPawnController& pawn);
    void sendFinishTurnWithDelay();
    void Unhighlight();
    void RollDiceWithDelay();

    void setMyTurn() override;
    void setOpponentTurn() override;
    void BotTurn(bool first) override;

    void OnEvent(const std::string& eventcode, const std::string& content);

    // Seats the pawns of a screen slot for a seat (match set-up).
    void seatOnSlot(int seat, int slot, const std::array<LudoPawnController*, 4>& pawns);
    // A seat left without finishing: its pawns leave the board for their yard
    // and its moves still to be shown are dropped.
    void seatLeft(int seat);
    // The match's referee, once the seats are placed.
    void startReferee(const std::vector<bool>& bots);
    // A roll or a move of `seat` put to the referee; false (and a log line) when
    // refused. An accepted move's outcome goes to `move`.
    bool takeRoll(int seat, int value);
    bool takeMove(int seat, int pawn, int dieValue, rules::Outcome& move);
    // Whether `seat` may roll now (its turn, waiting for a roll).
    bool rollDue(int seat) const;
    // Online: the dice the server drew in this match, in its order, and the
    // number of the next one.
    const std::vector<rules::fairdice::Roll>& serverRolls() const { return serverRolls_; }
    int nextServerRoll() const { return nextServerRoll_; }
    // A match given back by the server, on a match scene just built: its
    // referee (on the server's yards) becomes this one, on this device's
    // yards, the pawns stand where it says and the next die is the server's
    // `diceDrawn`.
    void resumeReferee(rules::MatchReferee restored, int diceDrawn);
    // The turn ends 1.0 s from now, unless it has already passed by then.
    void endTurnLater();
    LudoPawnController& pawn(int seat, int index) const { return *pawns_[seat][index]; }
    // The current seat (of GameManager) and whether a bot plays it.
    PlayerObject* currentSeat() const;
    bool currentSeatIsBot() const;
    std::array<bool, 4> canEnterHome() const;

    // The walked move's pawns leave their squares of the shown board for their
    // destination; each arrival reports back, and the last one tells the match
    // observer how the board stands.
    void liftMovers();
    // One of the walked move's pawns arrives on the shown board with what the
    // referee decided for it: the pawns it sent home, the joint it formed or
    // left; a joint's second pawn follows its main pawn (`skipped`), unless the
    // joint dissolved here, when the second pawn concludes the move.
    rules::Arrival land(int pawn, const rules::Outcome& move);
    void arrivalProcessed();

private:
    // The bot's move among several pawns, chosen and made once its pause is over.
    void botMoveAfterPause();
    // A pawn offered to the local player, lit until the next Unhighlight.
    void light(LudoPawnController& pawn);
    // False (and the turn passed on after 1 s) when no usable bot table is held.
    bool botTableReady();
    // A planned step of a turn that is still the one it was planned for.
    bool stillTurn(int turn, rules::Phase phase, const char* step) const;
    void applyRemoteRoll(const std::string& content);
    void applyRemoteMove(const std::string& content);
    void applyRemoteRemove(const std::string& content);

    // Another client's moves the referee has accepted while a move was still
    // walking here: shown one after another, in the order they came.
    void showQueuedMove();

    // Each seat's pawns, as seated: objects of this controller's own scene.
    std::array<std::array<LudoPawnController*, 4>, 4> pawns_{};
    std::vector<rules::fairdice::Roll> serverRolls_;
    int nextServerRoll_ = 0;
    // The server's number of the local player's roll being shown, or -1.
    int ownDrawn_ = -1;
    int pendingArrivals_ = 0;
    // The pawns lit since the last Unhighlight, each once.
    std::array<LudoPawnController*, 16> lit_{};
    int litCount_ = 0;
    std::vector<rules::Outcome> queued_;
};

}  // namespace kestrova

#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "platform/Engine.h"
#include "rules/BoardData.h"
#include "rules/MatchReferee.h"

namespace kestrova {

class LudoGameController;
class LudoPathObjectController;

// One pawn: whether it may move, its move square by square, and what happens
// when it arrives. Where it stands is kept in the match's board state; this
// controller animates it and concludes the moves its own client drives.
class LudoPawnController : public Behaviour {
public:
    std::array<LudoPathObjectController*, board::kPathLength> path{};
    int index = 0;
    int playerIndex = 0;
    bool isOnBoard = false;
    bool canMakeJoint = false;
    bool myTurn = false;
    // The match's rules controller, of this pawn's own scene (it lives as long as the pawn).
    LudoGameController* ludoController = nullptr;
    // Parts of this pawn's own node (they live as long as the pawn).
    Node* highlight = nullptr;
    Node* pawnTop = nullptr;
    Node* pawnTopMultiple = nullptr;
    std::vector<std::string> sound{"step"};
    int currentAudioSource = 0;
    std::string killedPawnSound = "capture";
    std::string inHomeSound = "home";
    float singlePathSpeed = 0.13f;
    float MoveToStartPositionSpeed = 0.25f;
    Vec2 initPosition;
    Vec2 initScale{1, 1};

    // Read from the board state.
    int currentPosition() const;
    LudoPawnController* pawnInJoint() const;
    bool inJoint() const { return partnerIndex() >= 0; }
    bool mainInJoint() const;
    // True from the start of a move until its arrival has been processed.
    bool moving() const { return moving_; }

    void awake() override;

    void MakeMove();
    void MakeMovePC();
    // Animates the last `steps` squares of the move the board state already holds.
    void MoveBySteps(int steps);
    void GoToStartPosition();
    // The picture's way home; the board state was updated by the capture.
    void GoToInitPosition();
    void MoveFinished();
    void RepositionPawns(int otherCount, int position);
    void Highlight(bool active);
    void resetScale();
    void UpdatePosition(Vec2 point);
    // Drawn where the board state has it, without a walk (a match given back):
    // first each pawn alone, then (`spread`) the pawns sharing a square spread out.
    void showStanding(bool spread);
    void setPlayerIndex(int seat) { playerIndex = seat; }

private:
    // The pawn of this seat it forms a joint with, or -1.
    int partnerIndex() const;
    void startMoving();
    // The trip between yard and board, in one step; its end is the arrival.
    void TimedStep(Vec2 from, Vec2 to, float duration, bool withSound);
    void playStepSound();
    // Drawn above the other pawns and a little larger while it walks.
    void lift();
    void showJointTop(bool joint);
    void conclude(bool mayConclude);
    // A bot moves this pawn in its own turn: the walk's end is the bot's to conclude.
    bool botMoving() const;

    bool moving_ = false;
    // A move's walk (not a way home) is under way: `walk_` is its tween.
    bool walkingMove_ = false;
    // The referee's outcome of the move this pawn walks: by its arrival the
    // controller's last move may be a later one (a move taken while it walked).
    rules::Outcome walkedMove_;
    TweenHandle walk_;
    Button* button_ = nullptr;  // this node's own: lives as long as the pawn
};

}  // namespace kestrova

/*
 * Moves a pawn's picture along its path and settles the move once the picture arrives. The board
 * state is ahead of the picture: it already holds the destination when a walk starts, so the
 * starting square is worked out backwards. A move enters through MakeMove or MakeMovePC,
 * startMoving sets off a tween for each mover, and the tween's end runs MoveFinished, which lands
 * the pawn, refreshes the pictures and passes on to conclude. The myTurn flag must be set before
 * startMoving, because it decides at the end whether the walk may conclude the turn.
 */
#include "rules/LudoPawnController.h"

#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
constexpr float kSpread = 20;     // board units over which pawns on one square are spread
constexpr float kStepScale = 1.2f;  // a walking pawn is lifted a little

GameGUIController* gui() { return GameManager::Instance().gameGUIController.get(); }
}  // namespace

// Without a controller a pawn counts as standing in the yard and partnerIndex reports no joint, so
// both can be asked before awake has run.
int LudoPawnController::currentPosition() const {
    return ludoController ? ludoController->board.position[playerIndex][index] : BoardState::kYard;
}

int LudoPawnController::partnerIndex() const {
    return ludoController ? ludoController->board.partner[playerIndex][index] : -1;
}

LudoPawnController* LudoPawnController::pawnInJoint() const {
    const int partner = partnerIndex();
    return partner < 0 ? nullptr : &ludoController->pawn(playerIndex, partner);
}

bool LudoPawnController::mainInJoint() const {
    return ludoController && ludoController->board.mainInJoint[playerIndex][index];
}

void LudoPawnController::awake() {
    if (!ludoController)
        if (Node* game = engine().find("GameSpecific")) ludoController = game->get<LudoGameController>();
    // Home point and scale are taken before any walk or lift changes the node; the way home and
    // every later resize start from them.
    initPosition = node().position;
    initScale = node().scale;
    button_ = node().get<Button>();
    if (button_) {
        // Stays off until Highlight turns it on for a move.
        button_->interactable = false;
        button_->onClick.add([this] { MakeMove(); });
    }
    canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
}

void LudoPawnController::MakeMove() {
    auto& gm = GameManager::Instance();
    auto& c = *ludoController;
    // A refused move stops here, before an event is sent or a picture moves.
    if (!c.takeMove(playerIndex, index, c.steps, c.lastMove)) return;
    // Has to precede startMoving, which halves the steps of a joint: for a six the event carries
    // 6, not 3.
    if (gm.sendsEvents())
        gm.sendEvent("51", joinFields({std::to_string(index), std::to_string(gui()->GetCurrentPlayerIndex()),
                                       std::to_string(c.steps)}));
    // Together with myTurn this lets conclude finish the turn when the walk ends.
    gm.diceShot = true;
    myTurn = true;
    c.Unhighlight();
    startMoving();
}

// With myTurn false, the walk's end concludes the turn only if botMoving holds.
void LudoPawnController::MakeMovePC() {
    myTurn = false;
    startMoving();
}

void LudoPawnController::startMoving() {
    auto& c = *ludoController;
    // Whoever moves (this device, a bot, another device), the clock of the
    // turn stands still while the pawn walks.
    gui()->PauseTimers();
    // Kept before the halving below, so that the observer hears the full value rolled.
    const int dieValue = c.steps;
    if (auto& observer = GameManager::Instance().matchObserver) observer->moveStarted(playerIndex, index, dieValue);
    if (inJoint()) c.steps /= 2;
    // Where the referee has sent them; the main pawn first, so that its arrival is processed first.
    const rules::MoveStart& m = c.lastMove.movers;
    c.liftMovers();
    for (int k = 0; k < m.count; ++k) {
        auto& mover = c.pawn(playerIndex, m.movers[k].pawn);
        // Both pawns of a joint get the flag, since either may be the one whose arrival concludes
        // the move.
        mover.myTurn = myTurn;
        mover.moving_ = true;
        mover.walkingMove_ = true;
        mover.walkedMove_ = c.lastMove;
        mover.isOnBoard = true;
        // The walk's length comes from the referee's squares, not from the die: from 10 to 13 is
        // three steps.
        if (m.movers[k].from == BoardState::kYard)
            mover.GoToStartPosition();
        else
            mover.MoveBySteps(m.movers[k].to - m.movers[k].from);
    }
}

void LudoPawnController::MoveBySteps(int steps) {
    const int to = currentPosition();
    // With the pawn already at 13 in the board state and three steps to show, the walk starts at
    // 10.
    const int from = to - steps;
    // Closes the gap among the pawns left behind. It must come before lift, because it brings each
    // of them to the front and would cover the walker.
    RepositionPawns(path[from]->count(), from);
    lift();
    // One square after another, each in singlePathSpeed with its own step sound.
    walk_ = engine().stepTween(
        *this, steps, singlePathSpeed, [this](int) { playStepSound(); },
        [this, from](int i, float k) {
            // Step i covers one pair of neighbouring squares: from 10, i = 0 runs from 10 to 11
            // and i = 2 ends on 13.
            UpdatePosition(lerp(path[from + i]->node().position, path[from + i + 1]->node().position, k));
        },
        [this] { MoveFinished(); });
}

void LudoPawnController::GoToStartPosition() {
    lift();
    TimedStep(initPosition, path[0]->node().position, MoveToStartPositionSpeed, true);
}

void LudoPawnController::GoToInitPosition() {
    if (walkingMove_) {
        // Its seat left while it walked: the walk ends here, counted as arrived.
        engine().cancelTween(walk_);
        walkingMove_ = false;
        ludoController->arrivalProcessed();
    }
    engine().audio().play(killedPawnSound);
    isOnBoard = false;
    showJointTop(false);
    moving_ = true;
    lift();
    // This trip ends in MoveFinished too, which restores the scale and then returns, as the board
    // state has the pawn in the yard.
    TimedStep(node().position, initPosition, MoveToStartPositionSpeed, false);
}

void LudoPawnController::lift() {
    node().setAsLastSibling();
    // Scaled from initScale rather than the current scale, so lifting twice doesn't enlarge the
    // pawn twice.
    node().scale = {initScale.x * kStepScale, initScale.y * kStepScale};
}

void LudoPawnController::TimedStep(Vec2 from, Vec2 to, float duration, bool withSound) {
    if (withSound) playStepSound();
    walk_ = engine().tween(*this, from, to, duration, [this](Vec2 p) { UpdatePosition(p); }, [this] { MoveFinished(); });
}

void LudoPawnController::playStepSound() {
    // Also keeps the modulo below from dividing by zero; two sounds would alternate 0, 1, 0, 1.
    if (sound.empty()) return;
    engine().audio().play(sound[static_cast<std::size_t>(currentAudioSource) % sound.size()]);
    ++currentAudioSource;
}

void LudoPawnController::MoveFinished() {
    resetScale();
    moving_ = false;
    walkingMove_ = false;
    auto& c = *ludoController;
    if (currentPosition() == BoardState::kYard) return;  // back in the yard after a capture

    const int partner = partnerIndex();  // a joint that dissolves here forgets it
    const rules::Arrival a = c.land(index, walkedMove_);
    auto& gm = GameManager::Instance();
    for (int k = 0; k < a.sentHomeCount; ++k)
        c.pawn(BoardState::seatOf(a.sentHome[k]), BoardState::pawnOf(a.sentHome[k])).GoToInitPosition();
    // A capture can open the home column, so the seat's flag is refreshed from the referee and its
    // lock picture hidden.
    if (a.captured) {
        auto& seat = *gm.playerObjects[playerIndex];
        seat.canEnterHome = c.referee.canEnterHome()[static_cast<std::size_t>(playerIndex)];
        if (seat.homeLockObjects) seat.homeLockObjects->setActive(false);
    }
    if (a.jointFormed) {
        showJointTop(true);
        pawnInJoint()->showJointTop(true);
    }
    if (a.jointDissolved) {
        showJointTop(false);
        c.pawn(playerIndex, partner).showJointTop(false);
    }
    const int position = currentPosition();
    if (a.skipped) {
        c.arrivalProcessed();
        return;  // a joint's second pawn: its main pawn's arrival did the work
    }
    // A joint stands in the middle of its square; single pawns are spread out with the others
    // there.
    if (inJoint())
        UpdatePosition(path[position]->node().position);
    else
        RepositionPawns(path[position]->count(), position);
    c.arrivalProcessed();

    if (a.atGoal) engine().audio().play(inHomeSound);
    const bool drives = myTurn || botMoving();
    if (drives && a.atGoal) ++c.currentSeat()->finishedPawns;
    if (a.mayConclude) {
        // What follows is the referee's: the seat has finished, or rolls again, or its turn ends.
        const rules::Outcome& move = walkedMove_;
        // The seat has just finished: returning here skips conclude, so no further roll is
        // offered.
        if (drives && move.placedCount > 0 && move.placed[0].seat == playerIndex) {
            gui()->FinishedGame();
            return;
        }
        // Must be set before conclude, which reads it to choose between another roll and the
        // turn's end.
        c.nextShotPossible = move.extraRoll;
    }
    conclude(a.mayConclude);
}

void LudoPawnController::conclude(bool mayConclude) {
    auto& c = *ludoController;
    const auto& gm = GameManager::Instance();
    const bool drives = (myTurn && gm.diceShot) || botMoving();
    // Someone else concludes this move, or the joint's other pawn will; only the clock that
    // startMoving paused is set going again.
    if (!mayConclude || !drives) {
        gui()->restartTimer();
        return;
    }
    if (c.nextShotPossible) {
        c.currentSeat()->dice->EnableShot();
        gui()->restartTimer();
    } else {
        c.endTurnLater();
    }
}

bool LudoPawnController::botMoving() const {
    // The seat's own turn still: another device's move can end here after its
    // turn has passed, to a bot whose turn is not this walk's to conclude.
    return ludoController->currentSeatIsBot() && gui()->GetCurrentPlayerIndex() == playerIndex;
}

// Here otherCount is the number of pawns listed on the square, and must not exceed that list.
// Other seats' pawns come first, latest arrival first, then this player's own in order of arrival.
// As each is brought to the front in turn, the own pawns end up on top: A, B, mine becomes B, A,
// mine.
void LudoPawnController::RepositionPawns(int otherCount, int position) {
    if (otherCount <= 0) return;
    auto& c = *ludoController;
    const LudoPathObjectController& square = *path[position];
    const auto& standing = c.board.squares[static_cast<std::size_t>(square.id())].pawns;
    const int me = GameManager::Instance().myPlayerIndex;
    std::array<std::uint8_t, 16> order{};
    int n = 0;
    for (int i = otherCount - 1; i >= 0; --i)
        if (BoardState::seatOf(standing[static_cast<std::size_t>(i)]) != me) order[n++] = standing[static_cast<std::size_t>(i)];
    for (int i = 0; i < otherCount; ++i)
        if (BoardState::seatOf(standing[static_cast<std::size_t>(i)]) == me) order[n++] = standing[static_cast<std::size_t>(i)];
    // Each pawn gets an equal slot and stands in its middle: two pawns have slots of 10 and stand
    // at -5 and +5. Every listed pawn lands in exactly one of the loops above, so n is at least 1.
    const float w = kSpread / static_cast<float>(n);
    // One pawn keeps its full size, two shrink to 0.95 and four to 0.85.
    const float scale = 1.05f - 0.05f * static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
        const std::uint8_t code = order[static_cast<std::size_t>(k)];
        LudoPawnController& p = c.pawn(BoardState::seatOf(code), BoardState::pawnOf(code));
        p.UpdatePosition(square.node().position + Vec2{-kSpread / 2 + w * (static_cast<float>(k) + 0.5f), 0});
        p.node().scale = {p.initScale.x * scale, p.initScale.y * scale};
        p.node().setAsLastSibling();
    }
}

// The first pass must reach all pawns before the second starts, since it centres each pawn and
// would undo a spread. The second relies on isOnBoard from the first; pawns sharing a square
// repeat the same layout.
void LudoPawnController::showStanding(bool spread) {
    const int at = currentPosition();
    if (!spread) {
        isOnBoard = at != BoardState::kYard;
        showJointTop(inJoint());
        UpdatePosition(isOnBoard ? path[static_cast<std::size_t>(at)]->node().position : initPosition);
        return;
    }
    // As an arrival leaves them: a joint in the square's middle, single pawns side by side.
    if (isOnBoard && !inJoint()) RepositionPawns(path[static_cast<std::size_t>(at)]->count(), at);
}

void LudoPawnController::Highlight(bool active) {
    // In a bot's turn neither the button nor the marker comes on, so a player can't tap its pawns.
    const bool on = active && !ludoController->currentSeatIsBot();
    if (button_) button_->interactable = on;
    if (highlight) highlight->setActive(on);
}

void LudoPawnController::resetScale() { node().scale = initScale; }

void LudoPawnController::UpdatePosition(Vec2 point) { node().position = point; }

void LudoPawnController::showJointTop(bool joint) {
    if (pawnTop) pawnTop->setActive(!joint);
    if (pawnTopMultiple) pawnTopMultiple->setActive(joint);
}

}  // namespace kestrova

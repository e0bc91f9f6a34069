/*
 * Answers a square's pawn count from the board state on every call.
 */
#include "rules/LudoPathObjectController.h"

#include "rules/BoardState.h"

namespace kestrova {

int LudoPathObjectController::count() const { return board_->squares[squareId_].count; }

}  // namespace kestrova

#include "rules/LudoPathObjectController.h"

#include "rules/BoardState.h"

namespace kestrova {

int LudoPathObjectController::count() const { return board_->squares[squareId_].count; }

int LudoPathObjectController::pawnAt(int i) const { return board_->squares[squareId_].pawns[i]; }

}  // namespace kestrova

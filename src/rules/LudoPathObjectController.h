#pragma once
#include "platform/Node.h"

namespace kestrova {

struct BoardState;

// One square of the board: an invisible marker at the square's point. Which
// pawns stand on it is kept in the match's board state (added on arrival,
// removed on leaving or capture), so rules and pictures never disagree.
class LudoPathObjectController : public Component {
public:
    LudoPathObjectController(const BoardState& board, int squareId, bool isProtected)
        : isProtectedPlace(isProtected), board_(&board), squareId_(squareId) {}

    bool isProtectedPlace;
    int id() const { return squareId_; }
    int count() const;
    // Code (seat * 4 + pawn) of the i-th pawn standing here, earliest arrival first.
    int pawnAt(int i) const;

private:
    const BoardState* board_;
    int squareId_;
};

}  // namespace kestrova

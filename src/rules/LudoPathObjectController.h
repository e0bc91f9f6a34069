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
    // How many pawns stand here (which ones: the board state's square `id()`).
    int count() const;

private:
    const BoardState* board_;
    int squareId_;
};

}  // namespace kestrova

/*
 * Links and unlinks joints and counts a seat's pawns on a square; joint changes write both pawns'
 * entries and leave positions and square lists alone.
 */
#include "rules/BoardState.h"

namespace kestrova {

void BoardState::join(int seat, int main, int other) {
    partner[seat][main] = static_cast<std::int8_t>(other);
    partner[seat][other] = static_cast<std::int8_t>(main);
    mainInJoint[seat][main] = true;
    mainInJoint[seat][other] = false;
}

void BoardState::split(int seat, int pawn) {
    // The pawn must be in a joint: a partner of -1 would index outside the row.
    const int other = partner[seat][pawn];
    partner[seat][pawn] = partner[seat][other] = -1;
    mainInJoint[seat][pawn] = mainInJoint[seat][other] = false;
}

int BoardState::countOnSquare(int square, int seat) const {
    const SquareList& s = squares[square];
    int n = 0;
    for (int i = 0; i < s.count; ++i) n += seatOf(s.pawns[i]) == seat;
    return n;
}

}  // namespace kestrova

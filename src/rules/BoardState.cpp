#include "rules/BoardState.h"

namespace kestrova {

int BoardState::pawnsAtGoal(int seat) const {
    int n = 0;
    for (auto p : position[seat]) n += p == kGoal;
    return n;
}

void BoardState::join(int seat, int main, int other) {
    partner[seat][main] = static_cast<std::int8_t>(other);
    partner[seat][other] = static_cast<std::int8_t>(main);
    mainInJoint[seat][main] = true;
    mainInJoint[seat][other] = false;
}

void BoardState::split(int seat, int pawn) {
    const int other = partner[seat][pawn];
    partner[seat][pawn] = partner[seat][other] = -1;
    mainInJoint[seat][pawn] = mainInJoint[seat][other] = false;
}

void BoardState::addPawn(int square, int seat, int pawn) {
    SquareList& s = squares[square];
    if (s.count < s.pawns.size()) s.pawns[s.count++] = code(seat, pawn);
}

void BoardState::removePawn(int square, int seat, int pawn) {
    SquareList& s = squares[square];
    const std::uint8_t c = code(seat, pawn);
    for (int i = 0; i < s.count; ++i) {
        if (s.pawns[i] != c) continue;
        for (int j = i + 1; j < s.count; ++j) s.pawns[j - 1] = s.pawns[j];
        --s.count;
        return;
    }
}

int BoardState::countOnSquare(int square, int seat) const {
    const SquareList& s = squares[square];
    int n = 0;
    for (int i = 0; i < s.count; ++i) n += seatOf(s.pawns[i]) == seat;
    return n;
}

}  // namespace kestrova

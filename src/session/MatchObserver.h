#pragma once
#include <array>
#include <span>
#include <string>
#include <vector>

#include "session/Enums.h"

namespace kestrova {

struct BoardState;

// Told of every step of a match as this device plays it: the match record,
// replays and cross-device checks listen here. Offline and online alike.
class MatchObserver {
public:
    virtual ~MatchObserver() = default;
    virtual void matchStarted(MyGameMode mode, const BoardState& board, const std::vector<bool>& bots) = 0;
    virtual void turnGiven(int seat) = 0;
    // After a roll's pawns were offered; `movable` in the seat's pawn order.
    virtual void rolled(int seat, int value, std::span<const int> movable) = 0;
    // `steps` is the die value before any halving for a joint.
    virtual void moveStarted(int seat, int pawn, int steps) = 0;
    // Once a move's arrivals (partner and captured pawns included) are processed.
    virtual void boardSettled(const BoardState& board, const std::array<bool, 4>& canEnterHome) = 0;
    virtual void timedOut(int seat) = 0;
    virtual void seatFinished(int seat, int place) = 0;
    virtual void matchEnded(const std::vector<int>& places, const std::string& hash) = 0;
};

}  // namespace kestrova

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
// Every step is optional: a listener takes the ones it needs.
class MatchObserver {
public:
    virtual ~MatchObserver() = default;
    virtual void matchStarted(MyGameMode /*mode*/, const BoardState& /*board*/, const std::vector<bool>& /*bots*/) {}
    // The bot move table the match starts with, when it has one.
    virtual void botTableRead(const std::vector<int>& /*values*/, const std::vector<float>& /*delays*/) {}
    virtual void turnGiven(int /*seat*/) {}
    // After a roll's pawns were offered; `movable` in the seat's pawn order;
    // `drawn` the game server's number of the die it drew (online, a person's
    // roll), -1 for a die of this device or of the bot move table.
    virtual void rolled(int /*seat*/, int /*value*/, std::span<const int> /*movable*/, int /*drawn*/) {}
    // Online: the server's commitment to the match's dice seed, and the seed.
    virtual void diceCommitted(const std::string& /*commitment*/) {}
    virtual void diceRevealed(const std::string& /*seed*/) {}
    // `steps` is the die value before any halving for a joint.
    virtual void moveStarted(int /*seat*/, int /*pawn*/, int /*steps*/) {}
    // Once a move's arrivals (partner and captured pawns included) are processed.
    virtual void boardSettled(const BoardState& /*board*/, const std::array<bool, 4>& /*canEnterHome*/) {}
    virtual void timedOut(int /*seat*/) {}
    virtual void seatFinished(int /*seat*/, int /*place*/) {}
    virtual void matchEnded(const std::vector<int>& /*places*/, const std::string& /*hash*/) {}
};

}  // namespace kestrova

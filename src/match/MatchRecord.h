#pragma once
#include <ostream>

#include "session/MatchObserver.h"

namespace kestrova {

// Writes a match as JSON lines, one object a line, so that it can be
// replayed and checked move by move on any device:
//   {"t":"match",...} {"t":"table",...} {"t":"turn",...} {"t":"roll",...} {"t":"move",...}
//   {"t":"board",...} {"t":"timeout",...} {"t":"finish",...} {"t":"end",...}
// and, online, {"t":"dice","commitment":..} and {"t":"seed","seed":..}, with
// the server's number "n" on each roll it drew.
class MatchRecord : public MatchObserver {
public:
    explicit MatchRecord(std::ostream& out) : out_(out) {}

    void matchStarted(MyGameMode mode, const BoardState& board, const std::vector<bool>& bots) override;
    void botTableRead(const std::vector<int>& values, const std::vector<float>& delays) override;
    void turnGiven(int seat) override;
    void rolled(int seat, int value, std::span<const int> movable, int drawn) override;
    void diceCommitted(const std::string& commitment) override;
    void diceRevealed(const std::string& seed) override;
    void moveStarted(int seat, int pawn, int steps) override;
    void boardSettled(const BoardState& board, const std::array<bool, 4>& canEnterHome) override;
    void timedOut(int seat) override;
    void seatFinished(int seat, int place) override;
    void matchEnded(const std::vector<int>& places, const std::string& hash) override;

private:
    std::ostream& out_;
};

}  // namespace kestrova

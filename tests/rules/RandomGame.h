#pragma once
// A whole game driven only by the pure rules: seeded die values, a seeded
// choice among the movable pawns, and the turn rules (another roll for a six,
// a capture or a pawn at the goal; the turn ends on a third six). Used by the
// property tests and by the rules benchmark for realistic positions.
#include <array>
#include <cstdint>
#include <random>

#include "rules/LudoRules.h"

namespace kestrova::rules::sim {

struct Choice {
    int seat = 0;
    int roll = 0;
    int pawn = -1;  // -1 when no pawn may move
};

class RandomGame {
public:
    RandomGame(MyGameMode mode, int seats, std::uint32_t seed, std::array<int, 4> slots = {0, 1, 2, 3})
        : mode_(mode), rules_(RuleSet::of(mode, mode != MyGameMode::Classic)), rng_(seed) {
        board_.seats = seats;
        board_.slotOfSeat = slots;
    }

    const BoardState& board() const { return board_; }
    const RuleSet& rules() const { return rules_; }
    const std::array<bool, 4>& canEnterHome() const { return canEnterHome_; }
    int current() const { return current_; }

    bool finished(int seat) const {
        return board_.pawnsAtGoal(seat) >= (mode_ == MyGameMode::Quick ? 1 : 4);
    }
    bool over() const {
        int playing = 0;
        for (int s = 0; s < board_.seats; ++s) playing += !finished(s);
        return playing <= 1;
    }

    // Rolls the current seat's die and picks one of the pawns that may move;
    // a third six in a row offers none.
    Choice roll() {
        Choice c{current_, static_cast<int>(rng_() % 6) + 1, -1};
        if (c.roll == 6 && sixes_ == 2) return c;
        std::array<int, 4> movable{};
        int n = 0;
        for (int p = 0; p < 4; ++p)
            if (canMove(board_, rules_, c.seat, p, c.roll, canEnterHome_[c.seat])) movable[n++] = p;
        if (n > 0) c.pawn = movable[rng_() % n];
        return c;
    }

    // Plays a roll: the move with its arrivals (main pawn first), then whose turn it is.
    void play(const Choice& c) {
        sixes_ = c.roll == 6 ? sixes_ + 1 : 0;
        bool again = false;  // a roll that moves nothing ends the turn, a six too
        if (c.pawn >= 0) {
            again = c.roll == 6;
            const MoveStart m = startMove(board_, c.seat, c.pawn, c.roll);
            for (int i = 0; i < m.count; ++i) {
                const Arrival a = arrive(board_, rules_, c.seat, m.movers[i].pawn);
                if (a.captured) canEnterHome_[c.seat] = true;
                again = again || a.captured || a.atGoal;
            }
        }
        if (finished(c.seat) || !again) passTurn();
    }

private:
    void passTurn() {
        sixes_ = 0;
        for (int i = 0; i < board_.seats; ++i) {
            current_ = (current_ + 1) % board_.seats;
            if (!finished(current_)) return;
        }
    }

    MyGameMode mode_;
    RuleSet rules_;
    BoardState board_;
    std::array<bool, 4> canEnterHome_{};
    int current_ = 0;
    int sixes_ = 0;
    std::mt19937 rng_;
};

}  // namespace kestrova::rules::sim

#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "rules/BoardState.h"
#include "session/Enums.h"

namespace kestrova::rules {

// What the mode switches on.
struct RuleSet {
    bool joints = false;                 // Master: two pawns of a seat form a joint
    bool needKillToEnterHome = false;    // Master, Quick: capture before entering home
    bool quick = false;                  // Quick: the bot scores differently
    static RuleSet of(MyGameMode mode, bool needToKillOpponentToEnterHome);
};

// Whether a seat's pawn may move by a die value (1..6).
bool canMove(const BoardState& b, const RuleSet& r, int seat, int pawn, int steps, bool canEnterHome);
// canMove for each pawn of the seat at once: bit p set when pawn p may move.
unsigned movablePawns(const BoardState& b, const RuleSet& r, int seat, int steps, bool canEnterHome);
// Whether any pawn of the seat may move by some die value.
bool canMoveAny(const BoardState& b, const RuleSet& r, int seat, bool canEnterHome);

// Squares a pawn walks for a die value: halved (rounded down) inside a joint.
int stepsFor(const BoardState& b, int seat, int pawn, int steps);

struct Mover {
    std::int8_t pawn;
    std::int8_t from;  // path index, -1 from the yard
    std::int8_t to;
};
struct MoveStart {
    std::int8_t count = 0;
    std::array<Mover, 2> movers{};  // a joint's main pawn first: its arrival is processed first
};
// Takes the moving pawn (and its joint partner) off their square and sets
// their destination; they are added to the destination square on arrival.
MoveStart startMove(BoardState& b, int seat, int pawn, int steps);

struct Arrival {
    bool skipped = false;        // a joint's second pawn: the main pawn's arrival did the work
    bool mayConclude = true;     // false for a joint that dissolved on a protected square
    bool captured = false;       // the mover's seat captured: it rolls again and may enter home
    bool jointFormed = false;
    int jointWith = -1;          // the pawn of its own seat it formed the joint with
    bool jointDissolved = false;
    bool atGoal = false;
    int sentHomeCount = 0;
    std::array<std::uint8_t, 4> sentHome{};  // pawn codes sent back to their yards
};
// Adds an arrived pawn to its square and applies captures and joints.
Arrival arrive(BoardState& b, const RuleSet& r, int seat, int pawn);

// What a whole move did: the pawns that walk and where (a joint's main pawn
// first), the pawns sent home (codes seat * 4 + pawn) on the main pawn's
// arrival, joints, the goal. A match's Outcome carries it for an accepted move.
struct MoveEffects {
    MoveStart movers;
    std::int8_t capturedCount = 0;
    std::array<std::uint8_t, 8> captured{};
    std::int8_t jointWith = -1;  // the pawn of its own seat the mover formed a joint with
    bool jointFormed = false;
    bool jointDissolved = false;
    bool atGoal = false;
};
// A move applied at once, for a caller that shows no walk (the referee):
// startMove, then each mover's arrival in turn, summed up into `out`, which
// is as MoveEffects{} leaves it.
void applyMove(BoardState& b, const RuleSet& r, int seat, int pawn, int steps, MoveEffects& out);

// Sends a pawn (and its joint partner) back to the yard, off any square.
// Returns how many pawns went home, writing their codes into `out`.
int sendHome(BoardState& b, int seat, int pawn, std::uint8_t* out = nullptr);

// The bot's value of a move.
int moveScore(const BoardState& b, const RuleSet& r, int seat, int pawn, int steps, bool canEnterHome);
// The bot's choice among pawns that may move: the highest moveScore, the
// earliest listed on equal scores; -1 for none.
int bestMove(const BoardState& b, const RuleSet& r, int seat, std::span<const int> pawns, int steps, bool canEnterHome);

// Hash of what every device of a match knows alike: positions, joints, pawns
// at the goal, capture flags and whose turn it is.
std::uint64_t boardHash(const BoardState& b, const std::array<bool, 4>& canEnterHome, int currentSeat);
std::string hashText(std::uint64_t hash);

// Empty when the board is consistent; otherwise what is wrong. Valid only
// while no pawn is moving (a moving pawn stands on no square).
std::string checkInvariants(const BoardState& b);

}  // namespace kestrova::rules

#include "rules/LudoRules.h"

#include <algorithm>
#include <cstdio>

namespace kestrova::rules {

namespace {
constexpr int L = board::kPathLength;

bool isProtected(int square) { return board::isProtected(square); }

bool firstInJoint(const BoardState& b, const BoardState::SquareList& s) {
    if (s.count == 0) return false;
    const auto first = s.pawns[0];
    return b.inJoint(BoardState::seatOf(first), BoardState::pawnOf(first));
}

bool listed(const BoardState::SquareList& s, std::uint8_t code) {
    for (int i = 0; i < s.count; ++i)
        if (s.pawns[i] == code) return true;
    return false;
}

// The furthest path index a seat's pawns may reach: the goal, or before a
// capture that the rule asks for, the square before the home column.
int furthest(const RuleSet& r, bool canEnterHome) { return r.needKillToEnterHome && !canEnterHome ? L - 7 : L - 1; }

// canMove on a board without joints, for a pawn at path index `p`: nothing
// blocks the way. Inline in the loops of a roll's offers and the frozen-board check.
bool plainMovable(int p, int steps, int last) {
    // A yard pawn comes out with a six, whatever stands on the start square.
    if (p == BoardState::kYard) return steps == 6;
    return p != L - 1 && p + steps <= last;  // only an exact value brings a pawn home
}

// Whether a joint stands first on a square with more than one pawn: it
// blocks the way for everyone, its own seat included.
bool blockade(const BoardState& b, const BoardState::SquareList& sq) { return sq.count > 1 && firstInJoint(b, sq); }

// canMove, told the furthest index, on a board that may hold joints. Inline
// in its loops (each pawn of a roll, each value of the frozen-board check):
// the compiler would otherwise call it there.
[[gnu::always_inline]] inline bool movable(const BoardState& b, int seat, int pawn, int steps, int last) {
    const int p = b.position[seat][pawn];
    if (p == BoardState::kYard) return steps == 6;
    const auto& path = board::path(b.slotOfSeat[seat]);
    const bool joint = b.inJoint(seat, pawn);
    if (!joint && steps > 0) {
        // A single pawn needs its own way first (which keeps it on its path),
        // then no blockade up to its destination, that one included.
        if (!plainMovable(p, steps, last)) return false;
        for (int i = 1; i <= steps; ++i)
            if (blockade(b, b.squares[path[p + i]])) return false;
        return true;
    }
    if (joint && steps % 2 != 0) return false;
    const int s = joint ? steps / 2 : steps;
    if (p + s < L) {
        const auto& dest = b.squares[path[p + s]];
        // A joint may land on another seat's joint, even through a blockade, never on its own seat's.
        if (dest.count == 2 && firstInJoint(b, dest)) return joint && BoardState::seatOf(dest.pawns[0]) != seat;
    }
    for (int i = 1; i <= s && p + i < L; ++i)
        if (blockade(b, b.squares[path[p + i]])) return false;
    return plainMovable(p, s, last);
}
}  // namespace

RuleSet RuleSet::of(MyGameMode mode, bool needToKillOpponentToEnterHome) {
    return {mode == MyGameMode::Master, needToKillOpponentToEnterHome, mode == MyGameMode::Quick};
}

int stepsFor(const BoardState& b, int seat, int pawn, int steps) {
    return b.inJoint(seat, pawn) ? steps / 2 : steps;
}

bool canMove(const BoardState& b, const RuleSet& r, int seat, int pawn, int steps, bool canEnterHome) {
    const int last = furthest(r, canEnterHome);
    return b.hasJoints() ? movable(b, seat, pawn, steps, last) : plainMovable(b.position[seat][pawn], steps, last);
}

namespace {
// movablePawns on a board that holds a joint somewhere. Not inline, so that
// the joint-free roll's loop saves and restores no registers.
[[gnu::noinline]] unsigned jointMovablePawns(const BoardState& b, int seat, int steps, int last) {
    unsigned mask = 0;
    for (int p = 0; p < 4; ++p) mask |= static_cast<unsigned>(movable(b, seat, p, steps, last)) << p;
    return mask;
}
}  // namespace

unsigned movablePawns(const BoardState& b, const RuleSet& r, int seat, int steps, bool canEnterHome) {
    const int last = furthest(r, canEnterHome);
    if (b.hasJoints()) return jointMovablePawns(b, seat, steps, last);
    const auto& at = b.position[seat];
    unsigned mask = 0;
    for (int p = 0; p < 4; ++p) mask |= static_cast<unsigned>(plainMovable(at[p], steps, last)) << p;
    return mask;
}

bool canMoveAny(const BoardState& b, const RuleSet& r, int seat, bool canEnterHome) {
    const int last = furthest(r, canEnterHome);
    const bool joints = b.hasJoints();
    for (int p = 0; p < 4; ++p) {
        const int at = b.position[seat][p];
        // Certain answers without trying each value: a yard pawn comes out with
        // a six, a pawn at the goal never moves again, and a single pawn that
        // can walk at all can walk one square (a longer walk passes that one).
        if (at == BoardState::kYard) return true;
        if (at == L - 1) continue;
        if (!joints) {
            if (at + 1 <= last) return true;
            continue;
        }
        if (!b.inJoint(seat, p)) {
            if (movable(b, seat, p, 1, last)) return true;
            continue;
        }
        for (int steps = 2; steps <= 6; steps += 2)  // a joint walks by even values only
            if (movable(b, seat, p, steps, last)) return true;
    }
    return false;
}

int sendHome(BoardState& b, int seat, int pawn, std::uint8_t* out) {
    const int partner = b.partner[seat][pawn];
    int n = 0;
    for (int q : {pawn, partner}) {
        if (q < 0) continue;
        const int p = b.position[seat][q];
        if (p >= 0) b.removePawn(b.squareAt(seat, p), seat, q);
        b.position[seat][q] = BoardState::kYard;
        b.partner[seat][q] = -1;
        b.mainInJoint[seat][q] = false;
        if (out) out[n] = BoardState::code(seat, q);
        ++n;
    }
    return n;
}

namespace {

// startMove into an empty `m`, and arrive into a fresh `a`: inline here in
// applyMove, the referee's whole move, and in the public calls below.
inline void startInto(BoardState& b, int seat, int pawn, int steps, MoveStart& m) {
    auto& at = b.position[seat];
    const int p = at[pawn];
    if (p == BoardState::kYard) {
        at[pawn] = 0;
        m.movers[static_cast<std::size_t>(m.count++)] = {static_cast<std::int8_t>(pawn), -1, 0};
        return;
    }
    const int s = stepsFor(b, seat, pawn, steps);
    const auto& path = board::path(b.slotOfSeat[seat]);
    const auto walk = [&](int q) {
        const int from = at[q];
        // Another client's move is not checked here; it still never walks past the goal, nor back.
        const int to = std::clamp(from + s, from, L - 1);
        b.removePawn(path[from], seat, q);
        at[q] = static_cast<std::int8_t>(to);
        m.movers[static_cast<std::size_t>(m.count++)] = {static_cast<std::int8_t>(q), static_cast<std::int8_t>(from),
                                                          static_cast<std::int8_t>(to)};
    };
    const int partner = b.partner[seat][pawn];
    if (partner < 0) {
        walk(pawn);
    } else if (b.mainInJoint[seat][pawn]) {
        walk(pawn);
        walk(partner);
    } else {
        walk(partner);
        walk(pawn);
    }
}

// An arrival on an unprotected square that others hold: captures and joints.
void meet(BoardState& b, const RuleSet& r, int seat, int pawn, int square, Arrival& a) {
    // The others, latest arrival first, as they stood when this pawn arrived.
    const BoardState::SquareList before = b.squares[square];
    for (int i = before.count - 2; i >= 0; --i) {
        const std::uint8_t other = before.pawns[i];
        if (!listed(b.squares[square], other)) continue;  // gone home with a captured partner
        const int otherSeat = BoardState::seatOf(other), otherPawn = BoardState::pawnOf(other);
        if (otherSeat == seat) {
            // A joint is a pair: a pawn already in one is not taken from its partner.
            if (r.joints && !b.inJoint(seat, pawn) && !b.inJoint(seat, otherPawn)) {
                b.join(seat, pawn, otherPawn);
                a.jointFormed = true;
                a.jointWith = otherPawn;
            }
            continue;
        }
        if (b.countOnSquare(square, otherSeat) == 1 || r.joints) {
            a.captured = true;
            a.sentHomeCount += sendHome(b, otherSeat, otherPawn, a.sentHome.data() + a.sentHomeCount);
        }
    }
}

inline void arriveInto(BoardState& b, const RuleSet& r, int seat, int pawn, Arrival& a) {
    const int pos = b.position[seat][pawn];
    if (pos < 0) {
        a.skipped = true;
        return;
    }
    const int square = b.squareAt(seat, pos);
    b.addPawn(square, seat, pawn);
    a.atGoal = pos == L - 1;
    if (b.inJoint(seat, pawn) && !b.mainInJoint[seat][pawn]) {
        a.skipped = true;
        return;
    }
    if (isProtected(square)) {
        if (b.inJoint(seat, pawn)) {
            // A joint splits on a protected square; its other pawn concludes the move.
            b.split(seat, pawn);
            a.jointDissolved = true;
            a.mayConclude = false;
        }
        return;
    }
    if (b.squares[square].count > 1) meet(b, r, seat, pawn, square, a);
}

}  // namespace

MoveStart startMove(BoardState& b, int seat, int pawn, int steps) {
    MoveStart m;
    startInto(b, seat, pawn, steps, m);
    return m;
}

Arrival arrive(BoardState& b, const RuleSet& r, int seat, int pawn) {
    Arrival a;
    arriveInto(b, r, seat, pawn, a);
    return a;
}

void applyMove(BoardState& b, const RuleSet& r, int seat, int pawn, int steps, MoveEffects& out) {
    startInto(b, seat, pawn, steps, out.movers);
    for (int k = 0; k < out.movers.count; ++k) {
        Arrival a;
        arriveInto(b, r, seat, out.movers.movers[static_cast<std::size_t>(k)].pawn, a);
        if (!a.atGoal && !a.jointDissolved && !a.jointFormed && a.sentHomeCount == 0) continue;  // the usual arrival
        for (int c = 0; c < a.sentHomeCount && out.capturedCount < static_cast<int>(out.captured.size()); ++c)
            out.captured[static_cast<std::size_t>(out.capturedCount++)] = a.sentHome[static_cast<std::size_t>(c)];
        if (a.jointFormed) out.jointWith = static_cast<std::int8_t>(a.jointWith);
        out.jointFormed = out.jointFormed || a.jointFormed;
        out.jointDissolved = out.jointDissolved || a.jointDissolved;
        out.atGoal = out.atGoal || a.atGoal;
    }
}

namespace {

// moveScore, inline in the bot's choice among several pawns.
inline int score(const BoardState& b, const RuleSet& r, int seat, int pawn, int steps, bool canEnterHome) {
    const int p = b.position[seat][pawn];
    if (p == BoardState::kYard) return steps == 6 ? 300 : 0;
    if (r.quick && canEnterHome) return 500;
    const int dest = p + stepsFor(b, seat, pawn, steps);
    if (dest > L - 1) return 0;  // never offered: such a move is illegal
    if (dest == L - 1) return 1000;
    const auto& path = board::path(b.slotOfSeat[seat]);
    const int here = path[p], there = path[dest];
    if (!isProtected(here) && isProtected(there)) return 400;
    const auto& sq = b.squares[there];
    bool other = false;
    for (int i = 0; i < sq.count; ++i) {
        if (BoardState::seatOf(sq.pawns[i]) == seat) return 700;  // joining its own pawns comes first
        other = true;
    }
    if (other) return 500;
    if (isProtected(here)) return -100;
    return 0;
}

}  // namespace

int moveScore(const BoardState& b, const RuleSet& r, int seat, int pawn, int steps, bool canEnterHome) {
    return score(b, r, seat, pawn, steps, canEnterHome);
}

int bestMove(const BoardState& b, const RuleSet& r, int seat, std::span<const int> pawns, int steps, bool canEnterHome) {
    int best = -1, bestScore = 0;
    for (const int p : pawns) {
        const int value = score(b, r, seat, p, steps, canEnterHome);
        if (best < 0 || value > bestScore) {
            best = p;
            bestScore = value;
        }
    }
    return best;
}

std::uint64_t boardHash(const BoardState& b, const std::array<bool, 4>& canEnterHome, int currentSeat) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](int v) {
        h ^= static_cast<std::uint8_t>(v);
        h *= 0x100000001b3ull;
    };
    mix(b.seats);
    for (int s = 0; s < b.seats; ++s) {
        for (int p = 0; p < 4; ++p) {
            mix(b.position[s][p]);
            mix(b.partner[s][p]);
        }
        mix(b.pawnsAtGoal(s));
        mix(canEnterHome[s]);
    }
    mix(currentSeat);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

std::string hashText(std::uint64_t hash) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}

std::string checkInvariants(const BoardState& b) {
    int listedTotal = 0;
    for (const auto& sq : b.squares) {
        listedTotal += sq.count;
        for (int i = 0; i < sq.count; ++i)
            if (BoardState::seatOf(sq.pawns[i]) >= b.seats) return "a square lists a pawn of no seat";
    }
    int onBoard = 0;
    for (int s = 0; s < b.seats; ++s) {
        for (int p = 0; p < 4; ++p) {
            const int pos = b.position[s][p];
            const std::string who = "seat " + std::to_string(s) + " pawn " + std::to_string(p);
            if (pos < -1 || pos > L - 1) return who + " stands outside its path";
            if (pos >= 0) {
                ++onBoard;
                const auto& sq = b.squares[b.squareAt(s, pos)];
                int times = 0;
                for (int i = 0; i < sq.count; ++i) times += sq.pawns[i] == BoardState::code(s, p);
                if (times != 1) return who + " is listed " + std::to_string(times) + " times on its square";
            }
            const int q = b.partner[s][p];
            if (q >= 0) {
                if (q == p || b.partner[s][q] != p) return who + " has a one-sided joint";
                if (b.position[s][q] != pos || pos < 0) return who + " is in a joint with a pawn elsewhere";
                if (b.mainInJoint[s][p] == b.mainInJoint[s][q]) return who + "'s joint has no single main pawn";
            } else if (b.mainInJoint[s][p]) {
                return who + " is main of no joint";
            }
        }
    }
    if (listedTotal != onBoard) return "squares list pawns that are not on the board";
    return {};
}

}  // namespace kestrova::rules

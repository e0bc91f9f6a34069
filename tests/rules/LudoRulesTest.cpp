/*
 * Checks the rules of play on boards set up by hand and then on seeded random games. A move runs
 * in two steps: startMove takes the pawns off their square and writes their destination, then
 * arrive is called once for each mover, in the order given, and settles captures and joints.
 * Legality and bot scores are asked of a board before a move, hashes and invariants of the board
 * as it stands. The random games then compare the faster or combined calls with the simple ones
 * and look for states that the tables do not list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "rules/LudoRules.h"
#include "rules/RandomGame.h"

using namespace kestrova;
using namespace kestrova::rules;

namespace {

// On a path, index 0 is the start square, L - 7 the last square of the shared track, L - 6 to L -
// 2 the home column and L - 1 the goal.
constexpr int L = board::kPathLength;
constexpr MyGameMode Classic = MyGameMode::Classic, Master = MyGameMode::Master, Quick = MyGameMode::Quick;

// A pawn placed on the square at index `at` of seat 0's path (-1: the yard).
// Other seats' pawns stand on the same square at their own index for it, so
// cases read as one line of play as seen by seat 0.
struct Put {
    // The order of a case's list matters: pawns put on one square are listed there in that order,
    // as if they had arrived so.
    int seat, pawn, at;
};
// Two pawns of one seat that move as a joint; main is the one that gets the main flag and moves
// first.
struct Joined {
    int seat, main, other;
};

// One byte holds both seat and pawn; seatOf and pawnOf take it apart again.
std::uint8_t code(int seat, int pawn) { return BoardState::code(seat, pawn); }

// Searches the seat's path for a square id. The result is -1 for a square this seat never steps
// on, such as another seat's home column or the track square just before its own start.
int indexOnPath(const BoardState& b, int seat, int square) {
    for (int i = 0; i < L; ++i)
        if (b.squareAt(seat, i) == square) return i;
    return -1;
}

// Turns a case into a board. Each index is first read on seat 0's path to find the square, then
// translated into the pawn's own index for that square. Joints are written straight into the
// fields, without a check that the two pawns stand together, so a case has to list both on the
// same square.
BoardState makeBoard(const std::vector<Put>& pawns, const std::vector<Joined>& joints = {}, int seats = 4) {
    BoardState b;
    b.seats = seats;
    for (const Put& p : pawns) {
        // A pawn in the yard stands on no square, so it keeps its initial position and enters no
        // list.
        if (p.at < 0) continue;
        const int index = indexOnPath(b, p.seat, b.squareAt(0, p.at));
        if (index < 0) ADD_FAILURE() << "seat " << p.seat << " never passes seat 0's index " << p.at;
        b.position[p.seat][p.pawn] = static_cast<std::int8_t>(index);
        b.addPawn(b.squareAt(p.seat, index), p.seat, p.pawn);
    }
    for (const Joined& j : joints) {
        b.partner[j.seat][j.main] = static_cast<std::int8_t>(j.other);
        b.partner[j.seat][j.other] = static_cast<std::int8_t>(j.main);
        // Exactly one of the two carries the flag; checkInvariants reports a joint with two main
        // pawns or with none.
        b.mainInJoint[j.seat][j.main] = true;
    }
    return b;
}

// Reads the path of slot 0. Protected squares lie at the same path indices for every slot, so the
// answer does not depend on where seat 0 sits.
bool protectedAt(int at) { return board::squares()[board::path(0)[at]].isProtected; }

// Copies the first count entries, which are the ones in use. Being a copy, the result stays as it
// was when the board changes later.
std::vector<std::uint8_t> listOn(const BoardState& b, int seat, int index) {
    const auto& s = b.squares[b.squareAt(seat, index)];
    return {s.pawns.begin(), s.pawns.begin() + s.count};
}

// Squares of seat 0's path the cases below stand on.
constexpr int kStar = 8, kOtherStart = 13;

}  // namespace

TEST(RulesBoardState, SquareListsKeepArrivalOrderAndRemoveFirstOccurrence) {
    BoardState b;
    b.seats = 2;
    b.addPawn(5, 0, 1);
    b.addPawn(5, 1, 2);
    // The same pawn is added a second time on purpose: with two equal entries the removal below
    // can show which of them goes.
    b.addPawn(5, 0, 1);
    b.removePawn(5, 1, 3);  // not there: nothing changes
    EXPECT_EQ((std::vector<std::uint8_t>{b.squares[5].pawns.begin(), b.squares[5].pawns.begin() + b.squares[5].count}),
              (std::vector<std::uint8_t>{code(0, 1), code(1, 2), code(0, 1)}));
    // Takes the entry at the front, not the one at the back, and the rest move up without changing
    // their order.
    b.removePawn(5, 0, 1);
    EXPECT_EQ((std::vector<std::uint8_t>{b.squares[5].pawns.begin(), b.squares[5].pawns.begin() + b.squares[5].count}),
              (std::vector<std::uint8_t>{code(1, 2), code(0, 1)}));
    EXPECT_EQ(b.countOnSquare(5, 0), 1);
    EXPECT_EQ(b.countOnSquare(5, 1), 1);
}

TEST(RulesBoardState, HasJointsSeesEveryPairOfEverySeat) {
    BoardState b;
    b.seats = 4;
    EXPECT_FALSE(b.hasJoints());
    for (int seat = 0; seat < 4; ++seat)
        for (int main = 0; main < 4; ++main)
            for (int other = 0; other < 4; ++other) {
                if (other == main) continue;
                SCOPED_TRACE("seat " + std::to_string(seat) + " pawns " + std::to_string(main) + "+" + std::to_string(other));
                // All 12 ordered pairs of a seat are tried, so each pawn is once the main pawn and
                // once the partner of each other pawn.
                b.join(seat, main, other);
                EXPECT_TRUE(b.hasJoints());
                // Splitting through one pawn has to clear both sides. The same board serves all 48
                // rounds, so a side left behind could also show in a later round.
                b.split(seat, main);
                EXPECT_FALSE(b.hasJoints());
            }
}

// A position, seat 0's pawn and roll to ask about, and the answer expected.
struct PositionCase {
    const char* name;
    MyGameMode mode;
    std::vector<Put> pawns;
    std::vector<Joined> joints;
    int pawn, roll;
    // Whether seat 0 has already captured, which opens the home column in the modes that ask for a
    // capture first.
    bool canEnterHome;
    // Holds 0 or 1 in the legality table and the score itself in the bot table, so both tables can
    // share this type.
    int expected;
};

// Asks each position twice, once for the single pawn and once through the mask of all pawns, and
// wants the same answer from both.
TEST(RulesLegality, TableOfPositions) {
    // The cases count on these squares being protected or plain. If the board data changes, the
    // test stops here and does not fail in a case that no longer means what its name says.
    ASSERT_TRUE(protectedAt(0));
    for (int at : {3, 5, 6, 10, 11, 12, 14, 15, 16}) ASSERT_FALSE(protectedAt(at)) << at;
    // A single pawn moves the whole roll, a joint half of it, so an odd roll cannot move a joint.
    // From L - 3 a joint reaches the goal at L - 1 with a 4, while a 6 would need index L, which
    // does not exist. From L - 9 a 2 ends on L - 7, still on the track, and a 3 on L - 6, the
    // first home square. A joint that lands on one opponent joint may cross another on the way (14
    // to 16 over 15), but with no joint at its destination the one between stops it (10 to 13 over
    // 11).
    const PositionCase cases[] = {
        {"yard, six", Classic, {}, {}, 0, 6, false, true},
        {"yard, five", Classic, {}, {}, 0, 5, false, false},
        {"yard, one", Master, {}, {}, 0, 1, true, false},
        {"yard, six, an opponent joint on the start square", Master, {{1, 0, 0}, {1, 1, 0}}, {{1, 0, 1}}, 0, 6, false, true},
        {"L-3, two: exactly onto the goal", Classic, {{0, 0, L - 3}}, {}, 0, 2, false, true},
        {"L-3, three: past the goal", Classic, {{0, 0, L - 3}}, {}, 0, 3, false, false},
        {"L-3, six: past the goal", Classic, {{0, 0, L - 3}}, {}, 0, 6, false, false},
        {"at the goal", Classic, {{0, 0, L - 1}}, {}, 0, 1, false, false},
        {"last squares: the check stays on the path", Classic, {{0, 0, L - 4}}, {}, 0, 3, false, true},
        {"joint, odd roll", Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, 0, 5, false, false},
        {"joint, roll 4 moves two", Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, 0, 4, false, true},
        {"joint through its other pawn, roll 2", Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, 1, 2, false, true},
        {"joint at L-3, roll 4: exactly onto the goal", Master, {{0, 0, L - 3}, {0, 1, L - 3}}, {{0, 0, 1}}, 0, 4, true, true},
        {"joint at L-3, roll 6: past the goal", Master, {{0, 0, L - 3}, {0, 1, L - 3}}, {{0, 0, 1}}, 0, 6, true, false},
        {"single onto own joint", Master, {{0, 0, 3}, {0, 1, 5}, {0, 2, 5}}, {{0, 1, 2}}, 0, 2, false, false},
        {"single past own joint", Master, {{0, 0, 3}, {0, 1, 5}, {0, 2, 5}}, {{0, 1, 2}}, 0, 4, false, false},
        {"single short of own joint", Master, {{0, 0, 3}, {0, 1, 5}, {0, 2, 5}}, {{0, 1, 2}}, 0, 1, false, true},
        {"single onto an opponent joint", Master, {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}}, {{1, 0, 1}}, 0, 2, false, false},
        {"single past an opponent joint", Master, {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}}, {{1, 0, 1}}, 0, 4, false, false},
        {"single short of an opponent joint beyond", Master, {{0, 0, 3}, {1, 0, 6}, {1, 1, 6}}, {{1, 0, 1}}, 0, 2, false, true},
        {"joint onto an opponent joint",
         Master,
         {{0, 0, 14}, {0, 1, 14}, {1, 0, 16}, {1, 1, 16}},
         {{0, 0, 1}, {1, 0, 1}},
         0,
         4,
         false,
         true},
        {"joint onto an opponent joint through a blockade",
         Master,
         {{0, 0, 14}, {0, 1, 14}, {2, 0, 15}, {2, 1, 15}, {1, 0, 16}, {1, 1, 16}},
         {{0, 0, 1}, {2, 0, 1}, {1, 0, 1}},
         0,
         4,
         false,
         true},
        {"joint onto two opponent joints on one square",
         Master,
         {{0, 0, 14}, {0, 1, 14}, {1, 1, 16}, {1, 2, 16}, {1, 0, 16}, {1, 3, 16}},
         {{0, 0, 1}, {1, 3, 1}, {1, 2, 0}},
         0,
         4,
         false,
         false},
        {"joint past an opponent joint", Master, {{0, 0, 10}, {0, 1, 10}, {1, 0, 11}, {1, 1, 11}}, {{0, 0, 1}, {1, 0, 1}}, 0, 6, false, false},
        {"joint onto own joint", Master, {{0, 0, 10}, {0, 1, 10}, {0, 2, 12}, {0, 3, 12}}, {{0, 0, 1}, {0, 2, 3}}, 0, 4, false, false},
        {"single onto a single opponent", Classic, {{0, 0, 3}, {1, 0, 5}}, {}, 0, 2, false, true},
        {"single onto two pawns of one opponent seat", Classic, {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}}, {}, 0, 2, false, true},
        // Only a square whose first pawn is in a joint blocks.
        {"single onto three pawns, the first single", Master, {{0, 0, 3}, {1, 3, 5}, {1, 1, 5}, {1, 2, 5}}, {{1, 1, 2}}, 0, 2, false, true},
        {"Master before a capture: into home", Master, {{0, 0, L - 9}}, {}, 0, 3, false, false},
        {"Master before a capture: L-7 is not home", Master, {{0, 0, L - 9}}, {}, 0, 2, false, true},
        {"Master before a capture: onto the goal", Master, {{0, 0, L - 7}}, {}, 0, 6, false, false},
        {"Master after a capture: into home", Master, {{0, 0, L - 9}}, {}, 0, 3, true, true},
        {"Quick before a capture: into home", Quick, {{0, 0, L - 9}}, {}, 0, 3, false, false},
        {"Quick after a capture: into home", Quick, {{0, 0, L - 9}}, {}, 0, 3, true, true},
        {"Classic needs no capture to enter home", Classic, {{0, 0, L - 9}}, {}, 0, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardState b = makeBoard(c.pawns, c.joints);
        // The second argument is true for Master and Quick, the two modes whose cases refuse the
        // home column before a capture.
        const RuleSet r = RuleSet::of(c.mode, c.mode != Classic);
        EXPECT_EQ(canMove(b, r, 0, c.pawn, c.roll, c.canEnterHome), c.expected != 0);
        // Bit p of the mask stands for pawn p. The shift binds tighter than the &, so this picks
        // out the bit of the pawn asked about.
        EXPECT_EQ((movablePawns(b, r, 0, c.roll, c.canEnterHome) >> c.pawn & 1u) != 0, c.expected != 0);
    }
}

// Between startMove and arrive a pawn is in a state of its own: its position already names the
// destination, but no square lists it. Code that reads the square lists in between does not find
// the moving pawns.
TEST(RulesMove, StartMoveTakesPawnsOffTheirSquareAndSetsTheirDestination) {
    struct Case {
        const char* name;
        std::vector<Put> pawns;
        std::vector<Joined> joints;
        int pawn, roll;
        // Each entry is pawn, from, to, in the order in which the pawns arrive.
        std::vector<Mover> movers;
    };
    // Leaving the yard goes from -1 to index 0 whatever the six would add. A joint at 10 with a 6
    // moves both pawns by 3 to 13, and its main pawn comes first even when the other one was
    // chosen.
    const Case cases[] = {
        {"from the yard onto the start square", {}, {}, 2, 6, {{2, -1, 0}}},
        {"single", {{0, 1, 3}}, {}, 1, 4, {{1, 3, 7}}},
        {"joint through its main pawn: half the roll", {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, 0, 6, {{0, 10, 13}, {1, 10, 13}}},
        {"joint through its other pawn: main pawn first", {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, 1, 4, {{0, 10, 12}, {1, 10, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardState b = makeBoard(c.pawns, c.joints);
        const MoveStart m = startMove(b, 0, c.pawn, c.roll);
        // Has to stop the test on a mismatch, since the loop below reads the expected movers up to
        // m.count.
        ASSERT_EQ(m.count, int(c.movers.size()));
        for (int i = 0; i < m.count; ++i) {
            EXPECT_EQ(m.movers[i].pawn, c.movers[i].pawn);
            EXPECT_EQ(m.movers[i].from, c.movers[i].from);
            EXPECT_EQ(m.movers[i].to, c.movers[i].to);
            EXPECT_EQ(b.position[0][m.movers[i].pawn], c.movers[i].to);
            // A pawn from the yard has from = -1, for which there is no square to look at.
            if (c.movers[i].from >= 0) {
                EXPECT_TRUE(listOn(b, 0, c.movers[i].from).empty());
            }
            // The destinations in these cases start out empty, so an entry here could only be a
            // mover listed too early.
            EXPECT_TRUE(listOn(b, 0, c.movers[i].to).empty()) << "listed before arriving";
        }
    }
}

// One full move of seat 0 from a given board, with what it must leave behind. The lists hold codes
// of seat and pawn and are compared in order, not as sets.
struct ArrivalCase {
    const char* name;
    MyGameMode mode;
    std::vector<Put> pawns;  // in the order they arrived
    std::vector<Joined> joints;
    int pawn, roll;
    std::vector<std::uint8_t> sentHome;  // in the order they were sent
    std::vector<std::uint8_t> destination;  // the destination square's list afterwards
    // The value -1 means that the pawn is in no joint, either because none formed or because it
    // was split.
    int partner;  // the moving pawn's joint partner afterwards
};

// Plays each case through startMove and arrive without asking canMove. That lets the table include
// moves that would be refused as a local choice, such as a single pawn landing on an opponent
// joint.
TEST(RulesArrival, CapturesJointsAndProtectedSquares) {
    for (int at : {3, 5, 6, 10, 12}) ASSERT_FALSE(protectedAt(at)) << at;
    ASSERT_TRUE(protectedAt(kStar));
    ASSERT_TRUE(protectedAt(kOtherStart));
    // Captured pawns leave from the back of the square's list. With seat 1's pawns listed as 3, 1,
    // 2 and a joint of 1 and 2, the order sent is 2, 1, 3. Two single pawns of one seat protect
    // each other in Classic and Quick, so the newcomer is simply listed after them. In Master a
    // newcomer pairs with a free own pawn: beside the joint of 1 and 2 it takes pawn 3, and the
    // older joint stays as it was.
    const ArrivalCase cases[] = {
        {"Classic: a single opponent goes home", Classic, {{0, 0, 3}, {1, 0, 5}}, {}, 0, 2, {code(1, 0)}, {code(0, 0)}, -1},
        {"Classic: two pawns of one seat are safe",
         Classic,
         {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}},
         {},
         0,
         2,
         {},
         {code(1, 0), code(1, 1), code(0, 0)},
         -1},
        {"Quick: two pawns of one seat are safe",
         Quick,
         {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}},
         {},
         0,
         2,
         {},
         {code(1, 0), code(1, 1), code(0, 0)},
         -1},
        {"Quick: a single opponent goes home", Quick, {{0, 0, 3}, {1, 0, 5}}, {}, 0, 2, {code(1, 0)}, {code(0, 0)}, -1},
        {"Classic: no capture on a star", Classic, {{0, 0, 5}, {1, 0, kStar}}, {}, 0, 3, {}, {code(1, 0), code(0, 0)}, -1},
        {"Classic: no capture on another seat's start",
         Classic,
         {{0, 0, 10}, {2, 0, kOtherStart}},
         {},
         0,
         3,
         {},
         {code(2, 0), code(0, 0)},
         -1},
        {"Classic: entering onto an opponent on the start square", Classic, {{1, 0, 0}}, {}, 0, 6, {}, {code(1, 0), code(0, 0)}, -1},
        {"Classic: own pawns form no joint", Classic, {{0, 0, 3}, {0, 1, 5}}, {}, 0, 2, {}, {code(0, 1), code(0, 0)}, -1},
        {"Quick: own pawns form no joint", Quick, {{0, 0, 3}, {0, 1, 5}}, {}, 0, 2, {}, {code(0, 1), code(0, 0)}, -1},
        {"Master: an own pawn makes a joint", Master, {{0, 0, 3}, {0, 1, 5}}, {}, 0, 2, {}, {code(0, 1), code(0, 0)}, 1},
        {"Master: no joint on a star", Master, {{0, 0, 5}, {0, 1, kStar}}, {}, 0, 3, {}, {code(0, 1), code(0, 0)}, -1},
        {"Master: a single opponent goes home", Master, {{0, 0, 3}, {1, 0, 5}}, {}, 0, 2, {code(1, 0)}, {code(0, 0)}, -1},
        {"Master: a joint lands on an opponent joint, both go home",
         Master,
         {{0, 0, 10}, {0, 1, 10}, {2, 0, 12}, {2, 1, 12}},
         {{0, 0, 1}, {2, 0, 1}},
         0,
         4,
         {code(2, 1), code(2, 0)},
         {code(0, 0), code(0, 1)},
         1},
        {"Master: a joint moved through its other pawn arrives main pawn first",
         Master,
         {{0, 0, 10}, {0, 1, 10}},
         {{0, 1, 0}},
         0,
         4,
         {},
         {code(0, 1), code(0, 0)},
         1},
        {"Master: a joint splits on a star", Master, {{0, 0, 6}, {0, 1, 6}}, {{0, 0, 1}}, 0, 4, {}, {code(0, 0), code(0, 1)}, -1},
        {"Master: a joint and a single of one seat go home latest first",
         Master,
         {{0, 0, 3}, {1, 3, 5}, {1, 1, 5}, {1, 2, 5}},
         {{1, 1, 2}},
         0,
         2,
         {code(1, 2), code(1, 1), code(1, 3)},
         {code(0, 0)},
         -1},
        {"Master: a single moved onto a joint by another client captures both",
         Master,
         {{0, 0, 3}, {1, 0, 5}, {1, 1, 5}},
         {{1, 0, 1}},
         0,
         2,
         {code(1, 1), code(1, 0)},
         {code(0, 0)},
         -1},
        {"Master: a pawn joins the single beside a joint, not the joint",
         Master,
         {{0, 0, 3}, {0, 3, 5}, {0, 1, 5}, {0, 2, 5}},
         {{0, 1, 2}},
         0,
         2,
         {},
         {code(0, 3), code(0, 1), code(0, 2), code(0, 0)},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardState b = makeBoard(c.pawns, c.joints);
        const RuleSet r = RuleSet::of(c.mode, c.mode != Classic);
        const MoveStart m = startMove(b, 0, c.pawn, c.roll);
        std::vector<std::uint8_t> sent;
        bool captured = false;
        int concluding = 0;
        for (int i = 0; i < m.count; ++i) {
            // The order of the movers must be kept, because it decides the order of the
            // destination list: a joint's main pawn is listed before its partner.
            const Arrival a = arrive(b, r, 0, m.movers[i].pawn);
            // Only the first sentHomeCount entries belong to this arrival. They are collected over
            // all arrivals, since either pawn of a joint could be the one that captures.
            sent.insert(sent.end(), a.sentHome.begin(), a.sentHome.begin() + a.sentHomeCount);
            captured = captured || a.captured;
            // Adds 0 or 1 for each arrival. A joint has two arrivals but is one move, so the two
            // together must still give 1.
            concluding += !a.skipped && a.mayConclude;
        }
        EXPECT_EQ(sent, c.sentHome);
        EXPECT_EQ(captured, !c.sentHome.empty());
        EXPECT_EQ(concluding, 1) << "a move concludes exactly once";
        // Both pawns of a joint have the same destination, so the first mover's is enough.
        EXPECT_EQ(listOn(b, 0, m.movers[0].to), c.destination);
        EXPECT_EQ(b.partner[0][c.pawn], c.partner);
        // Covers joints that this move has just formed. Cases that start with a joint are left
        // out, because there the main pawn may have been settled before the move.
        if (c.partner >= 0 && c.joints.empty()) {
            EXPECT_TRUE(b.mainInJoint[0][c.pawn]) << "the arriving pawn is the joint's main pawn";
            EXPECT_FALSE(b.mainInJoint[0][c.partner]);
        }
        // A captured pawn must be back in the yard with its joint undone. A partner entry left
        // over would tie it to another pawn when it enters the board again.
        for (std::uint8_t victim : c.sentHome) {
            EXPECT_EQ(b.position[BoardState::seatOf(victim)][BoardState::pawnOf(victim)], BoardState::kYard);
            EXPECT_EQ(b.partner[BoardState::seatOf(victim)][BoardState::pawnOf(victim)], -1);
        }
        EXPECT_EQ(checkInvariants(b), "");
    }
}

TEST(RulesArrival, ReachingTheGoalIsReported) {
    // Pawn 0 goes from L - 4 with a 3 to L - 1, where pawn 1 already stands. Pawns at the goal
    // stay in that square's list, in order of arrival, and both are counted.
    BoardState b = makeBoard({{0, 0, L - 4}, {0, 1, L - 1}});
    const RuleSet r = RuleSet::of(Classic, false);
    const MoveStart m = startMove(b, 0, 0, 3);
    const Arrival a = arrive(b, r, 0, m.movers[0].pawn);
    EXPECT_TRUE(a.atGoal);
    EXPECT_FALSE(a.captured);
    EXPECT_EQ(b.pawnsAtGoal(0), 2);
    EXPECT_EQ(listOn(b, 0, L - 1), (std::vector<std::uint8_t>{code(0, 1), code(0, 0)}));
}

TEST(RulesMove, SendHomeTakesTheJointPartnerOffItsSquareToo) {
    BoardState b = makeBoard({{1, 0, 5}, {1, 1, 5}, {0, 2, 5}}, {{1, 0, 1}});
    // Two entries are enough, as one call sends home at most the named pawn and its joint partner.
    std::array<std::uint8_t, 2> out{};
    // The result is the number of codes written. The named pawn comes first and its partner
    // second, here 1 and then 0, although pawn 0 is the main pawn.
    EXPECT_EQ(sendHome(b, 1, 1, out.data()), 2);
    EXPECT_EQ(out, (std::array<std::uint8_t, 2>{code(1, 1), code(1, 0)}));
    // A pawn of another seat on the same square is not touched.
    EXPECT_EQ(listOn(b, 0, 5), (std::vector<std::uint8_t>{code(0, 2)}));
    for (int p : {0, 1}) {
        EXPECT_EQ(b.position[1][p], BoardState::kYard);
        EXPECT_EQ(b.partner[1][p], -1);
        EXPECT_FALSE(b.mainInJoint[1][p]);
    }
    EXPECT_EQ(checkInvariants(b), "");
}

TEST(RulesMove, AMoveAnnouncedByAnotherClientStaysOnThePath) {
    // Another client's move is carried out without a legality check; even one
    // that would walk past the goal must leave every pawn on its path.
    struct Case {
        const char* name;
        std::vector<Put> pawns;
        std::vector<Joined> joints;
        int roll, to;
    };
    // Destinations are held within the path. A single at L - 3 with a 6 would reach L + 3 and
    // stops at L - 1; a joint at L - 2 with a 6 moves by 3, would reach L + 1 and stops there too.
    // A negative roll leaves the pawn where it is, at 3.
    const Case cases[] = {
        {"single past the goal", {{0, 0, L - 3}}, {}, 6, L - 1},
        {"from the goal", {{0, 0, L - 1}}, {}, 1, L - 1},
        {"joint past the goal", {{0, 0, L - 2}, {0, 1, L - 2}}, {{0, 0, 1}}, 6, L - 1},
        {"a negative value", {{0, 0, 3}}, {}, -2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardState b = makeBoard(c.pawns, c.joints);
        const RuleSet r = RuleSet::of(Master, true);
        const MoveStart m = startMove(b, 0, 0, c.roll);
        for (int i = 0; i < m.count; ++i) {
            EXPECT_EQ(m.movers[i].to, c.to);
            // Must run even for a pawn that did not get anywhere: startMove took it off its
            // square, and arriving puts it back in the list. Without this the check below would
            // find a pawn on the path that no square lists.
            arrive(b, r, 0, m.movers[i].pawn);
        }
        EXPECT_EQ(checkInvariants(b), "");
    }
}

// The rules are tried in a set order, and the cases with two possible reasons pin that order down.
// In Quick after a capture a pawn on the board scores 500 even when it reaches the goal. A plain
// square to a star gives 400 whoever stands there. An own pawn at the destination (700) counts
// before an opponent (500), and leaving a protected square costs 100 only if none of these
// applies.
TEST(RulesBotScore, FirstRuleThatAppliesGivesTheScore) {
    for (int at : {3, 5, 7, 10, 12, 14}) ASSERT_FALSE(protectedAt(at)) << at;
    ASSERT_TRUE(protectedAt(kStar));
    ASSERT_TRUE(protectedAt(kOtherStart));
    // For a joint the score looks at half the roll: from 10 with a 4 an own pawn on 12 gives 700,
    // while one on 14 gives nothing.
    const PositionCase cases[] = {
        {"yard, six", Classic, {}, {}, 0, 6, false, 300},
        {"yard, six, in Quick after a capture", Quick, {}, {}, 0, 6, true, 300},
        {"yard, other value", Classic, {}, {}, 0, 3, false, 0},
        {"yard, other value, in Quick after a capture", Quick, {}, {}, 0, 3, true, 0},
        {"Quick after a capture: any board pawn", Quick, {{0, 0, 10}}, {}, 0, 2, true, 500},
        {"Quick after a capture: even onto the goal", Quick, {{0, 0, L - 4}}, {}, 0, 3, true, 500},
        {"Quick before a capture: ordinary move", Quick, {{0, 0, 10}}, {}, 0, 2, false, 0},
        {"Master after a capture: ordinary move", Master, {{0, 0, 10}}, {}, 0, 2, true, 0},
        {"onto the goal", Classic, {{0, 0, L - 4}}, {}, 0, 3, false, 1000},
        {"onto the goal where an own pawn stands", Classic, {{0, 0, L - 4}, {0, 1, L - 1}}, {}, 0, 3, false, 1000},
        {"a joint onto the goal", Master, {{0, 0, L - 3}, {0, 1, L - 3}}, {{0, 0, 1}}, 0, 4, true, 1000},
        {"unprotected onto a star", Classic, {{0, 0, 5}}, {}, 0, 3, false, 400},
        {"unprotected onto a star with an opponent", Classic, {{0, 0, 5}, {1, 0, kStar}}, {}, 0, 3, false, 400},
        {"unprotected onto a star with an own pawn", Classic, {{0, 0, 5}, {0, 1, kStar}}, {}, 0, 3, false, 400},
        {"onto an own pawn", Classic, {{0, 0, 5}, {0, 1, 10}}, {}, 0, 5, false, 700},
        {"onto an own pawn and an opponent", Classic, {{0, 0, 5}, {1, 0, 10}, {0, 1, 10}}, {}, 0, 5, false, 700},
        {"onto an opponent", Classic, {{0, 0, 5}, {1, 0, 10}}, {}, 0, 5, false, 500},
        {"from a star onto an opponent", Classic, {{0, 0, kStar}, {1, 0, 10}}, {}, 0, 2, false, 500},
        {"from a star onto another start", Classic, {{0, 0, kStar}}, {}, 0, 5, false, -100},
        {"from a star onto a plain square", Classic, {{0, 0, kStar}}, {}, 0, 2, false, -100},
        {"ordinary move", Classic, {{0, 0, 5}}, {}, 0, 2, false, 0},
        {"joint: the destination is half the roll ahead", Master, {{0, 0, 10}, {0, 1, 10}, {0, 2, 12}}, {{0, 0, 1}}, 0, 4, false, 700},
        {"joint: the full roll ahead does not count", Master, {{0, 0, 10}, {0, 1, 10}, {0, 2, 14}}, {{0, 0, 1}}, 0, 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardState b = makeBoard(c.pawns, c.joints);
        // The score does not depend on the move being legal. A pawn in the yard with a 3 cannot
        // move and still gets an answer, 0, so callers have to filter by legality first.
        EXPECT_EQ(moveScore(b, RuleSet::of(c.mode, c.mode != Classic), 0, c.pawn, c.roll, c.canEnterHome), c.expected);
    }
}

// Two devices can only notice that their games differ if each part of the state reaches the hash.
// Each change below alters one part, and its hash must differ from the base and from those of all
// the other changes.
TEST(RulesHash, ChangesWithEveryPartItCovers) {
    const BoardState base = makeBoard({{0, 0, 3}, {0, 1, 10}, {0, 2, 10}, {1, 0, 20}, {2, 3, 30}, {3, 1, 40}}, {{0, 1, 2}});
    // Seat 1 is the one that has captured, so the changes can both set a flag and clear one.
    const std::array<bool, 4> enter{false, true, false, false};
    const std::uint64_t h = boardHash(base, enter, 1);

    struct Change {
        const char* name;
        std::function<void(BoardState&, std::array<bool, 4>&, int&)> apply;
    };
    // The changes write positions and partners directly and leave the square lists as they were.
    // That is enough here because the hash does not read the lists, but these boards are not fit
    // for playing on.
    const Change changes[] = {
        {"a pawn of seat 0 moves", [](BoardState& b, auto&, int&) { b.position[0][0] = 4; }},
        {"a pawn of seat 3 moves", [](BoardState& b, auto&, int&) { b.position[3][1] = 41; }},
        {"a pawn leaves the yard", [](BoardState& b, auto&, int&) { b.position[2][0] = 0; }},
        {"a pawn reaches the goal", [](BoardState& b, auto&, int&) { b.position[0][0] = L - 1; }},
        {"a joint forms", [](BoardState& b, auto&, int&) { b.partner[1][0] = 2; b.partner[1][2] = 0; }},
        {"a joint splits", [](BoardState& b, auto&, int&) { b.partner[0][1] = b.partner[0][2] = -1; }},
        {"seat 0 captured", [](BoardState&, auto& e, int&) { e[0] = true; }},
        {"seat 1 never captured", [](BoardState&, auto& e, int&) { e[1] = false; }},
        {"seat 3 captured", [](BoardState&, auto& e, int&) { e[3] = true; }},
        {"another seat's turn", [](BoardState&, auto&, int& s) { s = 2; }},
    };
    // Starts with the base hash, so the insert below also fails for a change that the hash does
    // not notice.
    std::set<std::uint64_t> seen{h};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Each change starts from fresh copies; otherwise the changes would add up and a part the
        // hash ignores could hide behind an earlier one.
        BoardState b = base;
        auto e = enter;
        int seat = 1;
        c.apply(b, e, seat);
        const std::uint64_t changed = boardHash(b, e, seat);
        EXPECT_NE(changed, h);
        EXPECT_TRUE(seen.insert(changed).second) << "same hash as an earlier change";
    }
}

TEST(RulesHash, IgnoresWhatDevicesDoNotShare) {
    // Each device puts the seats on other screen slots, and the hash covers
    // positions, not how the squares list their pawns.
    const std::vector<Put> pawns{{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 3, 30}};
    const BoardState base = makeBoard(pawns, {}, 2);
    const std::array<bool, 4> enter{true, false, false, false};
    const std::uint64_t h = boardHash(base, enter, 0);

    BoardState reordered = base;
    // This square lists seat 0's pawn 0 and then seat 1's pawns 0 and 1. Swapping the first and
    // last entries keeps the same pawns there in another order.
    auto& list = reordered.squares[reordered.squareAt(0, 10)];
    std::swap(list.pawns[0], list.pawns[2]);
    EXPECT_EQ(boardHash(reordered, enter, 0), h) << "square list order";

    BoardState turned;
    turned.seats = 2;
    // Seat 0 now sits on slot 2 and seat 1 on slot 3. This has to be set before any pawn is added,
    // because squareAt depends on it.
    turned.slotOfSeat = {2, 3, 0, 1};
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 4; ++p) {
            // The path index is copied as it is, but the same index is another square id on
            // another slot, so the lists are built anew and not copied.
            turned.position[s][p] = base.position[s][p];
            if (base.position[s][p] >= 0) turned.addPawn(turned.squareAt(s, base.position[s][p]), s, p);
        }
    EXPECT_EQ(boardHash(turned, enter, 0), h) << "screen slots";

    BoardState unused = base;
    // With seats = 2, the rows for seats 2 and 3 are unused. Whatever a device has left in them
    // must not make its hash differ.
    unused.position[3][0] = 12;
    auto unusedEnter = enter;
    unusedEnter[2] = true;
    EXPECT_EQ(boardHash(unused, unusedEnter, 0), h) << "seats that do not play";
}

TEST(RulesInvariants, ReportEachKindOfBrokenBoard) {
    // The random-game checks below rely on this checker; it must see every fault.
    const BoardState sound = makeBoard({{0, 0, 10}, {0, 1, 10}, {1, 2, 20}}, {{0, 0, 1}}, 2);
    ASSERT_EQ(checkInvariants(sound), "");
    struct Case {
        const char* name;
        std::function<void(BoardState&)> breakIt;
    };
    // Each entry breaks one rule. L is the first index past the goal at L - 1, and seat 2 does not
    // play on a board of two seats. In the case of partners apart, both pawns name each other but
    // one is on the track and the other in the yard.
    const Case cases[] = {
        {"listed twice", [](BoardState& b) { b.addPawn(b.squareAt(1, b.position[1][2]), 1, 2); }},
        {"not listed", [](BoardState& b) { b.removePawn(b.squareAt(1, b.position[1][2]), 1, 2); }},
        {"listed on another square", [](BoardState& b) { b.addPawn(b.squareAt(1, 3), 1, 2); }},
        {"listed while in the yard", [](BoardState& b) { b.addPawn(b.squareAt(1, 0), 1, 0); }},
        {"a seat that does not play", [](BoardState& b) { b.addPawn(b.squareAt(0, 30), 2, 0); }},
        {"past the goal", [](BoardState& b) { b.position[1][3] = L; }},
        {"one-sided joint", [](BoardState& b) { b.partner[0][1] = -1; }},
        {"joint partners apart", [](BoardState& b) { b.partner[1][2] = 3; b.partner[1][3] = 2; }},
        {"two main pawns", [](BoardState& b) { b.mainInJoint[0][1] = true; }},
        {"no main pawn", [](BoardState& b) { b.mainInJoint[0][0] = false; }},
        {"main of no joint", [](BoardState& b) { b.mainInJoint[1][2] = true; }},
    };
    for (const auto& c : cases) {
        // Works on a copy, so that a fault does not carry over and hide that the next one goes
        // unnoticed.
        BoardState b = sound;
        c.breakIt(b);
        EXPECT_NE(checkInvariants(b), "") << c.name;
    }
}

TEST(RulesHash, TextIsSixteenHexDigits) {
    // Small values are padded with zeros on the left, so all texts have the same length.
    EXPECT_EQ(hashText(0x1), "0000000000000001");
    EXPECT_EQ(hashText(0xfedcba9876543210ull), "fedcba9876543210");
}

namespace {

struct GameConfig {
    MyGameMode mode;
    int seats;
};
const GameConfig kConfigs[] = {{Classic, 2}, {Classic, 4}, {Master, 2}, {Master, 4}, {Quick, 2}, {Quick, 4}};
// A limit on the rolls of one game, needed because a Master game can reach a position in which
// nobody can ever move again.
constexpr int kMaxRolls = 20000;

// True when no seat that is still playing has a legal move with any roll from 1 to 6. With no move
// possible the board cannot change, so such a position lasts for good. Finished seats are skipped,
// as they have nothing left to move.
bool stalemate(const sim::RandomGame& g) {
    for (int s = 0; s < g.board().seats; ++s)
        for (int p = 0; p < 4; ++p)
            for (int roll = 1; roll <= 6; ++roll)
                if (!g.finished(s) && canMove(g.board(), g.rules(), s, p, roll, g.canEnterHome()[s])) return false;
    return true;
}

}  // namespace

TEST(RulesProperty, RandomGamesKeepTheBoardConsistentAndEnd) {
    for (const auto& cfg : kConfigs) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            SCOPED_TRACE(std::string(toString(cfg.mode)) + " seats " + std::to_string(cfg.seats) + " seed " + std::to_string(seed));
            // Two players sit on slots 0 and 2, which are opposite corners; four players take the
            // slots in order.
            sim::RandomGame g(cfg.mode, cfg.seats, seed, cfg.seats == 2 ? std::array<int, 4>{0, 2, 1, 3} : std::array<int, 4>{0, 1, 2, 3});
            const bool needKill = cfg.mode != Classic;
            int rolls = 0;
            for (; rolls < kMaxRolls && !g.over(); ++rolls) {
                // Has to be a copy: play changes the game's own board, and a reference would
                // compare the new positions with themselves.
                const BoardState before = g.board();
                const sim::Choice c = g.roll();
                // Played in any case, also when the roll moves no pawn, so that the game goes on
                // to the next roll.
                g.play(c);
                const BoardState& b = g.board();
                const std::string broken = checkInvariants(b);
                // Stops at the first broken board. The message and the trace give mode, seats,
                // seed and roll, which is enough to play the same game again up to that point.
                ASSERT_EQ(broken, "") << "after roll " << rolls;
                for (int s = 0; s < cfg.seats; ++s) {
                    for (int p = 0; p < 4; ++p) {
                        const int was = before.position[s][p], now = b.position[s][p];
                        // A pawn only walks forward or goes back to its yard; the goal keeps it.
                        if (now != was) {
                            // The yard is -1, below every index on the path, so leaving it counts
                            // as walking forward too.
                            ASSERT_TRUE(now == BoardState::kYard || now > was) << "seat " << s << " pawn " << p << ": " << was << " -> " << now;
                            ASSERT_NE(was, BoardState::kGoal) << "seat " << s << " pawn " << p << " left the goal";
                            // Only the seat that rolled moves by its own choice, so a pawn that
                            // went back to the yard must belong to another seat.
                            ASSERT_TRUE(now != BoardState::kYard || s != c.seat) << "a seat captured its own pawn";
                        }
                        // L - 7 is the last track square, so anything beyond it is the home column
                        // or the goal.
                        if (needKill && now > L - 7) {
                            ASSERT_TRUE(g.canEnterHome()[s]) << "seat " << s << " entered home without a capture";
                        }
                        // The goal is a protected square as well, so this also demands that a
                        // joint which reaches the goal has been split there.
                        if (b.inJoint(s, p)) {
                            ASSERT_EQ(cfg.mode, Master) << "a joint outside Master";
                            ASSERT_FALSE(board::squares()[b.squareAt(s, now)].isProtected) << "a joint stands on a protected square";
                        }
                    }
                }
            }
            // Master can stall for good: a seat that never captured parks its
            // joints before its home and the others are stuck behind them.
            // A game that does not end must be such a stalemate.
            EXPECT_TRUE(g.over() || stalemate(g)) << "no end after " << rolls << " rolls";
        }
    }
}

// canMove is the reference here. The calls that answer for all four pawns, or for all six values,
// must agree with asking it one by one, on boards that come up in real play and for each seat, not
// just the one whose turn it is.
TEST(RulesProperty, AllPawnsAndAllValuesAnswerAsCanMoveOnRandomGames) {
    for (const auto& cfg : kConfigs) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(std::string(toString(cfg.mode)) + " seats " + std::to_string(cfg.seats) + " seed " + std::to_string(seed));
            sim::RandomGame g(cfg.mode, cfg.seats, seed);
            for (int rolls = 0; rolls < kMaxRolls && !g.over(); ++rolls) {
                const BoardState& b = g.board();
                for (int s = 0; s < cfg.seats; ++s) {
                    // Both capture flags: a seat's flag changes which moves into home are open.
                    for (bool enter : {false, true}) {
                        bool any = false;
                        for (int roll = 1; roll <= 6; ++roll) {
                            unsigned expected = 0;
                            // Builds the same mask by hand: if pawns 0 and 2 can move, the bits
                            // give 1 + 4 = 5.
                            for (int p = 0; p < 4; ++p) expected |= static_cast<unsigned>(canMove(b, g.rules(), s, p, roll, enter)) << p;
                            ASSERT_EQ(movablePawns(b, g.rules(), s, roll, enter), expected) << "seat " << s << " roll " << roll << " after " << rolls;
                            any = any || expected != 0;
                        }
                        // Asks whether at least one value from 1 to 6 would move at least one
                        // pawn, so it is compared after all six rounds.
                        ASSERT_EQ(canMoveAny(b, g.rules(), s, enter), any) << "seat " << s << " after " << rolls;
                    }
                }
                // Comes last because b refers to the game's own board, which changes here.
                g.play(g.roll());
            }
        }
    }
}

// The referee's move at once and its choice for a bot, against the pieces a
// shown move is made of: startMove, each mover's arrival, moveScore.
TEST(RulesProperty, AMoveAtOnceIsItsStartAndArrivalsAndTheBotTakesTheBestScoreFirstListed) {
    for (const auto& cfg : kConfigs) {
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(std::string(toString(cfg.mode)) + " seats " + std::to_string(cfg.seats) + " seed " + std::to_string(seed));
            sim::RandomGame g(cfg.mode, cfg.seats, seed);
            int captures = 0, joints = 0, splits = 0;
            for (int rolls = 0; rolls < kMaxRolls && !g.over(); ++rolls) {
                const sim::Choice c = g.roll();
                // A negative pawn means that this roll moves nothing, so there is no move to
                // compare; the roll is still played below.
                if (c.pawn >= 0) {
                    const bool enter = g.canEnterHome()[c.seat];
                    std::vector<int> movable;
                    for (int p = 0; p < 4; ++p)
                        if (canMove(g.board(), g.rules(), c.seat, p, c.roll, enter)) movable.push_back(p);
                    // Either order of the list: on equal scores the earlier listed pawn is taken.
                    for (bool reversed : {false, true}) {
                        std::vector<int> list = movable;
                        if (reversed) std::reverse(list.begin(), list.end());
                        int best = -1, bestScore = 0;
                        for (int p : list) {
                            const int score = moveScore(g.board(), g.rules(), c.seat, p, c.roll, enter);
                            // The first pawn is taken whatever its score, since with a start value
                            // of 0 a pawn at -100 could never be chosen. After that only a higher
                            // score replaces it, which leaves a tie with the pawn listed earlier.
                            if (best < 0 || score > bestScore) best = p, bestScore = score;
                        }
                        ASSERT_EQ(bestMove(g.board(), g.rules(), c.seat, list, c.roll, enter), best) << "roll " << rolls;
                    }

                    // Both ways start from copies of the same board, and the game itself moves on
                    // only with play below.
                    BoardState atOnce = g.board(), inSteps = g.board();
                    MoveEffects e;
                    applyMove(atOnce, g.rules(), c.seat, c.pawn, c.roll, e);
                    const MoveStart m = startMove(inSteps, c.seat, c.pawn, c.roll);
                    std::vector<std::uint8_t> sent;
                    bool formed = false, dissolved = false, goal = false;
                    int with = -1;
                    for (int k = 0; k < m.count; ++k) {
                        const Arrival a = arrive(inSteps, g.rules(), c.seat, m.movers[k].pawn);
                        sent.insert(sent.end(), a.sentHome.begin(), a.sentHome.begin() + a.sentHomeCount);
                        // Taken only from the arrival that formed the joint. If none did, with
                        // stays -1, and applyMove has to report -1 in that case too.
                        if (a.jointFormed) with = a.jointWith;
                        formed = formed || a.jointFormed;
                        dissolved = dissolved || a.jointDissolved;
                        goal = goal || a.atGoal;
                    }
                    ASSERT_EQ(e.movers.count, m.count) << "roll " << rolls;
                    for (int k = 0; k < m.count; ++k) {
                        ASSERT_EQ(e.movers.movers[k].pawn, m.movers[k].pawn);
                        ASSERT_EQ(e.movers.movers[k].from, m.movers[k].from);
                        ASSERT_EQ(e.movers.movers[k].to, m.movers[k].to);
                    }
                    // Also fixes the order: captures of the first mover come before those of the
                    // second.
                    ASSERT_EQ(std::vector<std::uint8_t>(e.captured.begin(), e.captured.begin() + e.capturedCount), sent)
                        << "roll " << rolls;
                    ASSERT_EQ(e.jointFormed, formed);
                    ASSERT_EQ(e.jointWith, with);
                    ASSERT_EQ(e.jointDissolved, dissolved);
                    ASSERT_EQ(e.atGoal, goal);
                    ASSERT_EQ(atOnce.position, inSteps.position);
                    ASSERT_EQ(atOnce.partner, inSteps.partner);
                    ASSERT_EQ(atOnce.mainInJoint, inSteps.mainInJoint);
                    for (int q = 0; q < board::kSquareCount; ++q) {
                        ASSERT_EQ(atOnce.squares[q].count, inSteps.squares[q].count) << "square " << q;
                        // Compares the whole array, including entries beyond count, so both ways
                        // must leave the same values in the unused places as well.
                        ASSERT_EQ(atOnce.squares[q].pawns, inSteps.squares[q].pawns) << "square " << q;
                    }
                    // The counters start at 0 for each seed, so every single game has to contain a
                    // capture, not just the run as a whole.
                    captures += !sent.empty();
                    joints += formed;
                    splits += dissolved;
                }
                g.play(c);
            }
            // The games meet what the check is for.
            EXPECT_GT(captures, 0);
            // Joints form in Master alone, so the other modes have nothing to count here.
            if (cfg.mode == Master) {
                EXPECT_GT(joints + splits, 0);
            }
        }
    }
}

TEST(RulesProperty, TheSameGameOnOtherScreenSlotsHashesTheSame) {
    // Every device seats the players on other screen slots; what happens must
    // depend only on the seats' relative places on the ring.
    struct Slots {
        int seats;
        std::array<int, 4> a, b;
    };
    // Each pair is one layout turned around the ring: {0, 2} and {2, 0} are two slots apart both
    // ways, {2, 3, 0, 1} is turned by two slots and {3, 0, 1, 2} by three. The distance from one
    // seat to the next stays the same, and with it the places where their paths meet.
    const Slots layouts[] = {{2, {0, 2, 1, 3}, {2, 0, 1, 3}}, {4, {0, 1, 2, 3}, {2, 3, 0, 1}}, {4, {0, 1, 2, 3}, {3, 0, 1, 2}}};
    for (MyGameMode mode : {Classic, Master, Quick}) {
        for (const auto& l : layouts) {
            for (std::uint32_t seed = 1; seed <= 20; ++seed) {
                SCOPED_TRACE(std::string(toString(mode)) + " seats " + std::to_string(l.seats) + " seed " + std::to_string(seed));
                // The same seed gives both games the same random numbers, so they can only drift
                // apart if a rule depends on the screen slot.
                sim::RandomGame one(mode, l.seats, seed, l.a), other(mode, l.seats, seed, l.b);
                for (int rolls = 0; rolls < kMaxRolls && !one.over(); ++rolls) {
                    const sim::Choice c = one.roll(), d = other.roll();
                    // Checked before playing, so a different choice is reported at the roll where
                    // it happens and not as a later difference in the hash.
                    ASSERT_EQ(c.pawn, d.pawn) << "roll " << rolls;
                    one.play(c);
                    other.play(d);
                    ASSERT_EQ(boardHash(one.board(), one.canEnterHome(), one.current()),
                              boardHash(other.board(), other.canEnterHome(), other.current()))
                        << "roll " << rolls;
                }
                // The loop watches only the first game, so the end of the second is checked here.
                EXPECT_TRUE(other.over());
            }
        }
    }
}

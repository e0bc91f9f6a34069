#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/MatchReferee.h"

using namespace kestrova;
using namespace kestrova::rules;

namespace {

constexpr int kGoal = BoardState::kGoal;
constexpr MyGameMode Classic = MyGameMode::Classic, Master = MyGameMode::Master, Quick = MyGameMode::Quick;

// A pawn at an index of its own seat's path.
struct At {
    int seat, pawn, index;
};

void put(BoardState& b, const At& a) {
    const int old = b.position[a.seat][a.pawn];
    if (old >= 0) b.removePawn(b.squareAt(a.seat, old), a.seat, a.pawn);
    b.position[a.seat][a.pawn] = static_cast<std::int8_t>(a.index);
    if (a.index >= 0) b.addPawn(b.squareAt(a.seat, a.index), a.seat, a.pawn);
}

void join(BoardState& b, int seat, int main, int other) {
    b.partner[seat][main] = static_cast<std::int8_t>(other);
    b.partner[seat][other] = static_cast<std::int8_t>(main);
    b.mainInJoint[seat][main] = true;
}

// Seat `s` one roll of 1 short of finishing in the mode.
void nearlyHome(BoardState& b, MyGameMode mode, int s) {
    put(b, {s, 0, kGoal - 1});
    if (mode != Quick)
        for (int p = 1; p < 4; ++p) put(b, {s, p, kGoal});
}

MatchReferee referee(MyGameMode mode, int seats, std::vector<bool> bots = {}, BotTable table = {}) {
    return MatchReferee(mode, seats, bots, std::move(table), mode != Classic);
}

// Two pawns of a seat standing together as a joint led by `main`.
struct Joint {
    int seat, main, other;
};

// A referee whose board holds `pawns`, then `joints`; `enter` names the seats
// that may enter their home column.
MatchReferee refereeOn(MyGameMode mode, int seats, const std::vector<At>& pawns, const std::vector<Joint>& joints = {},
                       const std::array<bool, 4>& enter = {}, std::vector<bool> bots = {}, BotTable table = {}) {
    MatchReferee r = referee(mode, seats, std::move(bots), std::move(table));
    BoardState b = r.board();
    for (const At& a : pawns) put(b, a);
    for (const Joint& j : joints) join(b, j.seat, j.main, j.other);
    EXPECT_EQ(checkInvariants(b), "");
    r.setBoard(b, enter);
    return r;
}

// Seat 0's four pawns in two joints on the last two squares before its home column.
const std::vector<At> kStuckPawns = {{0, 0, 49}, {0, 1, 49}, {0, 2, 50}, {0, 3, 50}};
const std::vector<Joint> kStuckJoints = {{0, 1, 0}, {0, 3, 2}};

// One action and what the referee must answer.
struct Step {
    char kind;  // 'r' roll, 'm' move, 'p' pass, 'l' leave, 'f' finish
    int seat;
    int a = 0;  // the value rolled, or the pawn moved
    int b = 0;  // a move's die value (0: not named)
    std::string refusal = "";  // part of the reason; empty when the action is accepted
};

Outcome act(MatchReferee& r, const Step& s) {
    switch (s.kind) {
        case 'r': return r.roll(s.seat, s.a);
        case 'm': return r.move(s.seat, s.a, s.b);
        case 'p': return r.passTurn(s.seat);
        case 'l': return r.leave(s.seat);
        default: return r.finish(s.seat);
    }
}

std::string describe(const Step& s) {
    return std::string(1, s.kind) + " seat " + std::to_string(s.seat) + " " + std::to_string(s.a) + " " +
           std::to_string(s.b);
}

// Plays the steps; a refused step must leave the whole match as it was.
std::vector<Outcome> play(MatchReferee& r, const std::vector<Step>& steps) {
    std::vector<Outcome> out;
    for (const Step& s : steps) {
        const std::uint64_t hash = r.hash();
        const Phase phase = r.phase();
        const Outcome o = act(r, s);
        if (s.refusal.empty()) {
            EXPECT_TRUE(o.accepted) << describe(s) << ": " << refusalText(o);
        } else {
            EXPECT_FALSE(o.accepted) << describe(s);
            EXPECT_NE(refusalText(o).find(s.refusal), std::string::npos) << describe(s) << ": " << refusalText(o);
            EXPECT_EQ(r.hash(), hash) << describe(s);
            EXPECT_EQ(r.phase(), phase) << describe(s);
        }
        EXPECT_EQ(checkInvariants(r.board()), "") << describe(s);
        out.push_back(o);
    }
    return out;
}

std::vector<int> offered(const Outcome& o) { return {o.offered.begin(), o.offered.begin() + o.offeredCount}; }

}  // namespace

TEST(Referee, ThreeSixesInARowEndTheTurnWithNothingOffered) {
    MatchReferee r = referee(Classic, 2);
    const auto o = play(r, {{'r', 0, 6}, {'m', 0, 0, 6}, {'r', 0, 6}, {'m', 0, 0}, {'r', 0, 6},
                            {'r', 0, 2, 0, "the turn is over"}, {'m', 0, 0, 0, "the turn is over"}, {'p', 0}});
    EXPECT_EQ(offered(o[0]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(o[1].extraRoll);
    EXPECT_EQ(o[1].phase, Phase::Roll);
    EXPECT_EQ(o[4].offeredCount, 0);
    EXPECT_EQ(o[4].phase, Phase::TurnEnd);
    EXPECT_FALSE(r.extraRoll());
    EXPECT_EQ(o[7].currentSeat, 1);
    EXPECT_EQ(r.sixesInRow(), 0);
    EXPECT_EQ(r.board().position[0][0], 6);
}

TEST(Referee, AnotherRollAfterASixACaptureOrAPawnHomeOnly) {
    struct Case {
        const char* name;
        MyGameMode mode;
        std::vector<At> board;
        int roll, pawn;
        bool extra, captured, atGoal;
    };
    // Two seats on slots 0 and 2: seat 1's index 24 is seat 0's index 50 (the same square).
    const Case cases[] = {
        {"ordinary move", Classic, {{0, 0, 10}}, 3, 0, false, false, false},
        {"a six", Classic, {{0, 0, 10}}, 6, 0, true, false, false},
        {"capture", Classic, {{0, 0, 20}, {1, 0, 20 - 26 + 52 + 2}}, 2, 0, true, true, false},
        {"two of one seat are safe", Classic, {{0, 0, 20}, {1, 0, 48}, {1, 1, 48}}, 2, 0, false, false, false},
        {"pawn home", Classic, {{0, 0, kGoal - 2}, {0, 1, 10}}, 2, 0, true, false, true},
        {"last pawn home: no roll, a place", Classic,
         {{0, 0, kGoal - 2}, {0, 1, kGoal}, {0, 2, kGoal}, {0, 3, kGoal}}, 2, 0, false, false, true},
        {"Quick: first pawn home finishes", Quick, {{0, 0, kGoal - 2}, {0, 1, 10}}, 2, 0, false, false, true},
    };
    for (const Case& c : cases) {
        MatchReferee r = refereeOn(c.mode, 2, c.board, {}, {true, true, true, true});
        const auto o = play(r, {{'r', 0, c.roll}, {'m', 0, c.pawn, c.roll}});
        EXPECT_EQ(o[1].extraRoll, c.extra) << c.name;
        EXPECT_EQ(o[1].capturedCount > 0, c.captured) << c.name;
        EXPECT_EQ(o[1].atGoal, c.atGoal) << c.name;
        EXPECT_EQ(r.phase(), c.extra ? Phase::Roll : (r.over() ? Phase::Over : Phase::TurnEnd)) << c.name;
    }
}

TEST(Referee, ACaptureOpensTheWayHomeInMasterAndQuick) {
    for (MyGameMode mode : {Master, Quick}) {
        MatchReferee r = refereeOn(mode, 2, {{0, 0, 20}, {1, 0, 20 - 26 + 52 + 3}});  // seat 1 on seat 0's index 23
        ASSERT_FALSE(r.canEnterHome()[0]);
        const auto o = play(r, {{'r', 0, 3}, {'m', 0, 0}});
        EXPECT_EQ(o[1].capturedCount, 1) << toString(mode);
        EXPECT_EQ(o[1].captured[0], BoardState::code(1, 0)) << toString(mode);
        EXPECT_TRUE(r.canEnterHome()[0]) << toString(mode);
        EXPECT_FALSE(r.canEnterHome()[1]) << toString(mode);
        EXPECT_EQ(r.board().position[1][0], BoardState::kYard) << toString(mode);
    }
}

TEST(Referee, RefusalsSayWhyAndChangeNothing) {
    MatchReferee r = refereeOn(Master, 4, {{0, 0, 10}, {0, 1, 10}, {0, 2, 30}}, {{0, 0, 1}});
    play(r, {
                {'r', 1, 4, 0, "not seat 1's turn"},
                {'r', 7, 4, 0, "not in this match"},
                {'r', 0, 7, 0, "1 to 6"},
                {'r', 0, 0, 0, "1 to 6"},
                {'m', 0, 0, 0, "no roll to move with"},
                {'p', 2, 0, 0, "not seat 2's turn"},
                {'f', 0, 0, 0, "has not finished"},
                {'r', 0, 3},
                {'m', 0, 0, 0, "cannot move with a 3"},  // a joint walks half: an odd value moves it nowhere
                {'m', 0, 1, 3, "cannot move with a 3"},
                {'m', 0, 2, 3},
                {'p', 0},
                {'r', 1, 6},
                {'r', 1, 6, 0, "a pawn must be moved"},
                {'m', 1, 4, 0, "pawns 0 to 3"},
                {'m', 1, 0, 5, "names a 5 but the roll was a 6"},
                {'m', 0, 0, 6, "not seat 0's turn"},
                {'m', 1, 0, 6},
            });
}

// The codes the controllers and the server act on, and the words their logs show.
TEST(Referee, EachRefusalHasItsCodeAndItsWords) {
    MatchReferee r = refereeOn(Master, 2, {{0, 0, 10}, {0, 1, 10}, {0, 2, 30}}, {{0, 0, 1}});
    const auto expect = [](const Outcome& o, Refusal code, const std::string& words) {
        EXPECT_FALSE(o.accepted) << words;
        EXPECT_EQ(o.refusal, code) << words;
        EXPECT_EQ(refusalText(o), words);
    };
    expect(r.roll(1, 4), Refusal::NotSeatsTurn, "it is not seat 1's turn");
    expect(r.roll(-3, 4), Refusal::NoSuchSeat, "seat -3 is not in this match");
    expect(r.roll(0, 9), Refusal::DieOutOfRange, "a die shows 1 to 6, not 9");
    expect(r.move(0, 2), Refusal::NoRoll, "no roll to move with");
    expect(r.finish(1), Refusal::NotFinished, "seat 1 has not finished: pawns are still to bring home");
    expect(r.botRoll(), Refusal::NoBot, "no bot is to play");
    const Outcome rolled = r.roll(0, 3);
    ASSERT_TRUE(rolled.accepted);
    EXPECT_EQ(rolled.refusal, Refusal::None);
    EXPECT_EQ(refusalText(rolled), "");
    expect(r.roll(0, 3), Refusal::PawnToMove, "a pawn must be moved before the next roll");
    expect(r.move(0, 5), Refusal::NoSuchPawn, "a seat has pawns 0 to 3, not 5");
    expect(r.move(0, 2, 4), Refusal::WrongDie, "the move names a 4 but the roll was a 3");
    expect(r.move(0, 0), Refusal::NotOffered, "pawn 0 cannot move with a 3");
    ASSERT_TRUE(r.move(0, 2).accepted);
    expect(r.move(0, 2), Refusal::NoMoveDue, "the turn is over: no move is due");
    expect(r.roll(0, 2), Refusal::NoRollDue, "the turn is over: no roll is due");
    ASSERT_TRUE(r.leave(1).accepted);
    expect(r.leave(1), Refusal::AlreadyLeft, "seat 1 has already left");
    expect(r.passTurn(0), Refusal::MatchOver, "the match is over");
    expect(r.finish(1), Refusal::LeftWithoutPlace, "seat 1 left the match without a place");
    ASSERT_TRUE(r.finish(0).accepted);
    expect(r.finish(0), Refusal::AlreadyReported, "seat 0 has already reported its finish");
}

TEST(Referee, AJointMovesTogetherAndOnlyWithAnEvenValue) {
    MatchReferee r = refereeOn(Master, 2, {{0, 0, 10}, {0, 1, 10}, {0, 2, 30}}, {{0, 1, 0}});
    const auto o = play(r, {{'r', 0, 4}, {'m', 0, 0, 4}});
    EXPECT_EQ(offered(o[0]), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(o[0].automaticPawn, -1);  // the joint or pawn 2: a choice
    EXPECT_EQ(r.board().position[0][0], 12);
    EXPECT_EQ(r.board().position[0][1], 12);
    EXPECT_EQ(r.board().partner[0][0], 1);
    // Only the joint can move with a 2: it moves without a choice, through its other pawn.
    MatchReferee only = refereeOn(Master, 2, {{0, 0, 10}, {0, 1, 10}}, {{0, 1, 0}});
    const auto p = play(only, {{'r', 0, 2}});
    EXPECT_EQ(offered(p[0]), (std::vector<int>{0, 1}));
    EXPECT_EQ(p[0].automaticPawn, 0);
}

TEST(Referee, FinishingOrderInTwoAndFourSeatsInEveryMode) {
    for (MyGameMode mode : {Classic, Master, Quick}) {
        // Two seats: the second finisher is placed at once and the match is over.
        MatchReferee two = referee(mode, 2);
        BoardState b2 = two.board();
        nearlyHome(b2, mode, 1);
        two.setBoard(b2, {true, true});
        const auto o2 = play(two, {{'r', 0, 2}, {'p', 0}, {'r', 1, 1}, {'m', 1, 0, 1}, {'f', 1}, {'f', 1, 0, 0, "already reported"},
                                   {'f', 0}, {'r', 0, 1, 0, "the match is over"}, {'p', 0, 0, 0, "the match is over"}});
        EXPECT_EQ(two.finishingOrder(), (std::vector<int>{1, 0})) << toString(mode);
        EXPECT_TRUE(o2[3].over) << toString(mode);
        EXPECT_EQ(o2[3].placedCount, 2) << toString(mode);

        // Four seats: 2, then 0, then 3; seat 1 is left and placed last.
        MatchReferee four = referee(mode, 4);
        BoardState b4 = four.board();
        for (int s : {0, 2, 3}) nearlyHome(b4, mode, s);
        four.setBoard(b4, {true, true, true, true});
        play(four, {{'r', 0, 3}, {'p', 0}, {'r', 1, 3}, {'p', 1}, {'r', 2, 1}, {'m', 2, 0}, {'p', 2},
                    {'r', 3, 2}, {'p', 3}, {'r', 0, 1}, {'m', 0, 0}, {'p', 0},
                    {'r', 2, 1, 0, "not seat 2's turn"},  // a finished seat is skipped
                    {'r', 1, 2}, {'p', 1}, {'r', 3, 1}, {'m', 3, 0}});
        EXPECT_TRUE(four.over()) << toString(mode);
        EXPECT_EQ(four.finishingOrder(), (std::vector<int>{2, 0, 3, 1})) << toString(mode);
        EXPECT_EQ(four.placeOf(1), 4) << toString(mode);
    }
}

TEST(Referee, ASeatThatLeavesHasNoPlaceAndItsPawnsGoHome) {
    MatchReferee r = referee(Classic, 4);
    BoardState b = r.board();
    put(b, {1, 0, 12});
    nearlyHome(b, Classic, 2);
    r.setBoard(b, {});
    const auto o = play(r, {{'l', 1}, {'l', 1, 0, 0, "already left"}, {'f', 1, 0, 0, "without a place"}, {'r', 0, 2},
                            {'p', 0}, {'r', 2, 1}, {'m', 2, 0}, {'p', 2}, {'l', 0}});
    EXPECT_EQ(r.board().position[1][0], BoardState::kYard);
    EXPECT_EQ(o[4].currentSeat, 2);  // seat 1 is skipped
    EXPECT_TRUE(r.over());
    EXPECT_EQ(r.finishingOrder(), (std::vector<int>{2, 3}));
    EXPECT_EQ(r.placeOf(1), 0);
    EXPECT_EQ(r.placeOf(0), 0);
    // The current seat leaving passes the turn on.
    MatchReferee t = referee(Classic, 4);
    const auto l = play(t, {{'r', 0, 6}, {'l', 0}});
    EXPECT_EQ(l[1].currentSeat, 1);
    EXPECT_EQ(t.phase(), Phase::Roll);
}

TEST(Referee, AFrozenBoardLiftsTheCaptureRuleForEveryone) {
    // Nobody has captured and no value moves any pawn: Quick, every pawn on the
    // last square before its home column; Master, both seats in two joints on
    // the last two squares (the frozen-board lift comes first, for everyone).
    for (MyGameMode mode : {Quick, Master}) {
        MatchReferee r = referee(mode, 2);
        BoardState b = r.board();
        for (int s = 0; s < 2; ++s) {
            for (int p = 0; p < 4; ++p) put(b, {s, p, mode == Quick || p >= 2 ? 50 : 49});
            if (mode == Master) {
                join(b, s, 1, 0);
                join(b, s, 3, 2);
            }
        }
        ASSERT_EQ(checkInvariants(b), "");
        r.setBoard(b, {});
        const auto o = play(r, {{'r', 0, 4}, {'p', 0}, {'r', 1, 4}});
        EXPECT_EQ(o[0].offeredCount, 0) << toString(mode);
        EXPECT_TRUE(o[1].homeRuleLifted) << toString(mode);
        EXPECT_GT(o[2].offeredCount, 0) << toString(mode);
        EXPECT_FALSE(r.canEnterHome()[1]) << toString(mode);  // lifted by the rule, not by a capture
    }
}

// Plays random rolls and choices; true when the match ended within `actions`.
bool endsInRandomPlay(MatchReferee& r, std::mt19937& rng, int actions = 20000) {
    for (int step = 0; step < actions && !r.over(); ++step) {
        const int seat = r.currentSeat();
        if (r.phase() == Phase::Roll) {
            r.roll(seat, static_cast<int>(rng() % 6) + 1);
        } else if (r.phase() == Phase::Choose) {
            r.move(seat, r.offered()[rng() % static_cast<unsigned>(r.offeredCount())]);
        } else {
            r.passTurn(seat);
        }
    }
    return r.over();
}

TEST(Referee, TurnsWithoutAPawnEnteringAHomeColumnLiftTheCaptureRuleAtTheLimit) {
    // Seat 0 has never captured and stands with all four pawns (two joints) on
    // the last square before its home column: nothing captures four pawns and
    // they cannot move. Seat 1 rolls ones, its pawns in the yard.
    const std::vector<At> stack = {{0, 0, 50}, {0, 1, 50}, {0, 2, 50}, {0, 3, 50}};
    const std::vector<Joint> joints = {{0, 1, 0}, {0, 3, 2}};
    const auto quietTurn = [](MatchReferee& r) {
        const int seat = r.currentSeat();
        EXPECT_EQ(r.roll(seat, 1).offeredCount, 0);
        return r.passTurn(seat);
    };
    MatchReferee r = refereeOn(Master, 2, stack, joints);
    for (int turn = 1; turn < MatchReferee::kQuietTurnsLimit; ++turn) ASSERT_FALSE(quietTurn(r).homeRuleLifted) << turn;
    EXPECT_TRUE(quietTurn(r).homeRuleLifted);
    EXPECT_FALSE(r.ruleSet().needKillToEnterHome);
    ASSERT_EQ(r.currentSeat(), 0);
    EXPECT_GT(r.roll(0, 2).offeredCount, 0);  // a joint may now step into the home column

    // A pawn entering its home column starts the count again.
    MatchReferee again = refereeOn(Master, 2, stack, joints);
    for (int turn = 0; turn < 301; ++turn) quietTurn(again);
    ASSERT_EQ(again.currentSeat(), 1);
    BoardState b = again.board();
    put(b, {1, 0, 50});
    again.setBoard(b, {false, true});
    play(again, {{'r', 1, 6}, {'m', 1, 0}});  // to the goal, and another roll
    EXPECT_EQ(again.quietTurns(), 0);
    for (int turn = 1; turn < MatchReferee::kQuietTurnsLimit; ++turn) ASSERT_FALSE(quietTurn(again).homeRuleLifted) << turn;
    EXPECT_TRUE(quietTurn(again).homeRuleLifted);
}

TEST(Referee, OnlyAPawnSteppingIntoItsHomeColumnStartsTheQuietTurnsAgain) {
    struct Case {
        const char* name;
        std::vector<At> pawns;
        std::vector<Joint> joints;
        int pawn, roll;
        bool restarts;
    };
    const Case cases[] = {
        {"along the track", {{0, 0, 20}}, {}, 0, 3, false},
        {"out of the yard", {}, {}, 0, 6, false},
        {"onto the first home square", {{0, 0, 48}}, {}, 0, 3, true},
        {"inside the home column", {{0, 0, 52}}, {}, 0, 2, false},
        {"a joint stepping in, moved through its main pawn", {{0, 0, 49}, {0, 1, 49}}, {{0, 0, 1}}, 0, 4, true},
        {"a joint stepping in, moved through its other pawn", {{0, 0, 49}, {0, 1, 49}}, {{0, 0, 1}}, 1, 4, true},
        {"a joint short of the column", {{0, 0, 46}, {0, 1, 46}}, {{0, 0, 1}}, 0, 4, false},
    };
    for (const Case& c : cases) {
        MatchReferee r = refereeOn(Master, 2, c.pawns, c.joints, {true, true});
        r.passTurn(0);
        r.passTurn(1);
        ASSERT_EQ(r.quietTurns(), 2) << c.name;
        ASSERT_TRUE(r.roll(0, c.roll).accepted) << c.name;
        ASSERT_TRUE(r.move(0, c.pawn).accepted) << c.name;
        EXPECT_EQ(r.quietTurns(), c.restarts ? 0 : 2) << c.name;
    }
}

// Boards found in long random runs. The first went on for ever: seat 3's four
// pawns stand on the square before its home column and the others chase each
// other behind it. On the second, a former rule opened seat 1's home at once,
// though the match can still end as it is. Neither lifts anything at the next
// turn start, and every random continuation ends.
TEST(Referee, BoardsFromLongRandomRunsEndWithoutAnImmediateLift) {
    struct Case {
        const char* name;
        std::vector<At> pawns;
        std::vector<Joint> joints;
        std::array<bool, 4> enter;
    };
    const Case cases[] = {
        {"four pawns on one square",
         {{3, 0, 50}, {3, 1, 50}, {3, 2, 50}, {3, 3, 50}, {0, 0, 36}, {0, 1, 36}, {0, 2, 35}, {0, 3, kGoal},
          {1, 0, 20}, {1, 1, kGoal}, {1, 2, kGoal}, {1, 3, kGoal}, {2, 1, kGoal}, {2, 2, kGoal}, {2, 3, kGoal}},
         {{3, 1, 0}, {3, 3, 2}, {0, 1, 0}},
         {true, true, true, false}},
        {"joints on the last two squares, two seats behind and ahead",
         {{1, 0, 49}, {1, 1, 49}, {1, 2, 50}, {1, 3, 50}, {0, 1, 20}, {0, 2, kGoal}, {0, 3, kGoal}, {2, 1, 40},
          {2, 2, kGoal}, {2, 3, kGoal}, {3, 0, kGoal}, {3, 1, kGoal}, {3, 2, kGoal}, {3, 3, kGoal}},
         {{1, 1, 0}, {1, 3, 2}},
         {true, false, true, true}},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const MatchReferee start = refereeOn(Master, 4, c.pawns, c.joints, c.enter);
        MatchReferee first = start;
        const Outcome pass = first.passTurn(0);
        EXPECT_FALSE(pass.homeRuleLifted) << c.name;
        EXPECT_TRUE(first.ruleSet().needKillToEnterHome) << c.name;
        for (int game = 0; game < 100; ++game) {
            MatchReferee r = start;
            ASSERT_TRUE(endsInRandomPlay(r, rng)) << c.name << ", game " << game;
        }
    }
}

TEST(Referee, TheStuckMasterBoardNowEndsInRandomPlay) {
    std::mt19937 rng(5);
    for (int game = 0; game < 200; ++game) {
        std::vector<At> pawns = kStuckPawns;
        for (int s = 1; s < 4; ++s) {
            for (int p = 1; p < 4; ++p) pawns.push_back({s, p, kGoal});
            pawns.push_back({s, 0, static_cast<int>(rng() % 30)});
        }
        MatchReferee r = refereeOn(Master, 4, pawns, kStuckJoints, {false, true, true, true});
        r.passTurn(0);
        ASSERT_TRUE(endsInRandomPlay(r, rng)) << "game " << game;
    }
}

TEST(Referee, BotsPlayFromTheTableAsDevicesDo) {
    // Values and pauses are read at (counter + 1) mod count.
    BotTable table{{1, 2, 6, 3, 6, 2}, {2.0f, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f}};
    MatchReferee r = refereeOn(Classic, 2, {{1, 0, 4}}, {}, {}, {false, true}, table);
    play(r, {{'r', 0, 2}, {'p', 0}});
    ASSERT_TRUE(r.botToPlay());
    EXPECT_FLOAT_EQ(r.startBotRoll(), 2.1f);
    EXPECT_EQ(r.botCounter(), 1);
    const Outcome roll = r.botRoll();  // table value 2: a six
    EXPECT_EQ(roll.value, 6);
    EXPECT_EQ(offered(roll), (std::vector<int>{0, 1, 2, 3}));
    // A yard pawn out with a six scores 300, an ordinary move 0: pawn 1 (the first yard pawn).
    EXPECT_EQ(r.botChoice(), 1);
    EXPECT_FLOAT_EQ(r.botPause(), 2.2f);
    const Outcome move = r.botMove();
    EXPECT_EQ(move.pawn, 1);
    EXPECT_EQ(r.botCounter(), 2);
    EXPECT_EQ(r.board().position[1][1], 0);
    // The rest of the bot's turn, to the person's next turn: a 6 (table index 4), then a 1 (index 0).
    const std::vector<Outcome> rest = r.playBots();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().value, 6);
    EXPECT_EQ(r.currentSeat(), 0);
    EXPECT_EQ(r.phase(), Phase::Roll);
    EXPECT_EQ(rest.back().currentSeat, 0);
    for (const Outcome& o : rest) EXPECT_TRUE(o.accepted) << refusalText(o);
    // No bot is to play on a person's turn.
    EXPECT_FALSE(r.botRoll().accepted);
    EXPECT_FALSE(r.botMove().accepted);
}

TEST(Referee, OnlyAJointOrASingleUnitMovesWithoutTheBotsPause) {
    BotTable table{{4, 4, 4}, {2.0f, 2.0f, 2.0f}};
    MatchReferee r = refereeOn(Classic, 2, {{0, 0, 10}}, {}, {}, {true, false}, table);
    r.startBotRoll();
    const Outcome roll = r.botRoll();
    EXPECT_EQ(roll.automaticPawn, 0);
    const int counter = r.botCounter();
    EXPECT_TRUE(r.botMove().accepted);
    EXPECT_EQ(r.botCounter(), counter);  // no choice, so no pause was read
}

// Random legal play keeps the board consistent, every action answered, and every match ends.
TEST(RefereeProperty, RandomLegalSequencesKeepTheInvariantsAndEveryMatchEnds) {
    std::mt19937 rng(11);
    for (int game = 0; game < 600; ++game) {
        const MyGameMode mode = std::array{Classic, Master, Quick}[game % 3];
        const int seats = game % 2 ? 2 : 4;
        MatchReferee r = referee(mode, seats);
        int actions = 0;
        for (; actions < 40000 && !r.over(); ++actions) {
            const int seat = r.currentSeat();
            ASSERT_TRUE(r.stillPlaying(seat) || r.phase() == Phase::TurnEnd);
            // Something impossible first: it is refused and changes nothing.
            const std::uint64_t hash = r.hash();
            const int other = (seat + 1 + static_cast<int>(rng() % static_cast<unsigned>(seats - 1))) % seats;
            ASSERT_FALSE(r.roll(other, 1).accepted);
            ASSERT_FALSE(r.passTurn(other).accepted);
            ASSERT_EQ(r.hash(), hash);
            Outcome o;
            if (r.phase() == Phase::Roll) {
                o = r.roll(seat, static_cast<int>(rng() % 6) + 1);
                ASSERT_EQ(o.phase == Phase::Choose, o.offeredCount > 0);
            } else if (r.phase() == Phase::Choose) {
                ASSERT_FALSE(r.roll(seat, 1).accepted);
                o = r.move(seat, r.offered()[rng() % static_cast<unsigned>(r.offeredCount())]);
            } else {
                o = r.passTurn(seat);
            }
            ASSERT_TRUE(o.accepted) << refusalText(o);
            ASSERT_EQ(checkInvariants(r.board()), "") << "game " << game << " action " << actions;
            for (int s = 0; s < seats; ++s)
                ASSERT_EQ(r.placeOf(s) > 0,
                          r.board().pawnsAtGoal(s) >= (mode == Quick ? 1 : 4) || (r.over() && r.placeOf(s) == seats));
        }
        ASSERT_TRUE(r.over()) << "game " << game << " (" << toString(mode) << ", " << seats << " seats)";
        std::vector<int> order = r.finishingOrder();
        std::sort(order.begin(), order.end());
        std::vector<int> all(static_cast<std::size_t>(seats));
        for (int s = 0; s < seats; ++s) all[static_cast<std::size_t>(s)] = s;
        EXPECT_EQ(order, all);
    }
}

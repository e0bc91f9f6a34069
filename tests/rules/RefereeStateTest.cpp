/*
 * Checks that a match referee survives being written to text and read back. Helpers compare two
 * referees, or two outcomes, value by value, while a seeded generator picks actions that are
 * applied to an original and to a copy made through the text alone. The copies are tried both
 * afresh before every action and once in mid-match, and two narrower tests cover the quiet-turn
 * count and the exact bits of the bot pauses. The last test goes the other way: it damages a text
 * known to restore and expects each damaged version to be refused.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rules/MatchReferee.h"

using namespace kestrova;
using namespace kestrova::rules;

namespace {

constexpr MyGameMode Classic = MyGameMode::Classic, Master = MyGameMode::Master, Quick = MyGameMode::Quick;

// Nearly all checks are EXPECT, so one differing outcome reports every field that differs and not
// just the first; where names the match and action in each message.
void expectSame(const Outcome& a, const Outcome& b, const std::string& where) {
    EXPECT_EQ(a.accepted, b.accepted) << where;
    EXPECT_EQ(refusalText(a), refusalText(b)) << where;
    EXPECT_EQ(a.value, b.value) << where;
    EXPECT_EQ(a.offeredCount, b.offeredCount) << where;
    EXPECT_EQ(a.offered, b.offered) << where;
    EXPECT_EQ(a.automaticPawn, b.automaticPawn) << where;
    EXPECT_EQ(a.pawn, b.pawn) << where;
    EXPECT_EQ(a.capturedCount, b.capturedCount) << where;
    EXPECT_EQ(a.captured, b.captured) << where;
    EXPECT_EQ(a.jointFormed, b.jointFormed) << where;
    EXPECT_EQ(a.jointDissolved, b.jointDissolved) << where;
    EXPECT_EQ(a.atGoal, b.atGoal) << where;
    EXPECT_EQ(a.extraRoll, b.extraRoll) << where;
    // The loop below indexes both outcomes by a's count, so unequal counts must stop here. ASSERT
    // leaves only this helper, not the test that called it; the fields after the loop then go
    // uncompared and the caller has to look for the failure itself.
    ASSERT_EQ(a.placedCount, b.placedCount) << where;
    for (int i = 0; i < a.placedCount; ++i) {
        EXPECT_EQ(a.placed[static_cast<std::size_t>(i)].seat, b.placed[static_cast<std::size_t>(i)].seat) << where;
        EXPECT_EQ(a.placed[static_cast<std::size_t>(i)].place, b.placed[static_cast<std::size_t>(i)].place) << where;
    }
    EXPECT_EQ(a.homeRuleLifted, b.homeRuleLifted) << where;
    EXPECT_EQ(a.currentSeat, b.currentSeat) << where;
    EXPECT_EQ(a.phase, b.phase) << where;
    EXPECT_EQ(a.over, b.over) << where;
}

// Everything a caller can ask a referee, beyond its text.
void expectSameReferee(const MatchReferee& a, const MatchReferee& b, const std::string& where) {
    EXPECT_EQ(a.hash(), b.hash()) << where;
    EXPECT_EQ(a.saveState(), b.saveState()) << where;
    EXPECT_EQ(a.mode(), b.mode()) << where;
    EXPECT_EQ(a.currentSeat(), b.currentSeat()) << where;
    EXPECT_EQ(a.phase(), b.phase()) << where;
    EXPECT_EQ(a.botCounter(), b.botCounter()) << where;
    EXPECT_EQ(a.finishingOrder(), b.finishingOrder()) << where;
    EXPECT_EQ(a.botToPlay(), b.botToPlay()) << where;
    EXPECT_EQ(a.botChoice(), b.botChoice()) << where;
    // Comparing bits is stricter than comparing floats: 0.0 and -0.0 would differ, and a NaN would
    // equal an identical NaN.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.botPause()), std::bit_cast<std::uint32_t>(b.botPause())) << where;
    EXPECT_EQ(a.ruleSet().needKillToEnterHome, b.ruleSet().needKillToEnterHome) << where;
    // An empty string means no broken invariant. Only b's board is checked, since b is the one
    // rebuilt from text.
    EXPECT_EQ(checkInvariants(b.board()), "") << where;
    for (int s = 0; s < a.seats(); ++s) {
        EXPECT_EQ(a.isBot(s), b.isBot(s)) << where;
        EXPECT_EQ(a.hasLeft(s), b.hasLeft(s)) << where;
        EXPECT_EQ(a.board().slotOfSeat[static_cast<std::size_t>(s)], b.board().slotOfSeat[static_cast<std::size_t>(s)])
            << where;
    }
}

// Nothing but the text links the result to r. ASSERT cannot be used in a function that returns a
// value, so a refused text is recorded as a failure and a default referee is handed back to let
// the caller go on.
MatchReferee restored(const MatchReferee& r) {
    const std::string text = r.saveState();
    std::optional<MatchReferee> back = MatchReferee::restoreState(text);
    EXPECT_TRUE(back.has_value()) << text;
    return back ? *back : MatchReferee();
}

// One action on a referee: a device's relayed step, a bot step or the server's playing of the bots.
enum class Kind { Roll, Move, Pass, Leave, Finish, BotStart, BotRoll, BotMove, PlayBots };
// What a and b hold depends on kind: for Roll, a is the die value; for Move, a is the pawn and b
// the roll value or 0. The other kinds ignore both, and the bot kinds and PlayBots ignore seat as
// well.
struct Action {
    Kind kind;
    int seat = 0;
    int a = 0;
    int b = 0;
};

// Brings every kind to one shape, a list of outcomes, so the tests can compare them alike. Single
// steps give one entry, PlayBots as many as the referee returns, and BotStart none: its result
// goes into pause, which the other kinds leave untouched.
std::vector<Outcome> apply(MatchReferee& r, const Action& x, float& pause) {
    switch (x.kind) {
        case Kind::Roll: return {r.roll(x.seat, x.a)};
        case Kind::Move: return {r.move(x.seat, x.a, x.b)};
        case Kind::Pass: return {r.passTurn(x.seat)};
        case Kind::Leave: return {r.leave(x.seat)};
        case Kind::Finish: return {r.finish(x.seat)};
        case Kind::BotStart: pause = r.startBotRoll(); return {};
        case Kind::BotRoll: return {r.botRoll()};
        case Kind::BotMove: return {r.botMove()};
        case Kind::PlayBots: return r.playBots();
    }
    return {};
}

// A random next action: mostly what the match plays, now and then something refused, a leave or a finish report.
Action pick(const MatchReferee& r, std::mt19937& rng) {
    // The choice depends only on the referee's visible state and the generator. Equal referees
    // with equal generators therefore get equal actions, which the mid-match test relies on.
    const int n = r.seats(), seat = r.currentSeat();
    // One number from 0 to 99 is tested against rising limits below, so each branch covers the
    // range between its limit and the one before.
    const unsigned dice = rng() % 100;
    // About one action in a thousand: 2 in 100, then 1 in 20 of those. When the second draw fails,
    // dice is still below 6 and the action becomes a finish report.
    if (dice < 2 && rng() % 20 == 0) return {Kind::Leave, static_cast<int>(rng() % static_cast<unsigned>(n))};
    if (dice < 6) return {Kind::Finish, static_cast<int>(rng() % static_cast<unsigned>(n))};
    // For 6 to 9: any seat, whether or not it is its turn, and a value from 0 to 7, so 0 and 7
    // fall outside the die. Braced lists evaluate left to right, which keeps the two draws in a
    // fixed order.
    if (dice < 10) return {Kind::Roll, static_cast<int>(rng() % static_cast<unsigned>(n)), static_cast<int>(rng() % 8)};
    // For 10 to 12: a move in whatever phase the match is in, with any pawn and a value from 0 to
    // 6, offered or not.
    if (dice < 13) return {Kind::Move, seat, static_cast<int>(rng() % 4), static_cast<int>(rng() % 7)};
    if (r.botToPlay() || (r.isBot(seat) && r.phase() == Phase::TurnEnd)) {
        // The server plays the bots up to a person's action: only while a person plays on (bots alone
        // could go round a cycle of their table for ever).
        bool person = false;
        for (int s = 0; s < n; ++s) person = person || (!r.isBot(s) && r.stillPlaying(s));
        // Here dice is at least 13, so 13 to 49 take this branch and 50 to 99 play the bot step by
        // step. Without a person still playing, all of 13 to 99 go step by step.
        if (person && dice < 50) return {Kind::PlayBots};
        if (r.phase() == Phase::Roll) return {dice % 2 ? Kind::BotStart : Kind::BotRoll};
        if (r.phase() == Phase::Choose) return {Kind::BotMove};
        return {Kind::Pass, seat};
    }
    switch (r.phase()) {
        case Phase::Roll: return {Kind::Roll, seat, static_cast<int>(rng() % 6) + 1};
        case Phase::Choose:
            // The remainder needs at least one offered pawn, which the Choose phase provides. Odd
            // dice send the roll along with the move and even ones send 0, so both forms of the
            // call are exercised.
            return {Kind::Move, seat, r.offered()[rng() % static_cast<unsigned>(r.offeredCount())],
                    dice % 2 ? r.lastRoll() : 0};
        default: return {Kind::Pass, seat};
    }
}

// Values and pauses are added in pairs because a table with lists of unequal length has no text.
// The pauses run from 2.0 to just under 2.5 in steps of half a millionth, so many need a long
// decimal to read back exactly.
BotTable randomTable(std::mt19937& rng) {
    BotTable t;
    for (int i = 0; i < 100; ++i) {
        t.values.push_back(static_cast<int>(rng() % 6) + 1);
        t.delays.push_back(2.0f + static_cast<float>(rng() % 1000000) / 2000000.0f);
    }
    return t;
}

// Each action of random matches in every mode and seat count, on the original and on a copy restored from its
// text just before: the same outcomes and the same referee after it, to the end of the match.
TEST(RefereeState, ARestoredRefereeGoesOnExactlyAsTheOriginalAtEveryAction) {
    // The fixed seed makes a failure repeatable. All matches draw from this one generator, so
    // adding a mode, variant or draw changes every match after it.
    std::mt19937 rng(15);
    for (const MyGameMode mode : {Classic, Master, Quick})
        for (int seats = 1; seats <= 4; ++seats)
            for (int variant = 0; variant < 12; ++variant) {
                // Persons only; bots on some seats (with a table, or none yet); turned slots; three matches of each.
                std::vector<bool> bots(static_cast<std::size_t>(seats), false);
                // The remainder of variant by 4 selects the set-up: 0 has persons only, 1 bots
                // with a table, 2 the same with turned slots, 3 bots with an empty table. Bots
                // take seats 1 and 3 as far as they exist; a one-seat match has none.
                for (int s = 1; s < seats && variant % 4 > 0; s += 2) bots[static_cast<std::size_t>(s)] = true;
                const BotTable table = variant % 4 == 3 ? BotTable{} : randomTable(rng);
                MatchReferee a = variant % 4 == 2 ? MatchReferee(mode, seats, bots, table, mode != Classic,
                                                             ringSlots(seats, false))
                                              : MatchReferee(mode, seats, bots, table, mode != Classic);
                const std::string match = std::string(toString(mode)) + " " + std::to_string(seats) + " seats, variant " +
                                          std::to_string(variant);
                int step = 0;
                // The limit keeps a match that never ends from hanging the run; the check after
                // the loop then reports it as a failure.
                for (; step < 20000 && !a.over(); ++step) {
                    // A fresh copy for every action tests the text of each state reached, and a
                    // failure points at the very action where the two part.
                    MatchReferee b = restored(a);
                    const std::string where = match + ", action " + std::to_string(step);
                    expectSameReferee(a, b, where);
                    // Picked once and applied to both, so the generator advances once per step and
                    // the two referees get the same action.
                    const Action x = pick(a, rng);
                    // Both start at 0, so the comparison below holds trivially for every action
                    // but BotStart.
                    float pauseA = 0, pauseB = 0;
                    const std::vector<Outcome> oa = apply(a, x, pauseA), ob = apply(b, x, pauseB);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(pauseA), std::bit_cast<std::uint32_t>(pauseB)) << where;
                    ASSERT_EQ(oa.size(), ob.size()) << where;
                    for (std::size_t i = 0; i < oa.size(); ++i) expectSame(oa[i], ob[i], where);
                    expectSameReferee(a, b, where);
                    // Neither EXPECT nor an ASSERT inside a helper ends this test. Without this
                    // return, one difference could be reported again for thousands of later
                    // actions.
                    if (HasFailure()) return;
                }
                ASSERT_TRUE(a.over()) << match;
                // A finished match must have a restorable text too; the loop only restores states
                // that come before an action.
                expectSameReferee(a, restored(a), match + ", over");
            }
}

// A copy restored once in mid-match and then played apart to the end finishes as the original does.
TEST(RefereeState, ACopyRestoredMidMatchPlaysTheSameMatchToTheEnd) {
    std::mt19937 rng(7);
    for (const MyGameMode mode : {Classic, Master, Quick})
        for (int seats = 2; seats <= 4; ++seats) {
            MatchReferee a(mode, seats, {false, true, false, true}, randomTable(rng), mode != Classic);
            // Up to 60 actions bring the match to some middle state; a match that ends sooner is
            // restored as finished.
            for (int i = 0; i < 60 && !a.over(); ++i) {
                float pause = 0;
                apply(a, pick(a, rng), pause);
            }
            MatchReferee b = restored(a);
            // Copied at the moment of the split, so b later draws the same numbers that a draws
            // now. Any lost state that influences a pick or an outcome sends the two matches
            // apart, and the final comparison shows it.
            std::mt19937 same = rng;
            while (!a.over()) {
                float pause = 0;
                apply(a, pick(a, rng), pause);
            }
            while (!b.over()) {
                float pause = 0;
                apply(b, pick(b, same), pause);
            }
            expectSameReferee(a, b, std::string(toString(mode)) + " " + std::to_string(seats) + " seats");
        }
}

// The capture rule lifted after the quiet turns, and the count just short of it, travel in the text.
TEST(RefereeState, TheQuietTurnCountAndALiftedCaptureRuleAreKept) {
    // One pass short of the limit the rule still holds, and the next pass must lift it on both
    // referees. At the limit it is already lifted, and the next pass must not announce it again.
    for (const int passes : {MatchReferee::kQuietTurnsLimit - 1, MatchReferee::kQuietTurnsLimit}) {
        MatchReferee a(Master, 2, {}, {}, true);
        for (int i = 0; i < passes; ++i) a.passTurn(a.currentSeat());
        MatchReferee b = restored(a);
        EXPECT_EQ(b.quietTurns(), a.quietTurns());
        EXPECT_EQ(b.ruleSet().needKillToEnterHome, passes < MatchReferee::kQuietTurnsLimit);
        const Outcome oa = a.passTurn(a.currentSeat()), ob = b.passTurn(b.currentSeat());
        expectSame(oa, ob, std::to_string(passes) + " passes");
        EXPECT_EQ(oa.homeRuleLifted, passes == MatchReferee::kQuietTurnsLimit - 1);
        expectSameReferee(a, b, std::to_string(passes) + " passes");
    }
}

// Pauses come back bit for bit, the awkward floats too.
TEST(RefereeState, BotTablePausesReadBackBitExact) {
    // Includes immediate float neighbours of 2 and 2.5, and the smallest subnormal, smallest
    // normal and largest values. Nine significant digits are enough to tell any two floats apart;
    // fewer would merge some of these.
    const std::vector<float> awkward = {0.0f,
                                        2.0f,
                                        0.1f + 0.2f,
                                        2.4999998f,
                                        std::nextafter(2.0f, 3.0f),
                                        std::nextafter(2.5f, 0.0f),
                                        1e-7f,
                                        std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::min(),
                                        123456.79f,
                                        std::numeric_limits<float>::max()};
    std::mt19937 rng(3);
    std::vector<float> delays = awkward;
    // 0x40000000 is the bit pattern of 2.0f. The floats from 2 up to 4 take 0x800000 steps, so an
    // offset below 0x200000 stays within the first quarter, under 2.5.
    for (int i = 0; i < 200; ++i) delays.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(0x40000000u + rng() % 0x200000u)));  // 2..2.5
    BotTable table{std::vector<int>(delays.size(), 6), delays};
    for (std::size_t i = 0; i < delays.size(); ++i) table.values[i] = static_cast<int>(i % 6) + 1;

    BotTable parsed;
    ASSERT_TRUE(parseBotTable(botTableText(table), parsed));
    MatchReferee a(Classic, 2, {false, true}, table, false);
    MatchReferee b = restored(a);
    // Two ways back are checked alike: the table's own text, and the table carried inside a whole
    // referee's text.
    for (const BotTable* t : std::vector<const BotTable*>{&parsed, &b.botTable()}) {
        ASSERT_EQ(t->values, table.values);
        ASSERT_EQ(t->delays.size(), delays.size());
        for (std::size_t i = 0; i < delays.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(t->delays[i]), std::bit_cast<std::uint32_t>(delays[i])) << i;
    }
    EXPECT_EQ(botTableText(BotTable{{1, 2}, {2.5f}}), "");  // not usable: no text
}

// A field's value replaced in a text.
std::string with(std::string text, const std::string& key, const std::string& value) {
    // The space and the equals sign pin the whole key, so "place" does not find "placed".
    const std::size_t at = text.find(" " + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    // The 2 skips the space and the equals sign: for "mode", the value starts 6 characters after
    // the space.
    const std::size_t from = at + key.size() + 2;
    // The last field has no space after it, and its value then runs to the end of the text.
    const std::size_t to = text.find(' ', from);
    return text.replace(from, (to == std::string::npos ? text.size() : to) - from, value);
}

std::string field(const std::string& text, const std::string& key) {
    const std::size_t from = text.find(" " + key + "=") + key.size() + 2;
    // For the last field the search gives npos, and the huge length that results is cut by substr
    // at the end of the text.
    return text.substr(from, text.find(' ', from) - from);
}

// The undamaged text is first shown to restore, so a refusal further down comes from the damage
// and not from the position itself.
TEST(RefereeState, TextsThatAreNoConsistentStateAreRefused) {
    // Master, four seats, bots on 1 and 3: seat 0 has a joint on its index 10 and a pawn on 3, seat 2 a pawn on
    // seat 0's index 20; seat 0 is to choose after a 2.
    MatchReferee r(Master, 4, {false, true, false, true}, BotTable{{1, 6, 2}, {2.0f, 2.25f, 2.5f}}, true);
    BoardState board = r.board();
    // Writes both records of a pawn, its index and the list on its square, which have to agree.
    // The index is counted along the given seat's own path, so put(2, 0, 20) finds its square
    // through seat 2. Joints are not set here.
    auto put = [&board](int seat, int pawn, int index) {
        board.position[static_cast<std::size_t>(seat)][static_cast<std::size_t>(pawn)] = static_cast<std::int8_t>(index);
        board.addPawn(board.squareAt(seat, index), seat, pawn);
    };
    put(0, 0, 10);
    put(0, 1, 10);
    put(0, 2, 3);
    put(2, 0, 20);
    // A joint needs both pawns to name each other and exactly one of them to be the main pawn;
    // cases below break each of these in turn.
    board.partner[0][0] = 1;
    board.partner[0][1] = 0;
    board.mainInJoint[0][0] = true;
    ASSERT_EQ(checkInvariants(board), "");
    r.setBoard(board, {true, false, false, false});
    // Leaves the referee waiting for a choice, so the text holds a roll and offered pawns for the
    // cases that damage them.
    ASSERT_TRUE(r.roll(0, 2).accepted);
    ASSERT_EQ(r.phase(), Phase::Choose);
    const std::string good = r.saveState();
    ASSERT_TRUE(MatchReferee::restoreState(good).has_value()) << good;
    for (char c : good) ASSERT_TRUE(c >= ' ' && c <= '~') << good;  // printable, one line

    std::vector<std::string> squares;  // "square:codes" items, in order
    // The added comma closes the last item too, so each pass finds one, takes what stands before
    // it and erases both until nothing is left.
    for (std::string rest = field(good, "squares") + ","; !rest.empty(); rest.erase(0, rest.find(',') + 1))
        squares.push_back(rest.substr(0, rest.find(',')));
    // Four pawns stand on three squares because the joint shares one. The case with squares out of
    // order uses all three items.
    ASSERT_EQ(squares.size(), 3u);
    struct Case {
        const char* what;
        std::string text;
    };
    // The fixed offsets depend on the position above: 11 skips "10,10,3,-1," in pos, and 10 skips
    // "1,0,-1,-1," in partner, so moving a pawn there means recounting. Some cases change two
    // fields together, such as offers with offered, to reach the intended contradiction. The text
    // with a NUL gives its length explicitly, as a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"the tag alone", "k1"},
        {"another version", "k2" + good.substr(2)},
        {"no tag", good.substr(3)},
        {"a trailing space", good + " "},
        {"a trailing newline", good + "\n"},
        {"a field more", good + " extra=1"},
        {"a field missing", good.substr(0, good.rfind(" quiet="))},
        {"two spaces", with(good, "mode", "1 ")},
        {"a NUL inside", with(good, "placed", std::string("0\0", 2))},
        {"fields swapped", std::string(good).replace(good.find("mode=1 seats=4"), 14, "seats=4 mode=1")},
        {"a mode that does not exist", with(good, "mode", "3")},
        {"no seats", with(good, "seats", "0")},
        {"five seats", with(good, "seats", "5")},
        {"a leading zero", with(good, "seats", "04")},
        {"a plus sign", with(good, "current", "+0")},
        {"minus zero", with(good, "current", "-0")},
        {"a number too long for an int", with(good, "turn", "99999999999999999999")},
        {"a slot off the board", with(good, "slots", "0,1,2,4")},
        {"two seats on one path", with(good, "slots", "0,1,1,3")},
        {"too few slots", with(good, "slots", "0,1,2")},
        {"a bot flag of 2", with(good, "bots", "0,2,0,1")},
        {"bots for three seats", with(good, "bots", "0,1,0")},
        {"a joint in a mode without joints", with(good, "mode", "0")},
        {"a table of values and pauses of two lengths", with(good, "table", "1,6,2;2,2.25")},
        {"a die value of 7 in the table", with(good, "table", "1,7,2;2,2.25,2.5")},
        {"a negative pause", with(good, "table", "1,6,2;2,-2.25,2.5")},
        {"a pause written with an extra digit", with(good, "table", "1,6,2;2,2.250,2.5")},
        {"a pause that is not a number", with(good, "table", "1,6,2;2,nan,2.5")},
        {"an empty table", with(good, "table", "")},
        {"a pawn beyond the goal", with(good, "pos", "10,10,3,57," + field(good, "pos").substr(11))},
        {"a pawn below the yard", with(good, "pos", "10,10,3,-2," + field(good, "pos").substr(11))},
        {"a pawn off its square", with(good, "pos", "10,10,4," + field(good, "pos").substr(8))},
        {"a pawn that is nowhere listed", with(good, "pos", "10,10,3,0," + field(good, "pos").substr(11))},
        {"a partner out of range", with(good, "partner", "1,0,-1,4," + field(good, "partner").substr(10))},
        {"a one-sided joint", with(good, "partner", "1,-1," + field(good, "partner").substr(4))},
        {"a joint without a main pawn", with(good, "main", "0," + field(good, "main").substr(2))},
        {"two main pawns", with(good, "main", "1,1," + field(good, "main").substr(4))},
        {"a square listing a pawn twice", with(good, "squares", field(good, "squares") + "." + "2")},
        {"squares out of order", with(good, "squares", squares[1] + "," + squares[0] + "," + squares[2])},
        {"a square that does not exist", with(good, "squares", field(good, "squares") + ",76:9")},
        {"a pawn of no seat on a square", with(good, "squares", field(good, "squares") + ",75:16")},
        {"seventeen pawns on a square", with(good, "squares", "3:0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0")},
        {"a square list without a colon", with(good, "squares", "3")},
        {"no squares although pawns stand", with(good, "squares", "-")},
        {"a place that is not handed out", with(good, "place", "1,0,0,0")},
        {"two seats in one place", with(with(good, "place", "1,1,0,0"), "placed", "1")},
        {"a reported finish without a place", with(good, "reported", "0,1,0,0")},
        {"a place beyond the seats", with(with(good, "place", "5,0,0,0"), "placed", "4")},
        {"the current seat beyond the seats", with(good, "current", "4")},
        {"the current seat has left", with(good, "left", "1,0,0,0")},
        {"over while all play on", with(good, "phase", "3")},
        {"still playing with one seat left", with(good, "left", "0,1,1,1")},
        {"a phase that does not exist", with(good, "phase", "4")},
        {"a roll of 7", with(good, "value", "7")},
        {"a choice without a roll", with(good, "value", "0")},
        {"a choice with nothing offered", with(good, "offers", "0")},
        {"five offers", with(good, "offers", "5")},
        {"an offered pawn twice", with(with(good, "offers", "2"), "offered", "0,0,0,0")},
        {"an automatic pawn that is not offered", with(good, "automatic", "3")},
        {"offers while a roll is due", with(good, "phase", "0")},
        {"four sixes in a row", with(good, "sixes", "4")},
        {"a negative bot counter", with(good, "counter", "-1")},
        {"more quiet turns than the limit", with(good, "quiet", std::to_string(MatchReferee::kQuietTurnsLimit + 1))},
        {"a negative turn number", with(good, "turn", "-1")},
        {"an extra roll flag of 2", with(good, "extra", "2")},
    };
    // EXPECT lets one run name every text that was wrongly accepted.
    for (const Case& c : cases) EXPECT_FALSE(MatchReferee::restoreState(c.text).has_value()) << c.what << ": " << c.text;
}

}  // namespace

// Cost of the pure rules on positions taken from whole seeded games: a
// legality check, the move and its arrival, as the pawn and turn controllers
// run them for every roll.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rules/MatchReferee.h"
#include "rules/RandomGame.h"

using namespace kestrova;
using namespace kestrova::rules;

namespace {

struct Position {
    BoardState board;
    RuleSet rules;
    bool canEnterHome;
    sim::Choice move;  // a legal move in this position
};

// Few enough boards to stay in the cache, as the one board of a match does.
constexpr std::size_t kPositions = 256;
constexpr int kStride = 16;  // every 16th legal move, so the boards come from many games
constexpr MyGameMode kModes[] = {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick};

// Positions with a legal move from seeded four-seat games of one mode.
const std::vector<Position>& positions(int modeIndex) {
    static std::vector<Position> all[3];
    std::vector<Position>& v = all[modeIndex];
    int legalMoves = 0;
    for (std::uint32_t seed = 1; v.size() < kPositions; ++seed) {
        sim::RandomGame g(kModes[modeIndex], 4, seed);
        for (int rolls = 0; rolls < 5000 && !g.over() && v.size() < kPositions; ++rolls) {
            const sim::Choice c = g.roll();
            if (c.pawn >= 0 && legalMoves++ % kStride == 0) v.push_back({g.board(), g.rules(), g.canEnterHome()[c.seat], c});
            g.play(c);
        }
    }
    return v;
}

void label(benchmark::State& state) { state.SetLabel(toString(kModes[state.range(0)])); }

void moveAndArrive(BoardState& b, const Position& p) {
    const MoveStart m = startMove(b, p.move.seat, p.move.pawn, p.move.roll);
    for (int k = 0; k < m.count; ++k) benchmark::DoNotOptimize(arrive(b, p.rules, p.move.seat, m.movers[k].pawn));
}

// The baseline the others include: a fresh copy of the board each time.
void BM_BoardCopy(benchmark::State& state) {
    const auto& ps = positions(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        BoardState b = ps[i++ % kPositions].board;
        benchmark::DoNotOptimize(b);
    }
    label(state);
}

// One legality check, the move, and the arrival of every moving pawn.
void BM_CheckMoveArrive(benchmark::State& state) {
    const auto& ps = positions(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Position& p = ps[i++ % kPositions];
        BoardState b = p.board;
        const bool legal = canMove(b, p.rules, p.move.seat, p.move.pawn, p.move.roll, p.canEnterHome);
        moveAndArrive(b, p);
        benchmark::DoNotOptimize(legal);
        benchmark::DoNotOptimize(b);
    }
    label(state);
}

// A whole roll as the turn rules see it: all four pawns checked, each legal
// one scored for a bot, then the move and its arrival.
void BM_OfferScoreMoveArrive(benchmark::State& state) {
    const auto& ps = positions(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Position& p = ps[i++ % kPositions];
        BoardState b = p.board;
        int best = -1000;
        for (int pawn = 0; pawn < 4; ++pawn)
            if (canMove(b, p.rules, p.move.seat, pawn, p.move.roll, p.canEnterHome))
                best = std::max(best, moveScore(b, p.rules, p.move.seat, pawn, p.move.roll, p.canEnterHome));
        moveAndArrive(b, p);
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(b);
    }
    label(state);
}

void BM_BoardHash(benchmark::State& state) {
    const auto& ps = positions(static_cast<int>(state.range(0)));
    const std::array<bool, 4> enter{true, false, true, false};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(boardHash(ps[i++ % kPositions].board, enter, 1));
    label(state);
}

// A whole random four-seat match through the referee: seeded die values and
// a seeded choice among the offered pawns, every turn passed as the seat
// ends it. Compare with kestrova-bench's four-seat matches per second, a
// match through the controllers on the headless engine.
void BM_RefereeWholeMatch(benchmark::State& state) {
    const MyGameMode mode = kModes[state.range(0)];
    std::mt19937 rng(1);
    long actions = 0, matches = 0;
    for (auto _ : state) {
        MatchReferee r(mode, 4, {}, {}, mode != MyGameMode::Classic);
        while (!r.over()) {
            const int seat = r.currentSeat();
            if (r.phase() == Phase::Roll)
                r.roll(seat, static_cast<int>(rng() % 6) + 1);
            else if (r.phase() == Phase::Choose)
                r.move(seat, r.offered()[rng() % static_cast<unsigned>(r.offeredCount())]);
            else
                r.passTurn(seat);
            ++actions;
        }
        ++matches;
        benchmark::DoNotOptimize(r.hash());
    }
    state.counters["actions/match"] = static_cast<double>(actions) / static_cast<double>(matches);
    label(state);
}

// The same through the bots' own steps, from a seeded bot move table as
// every device reads it (pauses, values, score-based choices).
void BM_RefereeBotMatch(benchmark::State& state) {
    const MyGameMode mode = kModes[state.range(0)];
    std::vector<BotTable> tables(64);
    std::mt19937 rng(1);
    for (auto& t : tables)
        for (int k = 0; k < 100; ++k) {
            t.values.push_back(static_cast<int>(rng() % 6) + 1);
            t.delays.push_back(2.0f);
        }
    std::size_t i = 0;
    long actions = 0, matches = 0;
    for (auto _ : state) {
        MatchReferee r(mode, 4, {true, true, true, true}, tables[i++ % tables.size()], mode != MyGameMode::Classic);
        while (!r.over()) {
            if (r.phase() == Phase::Roll) {
                r.startBotRoll();
                r.botRoll();
            } else if (r.phase() == Phase::Choose) {
                r.botMove();
            } else {
                r.passTurn(r.currentSeat());
            }
            ++actions;
        }
        ++matches;
        benchmark::DoNotOptimize(r.hash());
    }
    state.counters["actions/match"] = static_cast<double>(actions) / static_cast<double>(matches);
    label(state);
}

}  // namespace

BENCHMARK(BM_RefereeWholeMatch)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefereeBotMatch)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardCopy)->DenseRange(0, 2);
BENCHMARK(BM_CheckMoveArrive)->DenseRange(0, 2);
BENCHMARK(BM_OfferScoreMoveArrive)->DenseRange(0, 2);
BENCHMARK(BM_BoardHash)->DenseRange(0, 2);

BENCHMARK_MAIN();

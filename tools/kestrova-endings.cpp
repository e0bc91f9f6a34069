// kestrova-endings: plays many random matches through the match referee
// (seeded dice, seeded choices among the offered pawns, no bots) and counts
// how many end. A match still running after --max-actions is reported with
// its seed and board, so a board that never ends can be looked at and turned
// into a test. Also prints the longest match and the longest run of turns
// in which no pawn entered a home column or reached the goal.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rules/MatchReferee.h"

using namespace kestrova;
using namespace kestrova::rules;

namespace {

constexpr const char* kUsage =
    "usage: kestrova-endings [--games N] [--seed N] [--mode Classic|Master|Quick] [--seats 2|4]\n"
    "                        [--max-actions N] [--threads N]\n"
    "Plays N random matches (default 100000, Master, four seats) through the match referee and\n"
    "prints how many ended; a match past --max-actions (default 200000) is listed with its seed.\n";

struct Options {
    std::uint64_t games = 100000;
    // Game g is played with seed + g. A game reported with seed S can therefore be played alone
    // with --seed S --games 1, given the same mode, seats and action limit.
    std::uint64_t seed = 1;
    MyGameMode mode = MyGameMode::Master;
    int seats = 4;
    std::uint64_t maxActions = 200000;
    // hardware_concurrency() may return 0 when the number is unknown; without a worker no game
    // would be played.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
};

struct GameResult {
    bool ended = false;
    // Accepted rolls, moves and passes together, not turns.
    std::uint64_t actions = 0;
    int longestQuiet = 0;  // turns in a row with no pawn entering a home column or the goal
    bool homeRuleLifted = false;
};

// A pawn at or past the first square of its home column can no longer be captured.
constexpr int kHomeColumn = board::kPathLength - board::kHomeSquares - 1;

// Each comparison adds 0 or 1, so the result runs from 0 to four times the seats in play.
int homeProgress(const BoardState& b) {
    int n = 0;
    for (int s = 0; s < b.seats; ++s)
        for (int p = 0; p < 4; ++p) n += b.position[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)] >= kHomeColumn;
    return n;
}

// Plays one match by asking the referee for its phase and answering it. Dice and choices draw from
// one generator seeded for this game alone, so the result doesn't depend on which thread plays it
// or on the other games. Adding or dropping a draw changes every later roll of a given seed.
GameResult play(const Options& o, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    MatchReferee ref(o.mode, o.seats, {}, {}, o.mode != MyGameMode::Classic);
    GameResult r;
    int quiet = 0, lastTurn = ref.turnNumber(), progress = 0;
    while (!ref.over() && r.actions < o.maxActions) {
        const int seat = ref.currentSeat();
        Outcome out;
        switch (ref.phase()) {
            case Phase::Roll: out = ref.roll(seat, static_cast<int>(rng() % 6) + 1); break;
            case Phase::Choose: {
                // A pawn the referee names itself is taken without a draw; otherwise one of the
                // offered pawns is picked at random. The modulo needs at least one offered pawn in
                // this phase.
                const int pick = ref.automaticPawn() >= 0
                                     ? ref.automaticPawn()
                                     : ref.offered()[static_cast<std::size_t>(rng() % static_cast<unsigned>(ref.offeredCount()))];
                out = ref.move(seat, pick);
                break;
            }
            case Phase::TurnEnd: out = ref.passTurn(seat); break;
            case Phase::Over: break;
        }
        // A refusal ends the game with ended still false, so it counts as not ended and the
        // program exits with 1.
        if (!out.accepted) {
            std::fprintf(stderr, "seed %llu: the referee refused its own offer: %s\n",
                         static_cast<unsigned long long>(seed), rules::refusalText(out).c_str());
            return r;
        }
        r.homeRuleLifted = r.homeRuleLifted || out.homeRuleLifted;
        ++r.actions;
        const int now = homeProgress(ref.board());
        // Progress is the highest count seen so far. A rise clears the quiet run even if the turn
        // changes in the same step. Otherwise the run grows only when the turn number changes, so
        // a roll and a move within one turn don't count twice. After a rise, three turn changes
        // without another give a run of 3.
        if (now > progress) {
            progress = now;
            quiet = 0;
        } else if (ref.turnNumber() != lastTurn) {
            r.longestQuiet = std::max(r.longestQuiet, ++quiet);
        }
        lastTurn = ref.turnNumber();
    }
    r.ended = ref.over();
    if (!r.ended) {
        // The board is gathered first so that the report goes out in a single printf and stays in
        // one piece while other workers print.
        std::string board;
        for (int s = 0; s < ref.seats(); ++s) {
            board += " seat " + std::to_string(s) + ":";
            for (int p = 0; p < 4; ++p)
                board += " " + std::to_string(ref.board().position[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)]);
            board += ref.canEnterHome()[static_cast<std::size_t>(s)] ? " (captured)" : "";
        }
        std::printf("not ended: seed %llu after %llu actions,%s\n", static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(r.actions), board.c_str());
    }
    return r;
}

// from_chars takes no sign or leading space for an unsigned type and reports overflow and empty
// text as errors. It stops quietly at the first other character, so the end is compared too: "12x"
// is refused, not read as 12.
bool number(std::string_view text, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns the exit code for a bad command line, so main can return the call itself. It differs
// from the 1 that means some game didn't end.
int usageError(const std::string& why) {
    std::fprintf(stderr, "kestrova-endings: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Comes before the option's name is looked at, so an unknown word at the end is also
        // reported as needing a value.
        if (i + 1 >= argc) return usageError(std::string(a) + " needs a value");
        const std::string_view v = argv[++i];
        std::uint64_t n = 0;
        // Handled ahead of number(), which would refuse a mode's name.
        if (a == "--mode") {
            if (v == "Classic") o.mode = MyGameMode::Classic;
            else if (v == "Master") o.mode = MyGameMode::Master;
            else if (v == "Quick") o.mode = MyGameMode::Quick;
            else return usageError("--mode is Classic, Master or Quick");
        } else if (!number(v, n)) {
            return usageError(std::string(a) + " takes a whole number from 0 up");
        } else if (a == "--games") {
            o.games = n;
        } else if (a == "--seed") {
            o.seed = n;
        } else if (a == "--seats" && (n == 2 || n == 4)) {
            o.seats = static_cast<int>(n);
        } else if (a == "--max-actions" && n > 0) {
            o.maxActions = n;
        } else if (a == "--threads" && n > 0 && n <= 1024) {
            o.threads = static_cast<unsigned>(n);
        } else {
            // Known options with a value out of range end up here as well, since their conditions
            // test both: --seats 3 and --threads 0 do.
            return usageError("unknown option or value: " + std::string(a) + " " + std::string(v));
        }
    }

    std::atomic<std::uint64_t> next{0};
    std::mutex m;
    std::uint64_t ended = 0, lifted = 0, totalActions = 0, longest = 0;
    std::vector<int> quietRuns;  // of the games that ended
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < o.threads; ++t)
        workers.emplace_back([&] {
            // Each worker keeps its own tallies and takes the lock once, after its last game, so
            // the games themselves run without waiting.
            std::uint64_t e = 0, l = 0, actions = 0, most = 0;
            std::vector<int> quiet;
            // The atomic step gives each game number to one worker, and a long game holds up only
            // the worker playing it. Each worker draws one number too many before it stops: 8
            // workers and 10 games leave next at 18.
            for (std::uint64_t g; (g = next++) < o.games;) {
                const GameResult r = play(o, o.seed + g);
                e += r.ended;
                l += r.homeRuleLifted;
                actions += r.actions;
                // A game cut short would only show the limit it ran into, so it is left out of the
                // longest game and the quiet runs. Its actions still count in the average.
                if (r.ended) {
                    most = std::max(most, r.actions);
                    quiet.push_back(r.longestQuiet);
                }
            }
            std::lock_guard lock(m);
            ended += e;
            lifted += l;
            totalActions += actions;
            longest = std::max(longest, most);
            quietRuns.insert(quietRuns.end(), quiet.begin(), quiet.end());
        });
    // The totals are read without the lock from here on, which is sound only once every worker has
    // been joined.
    for (auto& w : workers) w.join();
    // Workers append in the order they finish. Sorting removes that order from the output and is
    // needed by both quietAt and lower_bound.
    std::sort(quietRuns.begin(), quietRuns.end());
    // Takes the value at q of the way through the sorted runs, rounding the index down. With five
    // runs the median is index 2, and p99 is 3.96, so index 3. With no ended game it gives 0.
    const auto quietAt = [&](double q) {
        return quietRuns.empty() ? 0 : quietRuns[static_cast<std::size_t>(q * static_cast<double>(quietRuns.size() - 1))];
    };
    // The last figure is the distance from the first run that reaches the limit to the end of the
    // sorted list. Runs of 3, 8, 8 and 12 against a limit of 8 would give 3.
    std::printf("games: %llu\nended: %llu\nnot ended: %llu\ncapture rule lifted in: %llu\n"
                "actions per game: %.1f\nlongest ended game: %llu actions\n"
                "longest run of turns without a pawn entering a home column, per ended game:"
                " median %d, p99 %d, p99.9 %d, p99.99 %d, max %d\n"
                "ended games with a run of %d such turns or more: %lld\n",
                static_cast<unsigned long long>(o.games), static_cast<unsigned long long>(ended),
                static_cast<unsigned long long>(o.games - ended), static_cast<unsigned long long>(lifted),
                o.games ? static_cast<double>(totalActions) / static_cast<double>(o.games) : 0.0,
                static_cast<unsigned long long>(longest), quietAt(0.5), quietAt(0.99), quietAt(0.999), quietAt(0.9999),
                quietAt(1.0), MatchReferee::kQuietTurnsLimit,
                static_cast<long long>(quietRuns.end() - std::lower_bound(quietRuns.begin(), quietRuns.end(),
                                                                          MatchReferee::kQuietTurnsLimit)));
    // Lets a script tell from the exit code whether every game ended; --games 0 counts as success.
    return ended == o.games ? 0 : 1;
}

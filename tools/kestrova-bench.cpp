// Plays a fixed set of seeded offline matches headless through the real
// controllers and prints the figures and a signature over every match's
// final board and finishing order. Same arguments, same signature.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/HeadlessPlayer.h"
#include "app/OfflineMatch.h"
#include "match/MatchRecord.h"
#include "platform/Log.h"
#include "rules/LudoRules.h"
#include "session/GameManager.h"

using namespace kestrova;

namespace {

// Every allocation through operator new on the thread that plays the
// matches, counted: the replaced operators below hand each one to malloc and
// count it (a counter of the thread's own, which costs no locked instruction).
thread_local std::uint64_t tAllocations = 0;

void* counted(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t size, std::align_val_t align) {
    ++tAllocations;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a whole multiple of the alignment
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return countedAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// Counts rolls and folds each match's end into the signature; forwards
// everything to the match record when one is written.
class BenchObserver : public MatchObserver {
public:
    // `record` is the match record, or a listener that takes nothing.
    explicit BenchObserver(MatchObserver& record) : record_(record) {}
    std::uint64_t rolls = 0, signature = 0xcbf29ce484222325ull;
    bool ended = false;

    void matchStarted(MyGameMode m, const BoardState& b, const std::vector<bool>& bots) override {
        ended = false;
        record_.matchStarted(m, b, bots);
    }
    void botTableRead(const std::vector<int>& values, const std::vector<float>& delays) override {
        record_.botTableRead(values, delays);
    }
    void turnGiven(int seat) override {
        record_.turnGiven(seat);
    }
    void rolled(int seat, int value, std::span<const int> movable, int drawn) override {
        ++rolls;
        record_.rolled(seat, value, movable, drawn);
    }
    void moveStarted(int seat, int pawn, int steps) override {
        record_.moveStarted(seat, pawn, steps);
    }
    void boardSettled(const BoardState& b, const std::array<bool, 4>& canEnterHome) override {
        record_.boardSettled(b, canEnterHome);
    }
    void timedOut(int seat) override {
        record_.timedOut(seat);
    }
    void seatFinished(int seat, int place) override {
        record_.seatFinished(seat, place);
    }
    void matchEnded(const std::vector<int>& places, const std::string& hash) override {
        ended = true;
        for (char c : hash) mix(static_cast<unsigned char>(c));
        for (int p : places) mix(static_cast<unsigned>(p));
        mix(0xff);
        record_.matchEnded(places, hash);
    }

private:
    void mix(unsigned v) {
        signature ^= v;
        signature *= 0x100000001b3ull;
    }
    MatchObserver& record_;
};

struct Options {
    long matches = 600;
    std::uint64_t seed = 1;
    std::string trace;
    // Only matches of this mode or this many seats (by default the set mixes them).
    std::optional<MyGameMode> mode;
    int seats = 0;
};

constexpr const char* kUsage =
    "usage: kestrova-bench [--matches N] [--seed S] [--mode Classic|Master|Quick] [--seats 2|4] [--trace FILE]\n"
    "  --matches N   matches to play, 1 to 9223372036854775807 (default 600)\n"
    "  --seed S      the set's seed, 0 to 18446744073709551615 (default 1)\n"
    "  --mode M      only matches of that mode (default: each mode in turn)\n"
    "  --seats N     only matches of that many seats, 2 or 4 (default: four and two in turn)\n"
    "  --trace FILE  write every match as JSON lines, for kestrova-replay\n"
    "  -h, --help    print this and exit\n";

enum class Parsed { Run, Help, Refused };

Parsed parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return Parsed::Help;
        }
        if (arg == "--matches" && value) {
            ok = parseWhole(value, o.matches) && o.matches > 0;
        } else if (arg == "--seed" && value) {
            ok = parseWhole(value, o.seed);
        } else if (arg == "--trace" && value) {
            o.trace = value;
        } else if (arg == "--mode" && value) {
            MyGameMode mode{};
            ok = parseMode(value, mode);
            if (ok) o.mode = mode;
        } else if (arg == "--seats" && value) {
            ok = parseWhole(value, o.seats) && (o.seats == 2 || o.seats == 4);
        } else {
            std::fprintf(stderr, "kestrova-bench: not understood: %s\n", arg.c_str());
            value = nullptr;
            ok = false;
        }
        if (!ok) {
            if (value)
                std::fprintf(stderr, "kestrova-bench: bad value for %s: \"%s\" (%s)\n", arg.c_str(), value,
                             arg == "--matches" ? "a whole number from 1 to 9223372036854775807"
                             : arg == "--seed"  ? "a whole number from 0 to 18446744073709551615"
                             : arg == "--mode"  ? "Classic, Master or Quick"
                                                : "2 or 4");
            std::fputs(kUsage, stderr);
            return Parsed::Refused;
        }
        ++i;
    }
    return Parsed::Run;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const Parsed p = parse(argc, argv, options); p != Parsed::Run) return p == Parsed::Help ? 0 : 2;
    Log::setLevel(LogLevel::Error);
    registerScenes();

    std::ofstream traceFile;
    MatchObserver noRecord;
    std::unique_ptr<MatchRecord> record;
    if (!options.trace.empty()) {
        traceFile.open(options.trace, std::ios::trunc);
        if (!traceFile) {
            std::fprintf(stderr, "kestrova-bench: cannot write %s\n", options.trace.c_str());
            return 1;
        }
        record = std::make_unique<MatchRecord>(traceFile);
    }
    auto observer = std::make_shared<BenchObserver>(record ? static_cast<MatchObserver&>(*record) : noRecord);

    // Every match of the set: 2 and 4 seats, each mode, a seed of its own.
    constexpr MyGameMode kModes[] = {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick};
    double fourSeatSeconds = 0;
    std::uint64_t frames = 0;
    long fourSeatMatches = 0;
    // One engine for the whole run: each match starts it over (as a fresh one
    // would start) and takes a fresh session, while the objects kept across
    // scenes stay made, and the match scene is reset rather than built again.
    HeadlessEngine headless;
    headless.engine().setSceneReuse(true);
    headless.audio().keep = false;  // counted, not kept: a long run keeps no list of sounds
    const std::uint64_t allocationsBefore = tAllocations;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < options.matches; ++i) {
        const int seats = options.seats ? options.seats : i % 2 == 0 ? 4 : 2;
        const MyGameMode mode = options.mode ? *options.mode : kModes[(i / 2) % 3];
        const std::uint64_t seed = options.seed * 1000003u + static_cast<std::uint64_t>(i);
        const auto matchStart = std::chrono::steady_clock::now();
        headless.engine().restart(seed);
        GameManager::recreate();
        GameManager::Instance().matchObserver = observer;
        HeadlessPlayer player(seed ^ 0x9e3779b97f4a7c15ull);
        if (!playOfflineMatch(headless, player, seats, mode) || !observer->ended) {
            std::fprintf(stderr, "kestrova-bench: match %ld (%d seats, %s) did not end\n", i, seats, toString(mode));
            return 1;
        }
        frames += headless.engine().frameCount();
        if (seats == 4) {
            fourSeatSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - matchStart).count();
            ++fourSeatMatches;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t allocations = tAllocations - allocationsBefore;
    GameManager::recreate();

    std::printf("matches: %ld\n", options.matches);
    std::printf("matches/s: %.0f\n", static_cast<double>(options.matches) / seconds);
    if (fourSeatMatches > 0)
        std::printf("four-seat matches/s: %.0f\n", static_cast<double>(fourSeatMatches) / fourSeatSeconds);
    std::printf("rolls/match: %.1f\n", static_cast<double>(observer->rolls) / static_cast<double>(options.matches));
    std::printf("frames/match: %.0f\n", static_cast<double>(frames) / static_cast<double>(options.matches));
    std::printf("allocations/match: %.0f\n", static_cast<double>(allocations) / static_cast<double>(options.matches));
    // The whole run's time over its rolls: what a roll costs with all that goes with it.
    if (observer->rolls > 0) std::printf("ns/roll: %.0f\n", seconds * 1e9 / static_cast<double>(observer->rolls));
    std::printf("signature: %s\n", rules::hashText(observer->signature).c_str());
    return 0;
}

/*
 * Plays whole offline matches without a display and checks them during play, in the result window
 * and in their text record. play() makes a fresh session, attaches a Checker as its matchObserver,
 * lets a HeadlessPlayer take the person's turns and returns a Played that keeps engine, checker
 * and stream alive for inspection. WholeMatch does this for two and four seats in three modes, and
 * the remaining tests compare records across seeds and read a record's opening lines. The session
 * is global, so each play() replaces the one before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/HeadlessPlayer.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "match/MatchRecord.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/Log.h"
#include "rules/BoardState.h"
#include "rules/GameDiceController.h"
#include "rules/LudoRules.h"
#include "session/GameManager.h"

using namespace kestrova;

namespace {

// Checks the board after every move, what each roll shows and how each seat
// finished, and keeps the record.
class Checker : public MatchRecord {
public:
    explicit Checker(std::ostream& out) : MatchRecord(out) {}
    // Faults are collected rather than asserted on the spot, so one run reports them together, and
    // the test compares the list with an empty one.
    std::vector<std::string> faults;
    // In order of finishing: entry 0 belongs to the seat that was placed first.
    std::vector<int> atGoalWhenFinished;

    void boardSettled(const BoardState& b, const std::array<bool, 4>& canEnterHome) override {
        MatchRecord::boardSettled(b, canEnterHome);
        if (auto fault = rules::checkInvariants(b); !fault.empty()) faults.push_back(fault);
        // Kept for seatFinished(), which is not handed a board of its own.
        last_ = b;
    }
    // The seat rolling alone shows its clock, and a die clear of the shadow
    // among the dice still in play.
    void rolled(int seat, int value, std::span<const int> movable, int drawn) override {
        MatchRecord::rolled(seat, value, movable, drawn);
        const auto& seats = GameManager::Instance().playerObjects;
        for (std::size_t s = 0; s < seats.size(); ++s) {
            const bool rolling = static_cast<int>(s) == seat;
            // Fails both ways: when the rolling seat's clock is hidden and when another seat's
            // clock is showing.
            if (seats[s]->timer->node().active() != rolling)
                faults.push_back("clock of seat " + std::to_string(s) + " in a roll of seat " + std::to_string(seat));
            const GameDiceController& die = *seats[s]->dice;
            // For the rolling seat a visible shadow is the fault; for another seat a missing one
            // is. Dice whose node is switched off are skipped.
            if (die.node().active() && die.notInteractable->active() == rolling)
                faults.push_back("shadow of seat " + std::to_string(s) + " in a roll of seat " + std::to_string(seat));
        }
    }
    void seatFinished(int seat, int place) override {
        MatchRecord::seatFinished(seat, place);
        // Counts on the last settled board, so this relies on boardSettled() for the finishing
        // move arriving before this notice.
        atGoalWhenFinished.push_back(last_.pawnsAtGoal(seat));
    }
private:
    BoardState last_;
};

// One offline match played to its end, with what it left behind.
struct Played {
    // Members are destroyed in reverse order, so the engine goes first, then this struct's hold on
    // the checker, then the stream.
    std::ostringstream out;  // first made, last gone: the checker writes into it
    std::shared_ptr<Checker> checker;
    std::unique_ptr<HeadlessEngine> headless;
    bool ended = false;
    std::string record() const { return out.str(); }
};

std::unique_ptr<Played> play(int seats, MyGameMode mode, std::uint64_t seed) {
    registerScenes();
    GameManager::recreate();
    // Made on the heap because the checker keeps a reference to out: handing the struct back by
    // pointer leaves the stream at the same address.
    auto p = std::make_unique<Played>();
    p->checker = std::make_shared<Checker>(p->out);
    // Set after recreate() and before the match, so the new session reports from the first event
    // on.
    GameManager::Instance().matchObserver = p->checker;
    p->headless = std::make_unique<HeadlessEngine>(seed);
    // The player is seeded one above the engine, for example 12 for an engine seeded with 11. It
    // is local, as it is not needed once the match has been played.
    HeadlessPlayer player(seed + 1);
    p->ended = playOfflineMatch(*p->headless, player, seats, mode);
    return p;
}

struct Table {
    int seats;
    MyGameMode mode;
};

class WholeMatch : public ::testing::TestWithParam<Table> {
protected:
    void SetUp() override { Log::setLevel(LogLevel::Warning); }
    // Runs after a failed ASSERT too. By then the test's Played is gone, and with it the stream
    // its Checker writes to, so the session that was given that Checker is replaced.
    void TearDown() override {
        Log::setLevel(LogLevel::Info);
        GameManager::recreate();
    }
};

}  // namespace

TEST_P(WholeMatch, PlaysToItsEndWithPlacesAndPrizesInTheResultWindow) {
    const auto [seats, mode] = GetParam();
    // Three seeds for each of the six tables make 18 matches, and the seed is added to the
    // messages so that a failing one can be replayed.
    for (std::uint64_t seed : {11u, 12u, 13u}) {
        const auto played = play(seats, mode, seed);
        ASSERT_TRUE(played->ended) << "seed " << seed;
        const Checker& checker = *played->checker;
        EXPECT_EQ(checker.faults, std::vector<std::string>{}) << "seed " << seed;

        // Offline every seat gets a place: the bots play on after the person.
        const auto& gui = *GameManager::Instance().gameGUIController;
        // Asserted because the loop below indexes playersFinished by row.
        ASSERT_EQ(gui.playersFinished.size(), static_cast<std::size_t>(seats));
        Node* window = played->headless->engine().find("GameFinishWindow")->child("Window");
        ASSERT_TRUE(window->active());
        for (int row = 0; row < seats; ++row) {
            Node* r = window->child("Row_" + std::to_string(row));
            EXPECT_TRUE(r->active());
            EXPECT_EQ(r->child("Name")->get<Text>()->text, gui.playersFinished[static_cast<std::size_t>(row)]->name);
            EXPECT_EQ(r->child("Background")->active(), gui.playersFinished[static_cast<std::size_t>(row)]->id == "");
        }
        // At a two-seat table rows 2 and 3 must be hidden. With four seats the loop does not run.
        for (int row = seats; row < 4; ++row) EXPECT_FALSE(window->child("Row_" + std::to_string(row))->active());
        // Offline tables play for no coins.
        EXPECT_EQ(window->child("Prize_0")->child("Amount")->get<Text>()->text, "0");

        // Each placed seat but the last finished by bringing its pawns home.
        const int needed = mode == MyGameMode::Quick ? 1 : 4;
        // The last entry is left out: with four seats, entries 0, 1 and 2 are checked. Writing i +
        // 1 < size() also copes with an empty list, where size() - 1 would wrap around to a huge
        // number.
        for (std::size_t i = 0; i + 1 < checker.atGoalWhenFinished.size(); ++i)
            EXPECT_GE(checker.atGoalWhenFinished[i], needed) << "place " << i + 1 << ", seed " << seed;
        EXPECT_NE(played->record().find("{\"t\":\"end\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(OfflineMatch, WholeMatch,
                         ::testing::Values(Table{2, MyGameMode::Classic}, Table{2, MyGameMode::Master},
                                           Table{2, MyGameMode::Quick}, Table{4, MyGameMode::Classic},
                                           Table{4, MyGameMode::Master}, Table{4, MyGameMode::Quick}),
                         [](const ::testing::TestParamInfo<Table>& param) {
                             // GoogleTest needs a distinct name for each parameter, so seats and
                             // mode are joined, starting "2Seats" or "4Seats".
                             return std::to_string(param.param.seats) + "Seats" + toString(param.param.mode);
                         });

TEST(OfflineMatch, TheSameSeedPlaysTheSameMatch) {
    Log::setLevel(LogLevel::Warning);
    // record() returns a copy, which outlives the temporary Played. That match's engine is gone at
    // the end of the statement, before the next one is created.
    const std::string a = play(4, MyGameMode::Master, 5)->record();
    const std::string b = play(4, MyGameMode::Master, 5)->record();
    const std::string c = play(4, MyGameMode::Master, 6)->record();
    // Log level and session are restored before the assertions, so that an early return from
    // ASSERT cannot leave them changed for later tests.
    Log::setLevel(LogLevel::Info);
    GameManager::recreate();
    // Makes sure a whole match was recorded. Two matches that broke off at the same point would
    // also compare equal.
    ASSERT_NE(a.find("{\"t\":\"end\""), std::string::npos);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(OfflineMatch, TheRecordStartsWithTheMatchAndItsPaths) {
    Log::setLevel(LogLevel::Warning);
    const std::string record = play(2, MyGameMode::Classic, 3)->record();
    Log::setLevel(LogLevel::Info);
    GameManager::recreate();
    std::istringstream in(record);
    std::string first, table, second;
    std::getline(in, first);
    std::getline(in, table);
    std::getline(in, second);
    // Seat 0 walks the path of slot 0's yard, seat 1 (on the diagonal) that of slot 2.
    std::string paths = "[";
    for (int slot : {0, 2}) {
        // Slot 0 opens the first inner list and slot 2 adds the comma before its own, giving
        // "[[...],[...]]" without spaces, as the record writes it.
        paths += slot ? ",[" : "[";
        for (int i = 0; i < board::kPathLength; ++i) {
            if (i) paths += ',';
            paths += std::to_string(board::path(slot)[static_cast<std::size_t>(i)]);
        }
        paths += "]";
    }
    paths += "]";
    // rfind with position 0 can match only at the start of the line, so this is a prefix test that
    // does not search the rest.
    EXPECT_EQ(first.rfind(R"({"t":"match","mode":"Classic","seats":2,"paths":)" + paths + R"(,"protected":[)", 0), 0u)
        << first.substr(0, 200);
    // Seat 0 is the person and seat 1 the bot.
    EXPECT_NE(first.find(R"(,"bots":[false,true]})"), std::string::npos);
    // The bot move table the match was played with: 100 values, 100 pauses.
    EXPECT_EQ(table.rfind(R"({"t":"table","values":[)", 0), 0u) << table.substr(0, 100);
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 1 + 99 + 1 + 99);  // after "t", inside and between the lists
    EXPECT_EQ(second, R"({"t":"turn","seat":0})");
}

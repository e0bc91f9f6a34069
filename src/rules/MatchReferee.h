#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/BoardState.h"
#include "rules/BotTable.h"
#include "rules/LudoRules.h"
#include "session/Enums.h"

namespace kestrova::rules {

// Where a turn stands.
enum class Phase : int {
    Roll = 0,     // the current seat is to roll
    Choose = 1,   // a roll offered pawns: one of them is to move
    TurnEnd = 2,  // the turn is decided (no move, a third six, a move without another roll, a finish): a pass is due
    Over = 3,     // the match is over
};

struct Placing {
    std::int8_t seat = -1;
    std::int8_t place = 0;  // 1 for the winner
};

// Why an action was refused; `refusalText` words it for a log.
enum class Refusal : std::uint8_t {
    None = 0,
    MatchOver,
    NoSuchSeat,
    NotSeatsTurn,
    SeatDone,
    PawnToMove,
    NoRollDue,
    DieOutOfRange,
    NoRoll,
    NoMoveDue,
    NoSuchPawn,
    WrongDie,
    NotOffered,
    AlreadyLeft,
    LeftWithoutPlace,
    NotFinished,
    AlreadyReported,
    NoBot,
    NoBotTable,
};

// What an action did: a small value, no text. A refused action changes
// nothing and says why, with the numbers it named (as given: any int).
struct Outcome : MoveEffects {
    bool accepted = false;
    Refusal refusal = Refusal::None;
    int seat = -1;  // the seat that acted

    // A roll: its value, the pawns it offers (in pawn order) and the pawn that
    // moves without a choice (one movable unit; a joint through its other pawn).
    // A refused roll keeps the value it named, a refused move the roll it met.
    int value = 0;
    std::int8_t offeredCount = 0;
    std::array<std::int8_t, 4> offered{};
    std::int8_t automaticPawn = -1;
    // A refused move's die value as it named it.
    int namedValue = 0;

    // A move: the pawn moved (-1 for none; a refused move's pawn as named);
    // what it did to the board is the MoveEffects part (movers, captures, joints, the goal).
    int pawn = -1;
    bool extraRoll = false;  // the same seat rolls again

    // Seats placed by this action (the mover, and the last seat left when only one plays on).
    std::int8_t placedCount = 0;
    std::array<Placing, 4> placed{};

    // A pass: the capture rule was lifted for every seat (nobody could move any
    // more, or no pawn had entered a home column for kQuietTurnsLimit turns).
    bool homeRuleLifted = false;

    // After the action.
    std::int8_t currentSeat = 0;
    bool over = false;
    Phase phase = Phase::Roll;
};

// The words of a refusal, as a log shows them ("it is not seat 2's turn").
std::string refusalText(const Outcome& o);

// A whole match as every device and the server decide it: the board, whose
// turn and in which phase, sixes in a row, the capture flags, the finishing
// order (places among all seats, bots included), and the bot seats played
// from the bot move table. A small value: no clocks, no engine, no globals.
//
// Actions arrive in the order the match plays them. Each one is checked
// against the state and refused with a reason when it is not possible; an
// accepted move is applied at once (no walking time).
//
// Bots: a device takes a bot's turn in timed steps: `startBotRoll()` gives the
// pause before the roll (and advances the counter), `botRoll()` rolls after
// it; then `botMove()` at once when `automaticPawn` is set, else after
// `botPause()`; the turn end by `passTurn`. A caller without clocks (the
// server) calls `playBots()` after every accepted action of a person: it plays
// the pending bot steps, exactly as devices take them, up to the next action
// of a person or the end of the match.
class MatchReferee {
public:
    // `slots`: the screen slot (yard) of each seat, which sets its path; by
    // default the ring (`ringSlots`), which any device's turned ring plays alike.
    MatchReferee(MyGameMode mode, int seats, const std::vector<bool>& bots, BotTable table,
                 bool needKillToEnterHome);
    MatchReferee(MyGameMode mode, int seats, const std::vector<bool>& bots, BotTable table,
                 bool needKillToEnterHome, const std::array<int, 4>& slots);
    MatchReferee() : MatchReferee(MyGameMode::Classic, 2, {}, {}, false) {}

    // `value` 1..6 rolled by the current seat.
    Outcome roll(int seat, int value);
    // One of the offered pawns; `dieValue` 0 or the value rolled (a relayed move names it).
    Outcome move(int seat, int pawn, int dieValue = 0);
    // The current seat's turn ends: its time ran out, or it passed ("172").
    Outcome passTurn(int seat);
    // The seat left the match: no place; its pawns go home unless it had finished.
    Outcome leave(int seat);
    // A finish report ("178"): accepted once for a seat that this referee has placed.
    Outcome finish(int seat);

    // The current bot seat's steps, as devices take them from the table.
    bool botToPlay() const;
    float startBotRoll();       // the pause before the roll; advances the counter
    Outcome botRoll();          // rolls the table's next value
    float botPause() const;     // the pause before a move chosen among several pawns
    int botChoice() const;      // that choice: the highest score, the earliest pawn on equal scores
    Outcome botMove();          // moves the automatic pawn, or the choice (advancing the counter)
    std::vector<Outcome> playBots();
    // A table that arrives or changes during the match; the counter stays.
    void setBotTable(BotTable table);

    // State.
    MyGameMode mode() const { return mode_; }
    int seats() const { return board_.seats; }
    bool isBot(int seat) const { return bots_[static_cast<std::size_t>(seat)]; }
    int currentSeat() const { return current_; }
    Phase phase() const { return phase_; }
    bool over() const { return phase_ == Phase::Over; }
    int lastRoll() const { return value_; }
    int sixesInRow() const { return sixes_; }
    bool extraRoll() const { return extra_; }
    int botCounter() const { return botCounter_; }
    const BotTable& botTable() const { return table_; }
    const BoardState& board() const { return board_; }
    const RuleSet& ruleSet() const { return rules_; }
    const std::array<bool, 4>& canEnterHome() const { return canEnterHome_; }
    bool stillPlaying(int seat) const;
    bool hasLeft(int seat) const { return left_[static_cast<std::size_t>(seat)]; }
    // 1-based place of a seat, 0 while it has none.
    int placeOf(int seat) const { return place_[static_cast<std::size_t>(seat)]; }
    // Seats in finishing order.
    std::vector<int> finishingOrder() const;
    // The offers of the last roll.
    int offeredCount() const { return offeredCount_; }
    const std::array<int, 4>& offered() const { return offered_; }
    // The pawn that moves without a choice after the last roll, or -1.
    int automaticPawn() const { return automatic_; }
    // Counts the turns handed out: a step planned for one turn can tell that it has passed.
    int turnNumber() const { return turnNumber_; }
    // Turns begun since a pawn last entered its home column or the goal.
    int quietTurns() const { return quietTurns_; }
    // With the capture rule in force, this many quiet turns lift it for everyone.
    static constexpr int kQuietTurnsLimit = 500;
    std::uint64_t hash() const { return boardHash(board_, canEnterHome_, current_); }

    // A position set up by hand (tests, tools): the board and capture flags;
    // the turn, the phase and the places stay as they are.
    void setBoard(const BoardState& board, const std::array<bool, 4>& canEnterHome);

    // The whole referee as one line of printable text (a version tag, then
    // "key=value" fields split by single spaces), to carry a running match to
    // a device that comes back. Pauses are written so they read back exactly.
    std::string saveState() const;
    // The referee that `saveState()` wrote, or nothing for any other text: an
    // unknown version, a value out of range, an inconsistent board, places or
    // turn, or a field not written as `saveState()` writes it.
    static std::optional<MatchReferee> restoreState(std::string_view text);

private:
    // Stamps an outcome with the state after the action: accepted unless `why` says otherwise.
    void done(Outcome& o, Refusal why = Refusal::None) const;
    Refusal turnRefusal(int seat) const;
    bool validSeat(int seat) const { return seat >= 0 && seat < board_.seats; }
    bool offers(int pawn) const {
        const auto end = offered_.begin() + offeredCount_;
        return std::find(offered_.begin(), end, pawn) != end;
    }
    // Inline in passTurn, a step of every turn (MatchReferee.cpp is its only user).
    inline void nextTurn(Outcome& o);
    // Each turn start: lifts the capture rule when the board can no longer
    // change, or when it has gone on too long without a pawn nearing home.
    void turnStarted(Outcome& o);
    void placeSeat(int seat, Outcome& o);
    // When at most one seat plays on, it takes the last place and the match is over.
    void settle(Outcome& o);
    bool reachedHome(int seat) const;
    // setBotTable keeps only a usable table: a table at all is one of values and pauses alike.
    bool hasTable() const { return !table_.values.empty(); }
    int nextTableIndex() const { return (botCounter_ + 1) % static_cast<int>(table_.delays.size()); }

    MyGameMode mode_;
    RuleSet rules_;
    BotTable table_;
    BoardState board_;
    std::array<bool, 4> bots_{};
    std::array<bool, 4> canEnterHome_{};
    std::array<bool, 4> left_{};
    std::array<bool, 4> reported_{};
    std::array<int, 4> place_{};
    int placedCount_ = 0;
    int current_ = 0;
    Phase phase_ = Phase::Roll;
    int value_ = 0;
    int sixes_ = 0;
    bool extra_ = false;
    int offeredCount_ = 0;
    std::array<int, 4> offered_{};
    int automatic_ = -1;
    int botCounter_ = 0;
    int turnNumber_ = 0;
    int quietTurns_ = 0;
};

const char* toString(Phase phase);

// The yard (ring position 0..3) of each seat, the same on every device and on
// the server: two seats on opposite yards (side by side when `opposite` is
// false), three on 0, 1, 2 (yard 3 stays empty), four on 0..3. A device turns
// the ring only to draw its own seat at the bottom left.
std::array<int, 4> ringSlots(int seats, bool opposite = true);

}  // namespace kestrova::rules

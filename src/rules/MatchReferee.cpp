/*
 * Decides a match as a state machine: a roll computes the offers, a move applies one of them, and
 * a pass hands the turn to the next seat still playing. Every action first works out a refusal
 * without touching the match, then changes the board, flags and phase, and last stamps its Outcome
 * with the resulting state. A finish or a departure goes through settle, which ends the match once
 * at most one seat plays on. The bot methods feed table values into the same roll and move,
 * sharing one counter that must advance identically wherever the match is played.
 */
#include "rules/MatchReferee.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kestrova::rules {

namespace {

// A pawn here or further on can no longer be captured.
constexpr int kHomeColumn = board::kPathLength - board::kHomeSquares - 1;

}  // namespace

// Entry s is the yard of seat s, so two opposite seats get yards 0 and 2. The entries past the
// seat count merely complete the permutation.
std::array<int, 4> ringSlots(int seats, bool opposite) {
    if (seats == 2 && opposite) return {0, 2, 1, 3};
    return {0, 1, 2, 3};
}

const char* toString(Phase phase) {
    switch (phase) {
        case Phase::Roll: return "roll";
        case Phase::Choose: return "choose";
        case Phase::TurnEnd: return "turn end";
        case Phase::Over: return "over";
    }
    return "?";
}

MatchReferee::MatchReferee(MyGameMode mode, int seats, const std::vector<bool>& bots, BotTable table,
                           bool needKillToEnterHome)
    : MatchReferee(mode, seats, bots, std::move(table), needKillToEnterHome, ringSlots(seats)) {}

MatchReferee::MatchReferee(MyGameMode mode, int seats, const std::vector<bool>& bots, BotTable table,
                           bool needKillToEnterHome, const std::array<int, 4>& slots)
    : mode_(mode), rules_(RuleSet::of(mode, needKillToEnterHome)) {
    // At least one seat is kept because nextTurn takes a remainder by the seat count.
    if (seats < 1) seats = 1;
    if (seats > BoardState::kMaxSeats) seats = BoardState::kMaxSeats;
    board_.seats = seats;
    board_.slotOfSeat = slots;
    // Surplus entries are ignored, and seats the list does not reach stay non-bots.
    for (std::size_t s = 0; s < bots.size() && s < bots_.size(); ++s) bots_[s] = bots[s];
    setBotTable(std::move(table));
    // A match of one seat is over from the start: settle gives seat 0 place 1. The outcome is a
    // throwaway, since no action caused this.
    Outcome o;
    settle(o);
}

bool MatchReferee::reachedHome(int seat) const {
    // Quick places a seat with its first pawn at the goal, the other modes with all four.
    static constexpr std::array<std::int8_t, 4> kAllHome{BoardState::kGoal, BoardState::kGoal, BoardState::kGoal,
                                                         BoardState::kGoal};
    const auto& at = board_.position[static_cast<std::size_t>(seat)];
    return mode_ == MyGameMode::Quick ? std::find(at.begin(), at.end(), BoardState::kGoal) != at.end() : at == kAllHome;
}

// The range check comes first in the condition, so an invalid seat answers false without indexing
// the arrays; the cast alone reads nothing.
bool MatchReferee::stillPlaying(int seat) const {
    const auto s = static_cast<std::size_t>(seat);
    return validSeat(seat) && !left_[s] && place_[s] == 0;
}

// Places run from 1 to placedCount_ without gaps, so every -1 gets overwritten. With places {2, 0,
// 1, 0} the result is {2, 0}: seat 2 won, seat 0 came second, and seats without a place are
// absent.
std::vector<int> MatchReferee::finishingOrder() const {
    std::vector<int> order(static_cast<std::size_t>(placedCount_), -1);
    for (int s = 0; s < board_.seats; ++s)
        if (place_[static_cast<std::size_t>(s)] > 0) order[static_cast<std::size_t>(place_[static_cast<std::size_t>(s)] - 1)] = s;
    return order;
}

void MatchReferee::setBoard(const BoardState& board, const std::array<bool, 4>& canEnterHome) {
    // The seat count survives the copy, because turn order and places already depend on it;
    // everything else, the yard slots included, comes from the given board.
    const int seats = board_.seats;
    board_ = board;
    board_.seats = seats;
    canEnterHome_ = canEnterHome;
}

// Relies on the fields the refusing action filled in: for a wrong die, namedValue is what the move
// claimed and value is what was rolled.
std::string refusalText(const Outcome& o) {
    const std::string seat = "seat " + std::to_string(o.seat);
    switch (o.refusal) {
        case Refusal::None: return {};
        case Refusal::MatchOver: return "the match is over";
        case Refusal::NoSuchSeat: return seat + " is not in this match";
        case Refusal::NotSeatsTurn: return "it is not " + seat + "'s turn";
        case Refusal::SeatDone: return seat + " has finished or left";
        case Refusal::PawnToMove: return "a pawn must be moved before the next roll";
        case Refusal::NoRollDue: return "the turn is over: no roll is due";
        case Refusal::DieOutOfRange: return "a die shows 1 to 6, not " + std::to_string(o.value);
        case Refusal::NoRoll: return "no roll to move with";
        case Refusal::NoMoveDue: return "the turn is over: no move is due";
        case Refusal::NoSuchPawn: return "a seat has pawns 0 to 3, not " + std::to_string(o.pawn);
        case Refusal::WrongDie:
            return "the move names a " + std::to_string(o.namedValue) + " but the roll was a " + std::to_string(o.value);
        case Refusal::NotOffered: return "pawn " + std::to_string(o.pawn) + " cannot move with a " + std::to_string(o.value);
        case Refusal::AlreadyLeft: return seat + " has already left";
        case Refusal::LeftWithoutPlace: return seat + " left the match without a place";
        case Refusal::NotFinished: return seat + " has not finished: pawns are still to bring home";
        case Refusal::AlreadyReported: return seat + " has already reported its finish";
        case Refusal::NoBot: return "no bot is to play";
        case Refusal::NoBotTable: return "no bot move table";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new refusal has no text.
    return "refused";
}

// Copies the turn, phase and end of the match as they stand now, so an action must call it after
// its last state change.
void MatchReferee::done(Outcome& o, Refusal why) const {
    o.accepted = why == Refusal::None;
    o.refusal = why;
    o.currentSeat = static_cast<std::int8_t>(current_);
    o.phase = phase_;
    o.over = over();
}

// The order picks the reason reported when several apply. SeatDone is what a seat gets after its
// finishing move, while it still holds the turn and only a pass is due.
Refusal MatchReferee::turnRefusal(int seat) const {
    if (over()) return Refusal::MatchOver;
    if (!validSeat(seat)) return Refusal::NoSuchSeat;
    if (seat != current_) return Refusal::NotSeatsTurn;
    if (!stillPlaying(seat)) return Refusal::SeatDone;
    return Refusal::None;
}

Outcome MatchReferee::roll(int seat, int value) {
    Outcome o;
    o.seat = seat;
    o.value = value;
    Refusal why = turnRefusal(seat);
    // The turn check has already excluded Phase::Over, so past the first two cases the phase is
    // Roll and only the value is left to check.
    if (why == Refusal::None)
        why = phase_ == Phase::Choose    ? Refusal::PawnToMove
              : phase_ == Phase::TurnEnd ? Refusal::NoRollDue
              : value < 1 || value > 6   ? Refusal::DieOutOfRange
                                         : Refusal::None;
    if (why != Refusal::None) {
        done(o, why);
        return o;
    }

    value_ = value;
    // The previous offers are dropped before the third-six return below, which would otherwise
    // leave them standing.
    offeredCount_ = 0;
    automatic_ = -1;
    if (value == 6) {
        // Only provisional: the flag is read when the move is made, and is withdrawn below if no
        // pawn can use the six.
        extra_ = true;
        if (++sixes_ == 3) {  // the third six in a row: nothing is offered and the turn ends
            extra_ = false;
            phase_ = Phase::TurnEnd;
            done(o);
            return o;
        }
    } else {
        // Any other value breaks the run, even on a roll earned by a capture: 6, 6, 4, 6 leaves
        // the count at 1, not 3.
        extra_ = false;
        sixes_ = 0;
    }
    const unsigned movable = movablePawns(board_, rules_, seat, value, canEnterHome_[static_cast<std::size_t>(seat)]);
    int count = 0;
    // Clearing the lowest set bit each time walks the mask: binary 1010 gives pawn 1, then 1000
    // gives pawn 3, so offered_ starts {1, 3}. Ascending order matters because bestMove prefers
    // the earliest listed on equal scores.
    for (unsigned rest = movable; rest != 0; rest &= rest - 1)  // the set pawns, lowest first
        offered_[static_cast<std::size_t>(count++)] = std::countr_zero(rest);
    offeredCount_ = count;
    if (offeredCount_ == 0) {
        phase_ = Phase::TurnEnd;  // an unusable six earns no further roll
        extra_ = false;
        done(o);
        return o;
    }
    if (offeredCount_ == 1) automatic_ = offered_[0];
    // Both pawns of one joint answer alike: the joint is the only choice, moved through its other pawn.
    if (offeredCount_ == 2 && board_.partner[static_cast<std::size_t>(seat)][static_cast<std::size_t>(offered_[1])] ==
                                  offered_[0])
        automatic_ = board_.mainInJoint[static_cast<std::size_t>(seat)][static_cast<std::size_t>(offered_[1])]
                         ? offered_[0]
                         : offered_[1];
    phase_ = Phase::Choose;
    o.offeredCount = static_cast<std::int8_t>(offeredCount_);
    // All four entries are copied, but those from offeredCount on may be left from an earlier roll
    // and must not be read.
    for (std::size_t i = 0; i < offered_.size(); ++i) o.offered[i] = static_cast<std::int8_t>(offered_[i]);
    o.automaticPawn = static_cast<std::int8_t>(automatic_);
    done(o);
    return o;
}

// The phase is checked before the pawn and die, so offers and value_ are consulted only while a
// roll is waiting to be used. A dieValue of 0 skips the comparison with the roll.
Outcome MatchReferee::move(int seat, int pawn, int dieValue) {
    Outcome o;
    o.seat = seat;
    o.value = value_;
    o.pawn = pawn;
    Refusal why = turnRefusal(seat);
    if (why == Refusal::None)
        why = phase_ == Phase::Roll                 ? Refusal::NoRoll
              : phase_ == Phase::TurnEnd            ? Refusal::NoMoveDue
              : pawn < 0 || pawn > 3                ? Refusal::NoSuchPawn
              : dieValue != 0 && dieValue != value_ ? Refusal::WrongDie
              : !offers(pawn)                       ? Refusal::NotOffered
                                                    : Refusal::None;
    if (why != Refusal::None) {
        o.namedValue = dieValue;
        done(o, why);
        return o;
    }

    // The outcome is passed as its MoveEffects base. It is freshly made and has only its own
    // fields set so far, which meets applyMove's demand for untouched effects.
    applyMove(board_, rules_, seat, pawn, value_, o);
    // A joint has two movers, so both are looked at. A pawn leaving the yard has from -1 and
    // counts as before the column.
    for (int k = 0; k < o.movers.count; ++k) {
        const Mover& m = o.movers.movers[static_cast<std::size_t>(k)];
        // Only the movers' own pawns walk, and never back: the quiet turns end when one steps into its home column.
        if (m.from < kHomeColumn && m.to >= kHomeColumn) quietTurns_ = 0;
    }
    if (o.capturedCount > 0) {
        // Set for the rest of the match, and in time for the extra roll this capture earns. As
        // extra_ is a flag, a six that also captures still gives one roll, not two.
        canEnterHome_[static_cast<std::size_t>(seat)] = true;
        extra_ = true;  // a capture earns another roll
    }
    if (o.atGoal) extra_ = true;  // so does a pawn at the goal, unless it finishes the seat
    // The roll is used up: clearing the offers keeps it from being moved a second time.
    offeredCount_ = 0;
    automatic_ = -1;
    // Tested after the bonuses so that finishing overrides them: a seat that is done must not roll
    // again.
    if (reachedHome(seat)) {
        extra_ = false;
        placeSeat(seat, o);
        // May end the match, hence the check before setting TurnEnd, which would otherwise
        // overwrite Over. With two seats, the mover's finish places both: the mover 1st, the other
        // 2nd, in the same outcome.
        settle(o);
        if (!over()) phase_ = Phase::TurnEnd;  // the finished seat passes the turn on
    } else {
        phase_ = extra_ ? Phase::Roll : Phase::TurnEnd;
    }
    o.extraRoll = extra_;
    done(o);
    return o;
}

// Does not use turnRefusal, which would answer SeatDone to a seat that has just finished and still
// has to hand on its turn. A pass is accepted in any phase before the end, so it also abandons an
// unused roll or move.
Outcome MatchReferee::passTurn(int seat) {
    Outcome o;
    o.seat = seat;
    const Refusal why = over()             ? Refusal::MatchOver
                        : !validSeat(seat) ? Refusal::NoSuchSeat
                        : seat != current_ ? Refusal::NotSeatsTurn
                                           : Refusal::None;
    if (why == Refusal::None) nextTurn(o);
    done(o, why);
    return o;
}

// The range check must stay first, since the next test indexes left_ by the seat. A seat may leave
// outside its turn, and then the turn is not disturbed.
Outcome MatchReferee::leave(int seat) {
    Outcome o;
    o.seat = seat;
    const Refusal why = !validSeat(seat)                            ? Refusal::NoSuchSeat
                        : left_[static_cast<std::size_t>(seat)] ? Refusal::AlreadyLeft
                        : over()                                ? Refusal::MatchOver
                                                                : Refusal::None;
    if (why != Refusal::None) {
        done(o, why);
        return o;
    }
    const bool finished = place_[static_cast<std::size_t>(seat)] > 0;
    left_[static_cast<std::size_t>(seat)] = true;
    // A finished seat keeps its pawns and its place. For the others, sendHome takes a joint's
    // partner along, so by the time the loop reaches that partner it is in the yard and is
    // skipped.
    if (!finished)
        for (int p = 0; p < 4; ++p)
            if (board_.position[static_cast<std::size_t>(seat)][static_cast<std::size_t>(p)] != BoardState::kYard)
                sendHome(board_, seat, p);
    int playing = 0;
    for (int s = 0; s < board_.seats; ++s) playing += stillPlaying(s);
    // The count already excludes the leaver. With two or more left, a current seat that leaves
    // passes its turn on; with fewer, settle ends the match and no new turn may start. If one of
    // two unplaced seats leaves, the other takes place 1.
    if (seat == current_ && playing > 1) nextTurn(o);
    settle(o);
    done(o);
    return o;
}

// Confirms a place already given and awards none. There is no check for the end of the match, so
// the last seats can still report after it is over.
Outcome MatchReferee::finish(int seat) {
    Outcome o;
    o.seat = seat;
    const auto s = static_cast<std::size_t>(seat);
    const Refusal why = !validSeat(seat) ? Refusal::NoSuchSeat
                        : place_[s] == 0 ? (left_[s] ? Refusal::LeftWithoutPlace : Refusal::NotFinished)
                        : reported_[s]   ? Refusal::AlreadyReported
                                         : Refusal::None;
    if (why == Refusal::None) {
        reported_[s] = true;
        o.placedCount = 1;
        o.placed[0] = {static_cast<std::int8_t>(seat), static_cast<std::int8_t>(place_[s])};
    }
    done(o, why);
    return o;
}

void MatchReferee::nextTurn(Outcome& o) {
    const int n = board_.seats;
    // Each seat is looked at once, the current one last; with none playing the turn stays.
    for (int k = current_ + 1; k <= current_ + n; ++k) {
        const int s = k % n;
        if (stillPlaying(s)) {
            current_ = s;
            break;
        }
    }
    // Counts even if the same seat gets the turn again, so the number tells two such turns apart.
    ++turnNumber_;
    phase_ = Phase::Roll;
    sixes_ = 0;
    extra_ = false;
    value_ = 0;
    offeredCount_ = 0;
    automatic_ = -1;
    turnStarted(o);
}

void MatchReferee::turnStarted(Outcome& o) {
    // Once the rule is off, or in a mode without it, quiet turns are no longer counted.
    if (!rules_.needKillToEnterHome) return;
    ++quietTurns_;
    // A board on which no seat still playing could move with any value never changes again.
    bool someMove = false;
    // One seat able to move is enough, so the scan stops there. Seats that left or finished do not
    // count, whatever their pawns could do.
    for (int s = 0; s < board_.seats && !someMove; ++s)
        someMove = stillPlaying(s) && canMoveAny(board_, rules_, s, canEnterHome_[static_cast<std::size_t>(s)]);
    // Some boards change for ever without getting anywhere: in Master a seat
    // that has never captured can stand with its four pawns on the square
    // before its home column, which nothing can capture, while the others
    // chase each other behind it. No match that ends goes this long without a
    // pawn entering a home column (random play: 99.99 % stay under 340 turns).
    if (!someMove || quietTurns_ >= kQuietTurnsLimit) {
        // Switches the rule off in this match's own rule set, so every later movablePawns call
        // sees it for all seats; nothing in the turn flow switches it on again.
        rules_.needKillToEnterHome = false;
        o.homeRuleLifted = true;
    }
}

// The raised counter is itself the place, which keeps places consecutive. The outcome gets the
// seat appended, as one action may place both the mover and the last seat left.
void MatchReferee::placeSeat(int seat, Outcome& o) {
    place_[static_cast<std::size_t>(seat)] = ++placedCount_;
    o.placed[static_cast<std::size_t>(o.placedCount++)] = {static_cast<std::int8_t>(seat),
                                                           static_cast<std::int8_t>(placedCount_)};
}

void MatchReferee::settle(Outcome& o) {
    int playing = 0, last = -1;
    for (int s = 0; s < board_.seats; ++s)
        if (stillPlaying(s)) {
            ++playing;
            last = s;
        }
    if (playing > 1) return;
    // No seat is left when the sole one playing leaves; then nobody is placed and the match just
    // ends. A seat placed earlier is not counted as playing, so it cannot be placed twice.
    if (last >= 0) placeSeat(last, o);
    phase_ = Phase::Over;
}

// ---- Bots ----

bool MatchReferee::botToPlay() const { return !over() && isBot(current_) && stillPlaying(current_); }

// The pause is read before the counter advances, so it comes from one entry earlier than the value
// botRoll then takes. From counter 0 in a table of ten: pause from entry 1, counter becomes 1,
// value from entry 2. The index wraps at the table's end. Without a table the counter stays put.
float MatchReferee::startBotRoll() {
    if (!hasTable()) return 0;
    const float pause = table_.delays[static_cast<std::size_t>(nextTableIndex())];
    ++botCounter_;
    return pause;
}

// An unusable table is replaced by an empty one, the state hasTable reports as no table, so the
// index arithmetic never divides by a size of zero.
void MatchReferee::setBotTable(BotTable table) { table_ = table.usable() ? std::move(table) : BotTable{}; }

// Leaves the counter alone, so startBotRoll must come before each roll; otherwise the same entry
// would be read again.
Outcome MatchReferee::botRoll() {
    if (botToPlay() && hasTable()) return roll(current_, table_.values[static_cast<std::size_t>(nextTableIndex())]);
    Outcome o;
    o.seat = current_;
    done(o, botToPlay() ? Refusal::NoBotTable : Refusal::NoBot);
    return o;
}

// The counter has not moved since botRoll, so this is the pause stored beside the value just
// rolled.
float MatchReferee::botPause() const {
    return hasTable() ? table_.delays[static_cast<std::size_t>(nextTableIndex())] : 0;
}

// Changes nothing, so it can be asked ahead of the move. Only the first offeredCount_ entries are
// handed to bestMove, which keeps leftovers of earlier rolls out.
int MatchReferee::botChoice() const {
    if (phase_ != Phase::Choose) return -1;
    if (automatic_ >= 0) return automatic_;
    return bestMove(board_, rules_, current_, std::span(offered_).first(static_cast<std::size_t>(offeredCount_)), value_,
                    canEnterHome_[static_cast<std::size_t>(current_)]);
}

// An automatic pawn needs neither table nor counter step. Only a real choice advances the counter,
// matching the pause botPause read for it; advancing in both cases would shift all later bot
// rolls.
Outcome MatchReferee::botMove() {
    const Refusal why = !botToPlay()              ? Refusal::NoBot
                        : phase_ != Phase::Choose ? Refusal::NoRoll
                        : automatic_ >= 0         ? Refusal::None
                        : !hasTable()             ? Refusal::NoBotTable
                                                  : Refusal::None;
    if (why == Refusal::None) {
        if (automatic_ >= 0) return move(current_, automatic_);
        const int pawn = botChoice();
        ++botCounter_;
        return move(current_, pawn);
    }
    Outcome o;
    o.seat = current_;
    done(o, why);
    return o;
}

std::vector<Outcome> MatchReferee::playBots() {
    std::vector<Outcome> steps;
    // The second condition covers a bot that has just finished: it no longer counts as playing,
    // yet its turn must still be passed on.
    while (botToPlay() || (!over() && isBot(current_) && phase_ == Phase::TurnEnd)) {
        Outcome o;
        // Tested before the phase, so without a table even a waiting automatic move is given up.
        if (!hasTable() || phase_ == Phase::TurnEnd) {
            o = passTurn(current_);  // without a table a bot's turn is passed on unplayed
        } else if (phase_ == Phase::Roll) {
            startBotRoll();
            o = botRoll();
        } else {
            o = botMove();
        }
        steps.push_back(o);
        // The refused step is kept as the last entry, so the caller can see why play stopped;
        // looping on could meet the same refusal again.
        if (!o.accepted) break;
    }
    return steps;
}

}  // namespace kestrova::rules

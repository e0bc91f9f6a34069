/*
 * Turns the events of a match into a log of JSON objects, each written straight to out_ and closed
 * with a newline. Nothing but the stream is kept between calls, so the order of the lines is the
 * order in which the methods were called. The helpers list and perSeat write arrays and arrays of
 * arrays; the keys and brackets around them are written by hand, so each method has to close what
 * it opens.
 */
#include "match/MatchRecord.h"

#include "rules/BoardState.h"
#include "session/EventContent.h"

namespace kestrova {

namespace {
// Writes values as a JSON array: {3, 7} gives [3,7] and an empty list gives [].
template <class List>
void list(std::ostream& out, const List& values) {
    out << '[';
    bool first = true;
    for (const auto& v : values) {
        if (!first) out << ',';
        first = false;
        // Flags become true or false; other values pass through int, so a list of a char-sized
        // type still prints numbers and not characters.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>)
            out << (v ? "true" : "false");
        else
            out << static_cast<int>(v);
    }
    out << ']';
}

// Writes only the first board.seats rows: a match of two seats gives two inner arrays, however
// many rows there are.
template <class PerSeat>
void perSeat(std::ostream& out, const BoardState& board, const PerSeat& rows) {
    out << '[';
    for (int s = 0; s < board.seats; ++s) {
        if (s) out << ',';
        list(out, rows[static_cast<std::size_t>(s)]);
    }
    out << ']';
}
}  // namespace

void MatchRecord::matchStarted(MyGameMode mode, const BoardState& board, const std::vector<bool>& bots) {
    out_ << R"({"t":"match","mode":")" << toString(mode) << R"(","seats":)" << board.seats << R"(,"paths":[)";
    for (int s = 0; s < board.seats; ++s) {
        if (s) out_ << ',';
        // Paths are listed by seat, but board::path is asked by slot, so slotOfSeat translates
        // first.
        list(out_, board::path(board.slotOfSeat[static_cast<std::size_t>(s)]));
    }
    out_ << R"(],"protected":[)";
    bool first = true;
    for (const auto& square : board::squares())
        if (square.isProtected) {
            // The comma hangs on the first protected square and not on the loop's position, since
            // unprotected squares are skipped.
            if (!first) out_ << ',';
            first = false;
            out_ << square.id;
        }
    out_ << R"(],"bots":)";
    list(out_, bots);
    out_ << "}\n";
}

void MatchRecord::botTableRead(const std::vector<int>& values, const std::vector<float>& delays) {
    out_ << R"({"t":"table","values":)";
    list(out_, values);
    out_ << R"(,"delays":[)";
    for (std::size_t i = 0; i < delays.size(); ++i) out_ << (i ? "," : "") << formatReal(delays[i]);
    out_ << "]}\n";
}

void MatchRecord::turnGiven(int seat) { out_ << R"({"t":"turn","seat":)" << seat << "}\n"; }

void MatchRecord::rolled(int seat, int value, std::span<const int> movable, int drawn) {
    out_ << R"({"t":"roll","seat":)" << seat << R"(,"value":)" << value;
    // A negative drawn leaves the key "n" out; 0 is a number like the others and is written.
    if (drawn >= 0) out_ << R"(,"n":)" << drawn;
    out_ << R"(,"movable":)";
    list(out_, movable);
    out_ << "}\n";
}

// Hex only (the game-server client passes nothing else on), so written as it is.
void MatchRecord::diceCommitted(const std::string& commitment) {
    out_ << R"({"t":"dice","commitment":")" << commitment << "\"}\n";
}

void MatchRecord::diceRevealed(const std::string& seed) { out_ << R"({"t":"seed","seed":")" << seed << "\"}\n"; }

void MatchRecord::moveStarted(int seat, int pawn, int steps) {
    out_ << R"({"t":"move","seat":)" << seat << R"(,"pawn":)" << pawn << R"(,"steps":)" << steps << "}\n";
}

void MatchRecord::boardSettled(const BoardState& board, const std::array<bool, 4>& canEnterHome) {
    out_ << R"({"t":"board","pos":)";
    perSeat(out_, board, board.position);
    out_ << R"(,"joint":)";
    perSeat(out_, board, board.partner);
    // Pawns standing at the goal: what every device of the match knows alike.
    out_ << R"(,"finished":[)";
    for (int s = 0; s < board.seats; ++s) out_ << (s ? "," : "") << board.pawnsAtGoal(s);
    out_ << R"(],"canEnterHome":[)";
    for (int s = 0; s < board.seats; ++s)
        out_ << (s ? "," : "") << (canEnterHome[static_cast<std::size_t>(s)] ? "true" : "false");
    out_ << "]}\n";
}

void MatchRecord::timedOut(int seat) { out_ << R"({"t":"timeout","seat":)" << seat << "}\n"; }

void MatchRecord::seatFinished(int seat, int place) {
    out_ << R"({"t":"finish","seat":)" << seat << R"(,"place":)" << place << "}\n";
}

void MatchRecord::matchEnded(const std::vector<int>& places, const std::string& hash) {
    out_ << R"({"t":"end","places":)";
    list(out_, places);
    out_ << R"(,"hash":")" << hash << "\"}\n";
}

}  // namespace kestrova

// Replays a match record (the JSON lines of `kestrova-bench --trace`)
// through the match referee: every turn, roll, offer, move, board, finish and
// end the record holds must be what the referee decides. Prints the first
// line where they disagree, or a one-line summary; exits 0 only when every
// match agrees. In a recorded online match every die the game server drew
// (a roll line with its number "n") is checked against the seed the server
// revealed at the end ("seed") and the commitment it sent at the start ("dice").
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/FairDice.h"
#include "rules/MatchReferee.h"

using namespace kestrova;
using nlohmann::json;

namespace {

// The recorded name must equal toString(m) exactly, so the record and this tool share one
// spelling; a name that matches none of the three modes gives nullopt, which match() reports.
std::optional<MyGameMode> modeOf(const std::string& name) {
    for (MyGameMode m : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        if (name == toString(m)) return m;
    return std::nullopt;
}

// The screen slot whose path a recorded path is.
int slotOf(const json& path) {
    // Slots are tried in ascending order and the first equal path wins; -1 means no slot walks it,
    // and match() turns that into a disagreement.
    for (int slot = 0; slot < board::kSlots; ++slot) {
        const auto& p = board::path(slot);
        // The sizes are compared first because std::equal is given only the start of the recorded
        // path and would run past its end if that path were shorter.
        if (path.size() == p.size() && std::equal(p.begin(), p.end(), path.begin())) return slot;
    }
    return -1;
}

// Writes a value in JSON form, so that the referee's side of a message reads like the recorded
// side, e.g. [0,2] for a vector holding 0 and 2.
template <class T>
std::string text(const T& v) {
    return json(v).dump();
}

// Keeps one referee in step with the record: each line is either applied to it or compared with
// its state, so lines must arrive in file order. After the first disagreement the referee no
// longer stands where the record does, and later answers would mean little.
class Replay {
public:
    // Empty when the line agrees with the referee; otherwise the disagreement.
    std::string line(const json& j) {
        // at() and get() throw a json::exception on a missing key or a wrong type; nothing in this
        // class catches it, main() turns it into a message for the line.
        const std::string t = j.at("t").get<std::string>();
        if (t == "match") return match(j);
        // Every handler below dereferences referee_ without a check, so this test has to stay
        // ahead of them and behind "match", the one line that creates the referee.
        if (!referee_) return "a \"" + t + "\" line before any \"match\" line";
        if (t == "table") return table(j);
        if (t == "turn") return turn(j.at("seat").get<int>());
        if (t == "timeout") return timeout(j.at("seat").get<int>());
        if (t == "roll") return roll(j);
        if (t == "move") return move(j);
        if (t == "board") return boardLine(j);
        if (t == "finish") return finish(j.at("seat").get<int>(), j.at("place").get<int>());
        if (t == "end") return end(j);
        if (t == "dice") return dice(j.at("commitment").get<std::string>());
        if (t == "seed") return seed(j.at("seed").get<std::string>());
        return "unknown line type \"" + t + "\"";
    }
    long matches() const { return matches_; }
    long verified() const { return verified_; }
    // A record that stops in the middle of a match.
    bool open() const { return referee_ && !ended_; }

private:
    std::string match(const json& j) {
        // open() is false both before the first match and after an "end" line, the two points
        // where a match may begin.
        if (open()) return "a new match begins before the last one ended";
        const auto mode = modeOf(j.at("mode").get<std::string>());
        if (!mode) return "unknown mode " + j.at("mode").dump();
        const int seats = j.at("seats").get<int>();
        // Checked before the loop below, which uses the seat number as an index into slots.
        if (seats < 1 || seats > BoardState::kMaxSeats) return "a match of " + std::to_string(seats) + " seats";
        std::array<int, 4> slots{0, 1, 2, 3};
        const json& paths = j.at("paths");
        for (int s = 0; s < seats; ++s) {
            // Only the first `seats` entries are overwritten; the remaining ones keep their
            // initial slot numbers.
            slots[static_cast<std::size_t>(s)] = slotOf(paths.at(static_cast<std::size_t>(s)));
            if (slots[static_cast<std::size_t>(s)] < 0) return "seat " + std::to_string(s) + " walks no path of the board";
        }
        const std::vector<bool> bots = j.at("bots").get<std::vector<bool>>();
        // Without a table line the bots' rolls and moves are taken as recorded.
        referee_.emplace(*mode, seats, bots, rules::BotTable{}, *mode != MyGameMode::Classic, slots);
        // What belongs to a single match starts afresh here; matches_ and verified_ run on over
        // the whole file. Anything added to the class that describes one match needs its reset
        // here too, or it leaks into the next.
        firstTurn_ = true;
        timedOut_ = false;
        ended_ = false;
        commitment_.clear();
        revealed_ = false;
        drawn_.clear();
        ++matches_;
        return {};
    }

    // With the table, every bot roll and choice must be the referee's own.
    std::string table(const json& j) {
        // Checked for use before it is handed over: from then on botPlays() is true for a bot at
        // its turn, and roll() and move() ask the referee for the bot's play instead of feeding it
        // the recorded one.
        rules::BotTable t{j.at("values").get<std::vector<int>>(), j.at("delays").get<std::vector<float>>()};
        if (!t.usable()) return "a bot move table that cannot drive a bot";
        referee_->setBotTable(std::move(t));
        return {};
    }

    // True when the referee itself can decide this seat's play. A bot without a usable table, or a
    // bot acting out of turn, fails this test and goes through the same roll() and move() calls as
    // a person, where the referee accepts or refuses it.
    bool botPlays(int seat) const {
        return seat == referee_->currentSeat() && referee_->isBot(seat) && referee_->botTable().usable();
    }

    std::string turn(int seat) {
        // A new referee already has a seat to play, so the first turn line is only compared with
        // it; passing the turn here would skip that seat. From the second turn line on, the turn
        // is passed first and then compared.
        if (firstTurn_) {
            firstTurn_ = false;
        } else {
            // A new turn: the seat whose turn it was ended it (its move, its finish) or ran out of time.
            if (referee_->phase() != rules::Phase::TurnEnd && !timedOut_)
                return std::string("the turn passes, but the referee waits for a ") +
                       (referee_->phase() == rules::Phase::Roll ? "roll" : "move");
            timedOut_ = false;
            const rules::Outcome o = referee_->passTurn(referee_->currentSeat());
            if (!o.accepted) return "the turn passes, but the referee refuses: " + rules::refusalText(o);
        }
        // Compared after the pass, so currentSeat() is the referee's own choice of who plays next.
        if (referee_->currentSeat() != seat)
            return "the turn goes to seat " + std::to_string(seat) + ", the referee gives it to seat " +
                   std::to_string(referee_->currentSeat());
        return {};
    }

    std::string timeout(int seat) {
        if (seat != referee_->currentSeat())
            return "seat " + std::to_string(seat) + " ran out of time, but it is seat " +
                   std::to_string(referee_->currentSeat()) + "'s turn";
        // Only noted here; the referee's turn passes when the next turn line arrives.
        timedOut_ = true;
        return {};
    }

    std::string dice(const std::string& commitment) {
        // An empty commitment_ stands for "no dice line yet" throughout the class, which is how
        // drawn() and seed() tell whether the match has server dice.
        if (!commitment_.empty()) return "a second dice commitment in one match";
        commitment_ = commitment;
        return {};
    }

    std::string seed(const std::string& seed) {
        if (commitment_.empty()) return "a dice seed without a commitment";
        if (revealed_) return "a second dice seed in one match";
        // Set before the check, so that from here on drawn() refuses numbered dice and a second
        // seed line is refused as well.
        revealed_ = true;
        // Works on all dice gathered by drawn() since the match line, so it can run only once the
        // seed is known. The referee outlives the "end" line, hence a seed line is still accepted
        // after it, until the next match begins.
        const std::string why = rules::fairdice::verify(commitment_, seed, drawn_);
        if (!why.empty()) return "the dice do not verify: " + why;
        ++verified_;
        return {};
    }

    // A die the server drew ("n"): numbered in order, before its seed is out.
    std::string drawn(const json& j, int seat, int value) {
        // A die without a number is fine in a match without a commitment, and for a bot's seat
        // even in one with it.
        if (!j.contains("n")) {
            if (!commitment_.empty() && !referee_->isBot(seat))
                return "a person's die in an online match that the server did not draw";
            return {};
        }
        const auto n = j.at("n").get<std::uint64_t>();
        if (commitment_.empty()) return "a die the server drew, but no commitment to its seed";
        if (revealed_) return "a die drawn after the seed was revealed";
        // Numbers start at 0 and have no gaps: with two dice stored the next must be number 2, and
        // a 3 gives "the server's die 3 after 2 dice". A die left out or repeated in the record is
        // thus caught at once, before any seed is checked.
        if (n != drawn_.size())
            return "the server's die " + std::to_string(n) + " after " + std::to_string(drawn_.size()) + " dice";
        // Stored before the referee sees the roll; seed() later needs the number together with the
        // value the record claims.
        drawn_.push_back({n, value});
        return {};
    }

    std::string roll(const json& j) {
        const int seat = j.at("seat").get<int>(), value = j.at("value").get<int>();
        // Comes first because drawn() passes the seat on to isBot().
        if (seat < 0 || seat >= referee_->seats()) return "a roll of seat " + std::to_string(seat);
        if (std::string why = drawn(j, seat, value); !why.empty()) return why;
        rules::Outcome o;
        // For a bot with a table the referee produces the value itself and the recorded one is
        // only compared. The phase test sends a bot's roll at the wrong moment to the ordinary
        // roll() below, whose refusal then names the reason.
        if (botPlays(seat) && referee_->phase() == rules::Phase::Roll) {
            referee_->startBotRoll();
            o = referee_->botRoll();
            // Compared only when accepted; a refused bot roll falls through to the common refusal
            // message below.
            if (o.accepted && o.value != value)
                return "the bot rolls a " + std::to_string(value) + ", its table gives a " + std::to_string(o.value);
        } else {
            o = referee_->roll(seat, value);
        }
        if (!o.accepted) return "the referee refuses the roll: " + rules::refusalText(o);
        // Only the first offeredCount entries of o.offered count. The comparison is of whole
        // vectors, so order matters too: [0,2] and [2,0] disagree.
        const std::vector<int> offered(o.offered.begin(), o.offered.begin() + o.offeredCount);
        const std::vector<int> recorded = j.at("movable").get<std::vector<int>>();
        if (offered != recorded) return "pawns offered " + text(recorded) + ", the referee offers " + text(offered);
        return {};
    }

    std::string move(const json& j) {
        const int seat = j.at("seat").get<int>(), pawn = j.at("pawn").get<int>(), steps = j.at("steps").get<int>();
        if (botPlays(seat) && referee_->phase() == rules::Phase::Choose) {
            // botMove() takes no arguments, so a wrong step count in the record would go unnoticed
            // without this comparison. For other seats the steps are passed to the referee's
            // move().
            if (steps != referee_->lastRoll())
                return "the bot moves by " + std::to_string(steps) + " after rolling a " + std::to_string(referee_->lastRoll());
            const rules::Outcome o = referee_->botMove();
            if (!o.accepted) return "the referee refuses the bot's move: " + rules::refusalText(o);
            if (o.pawn != pawn)
                return "the bot moves pawn " + std::to_string(pawn) + ", the referee's bot pawn " + std::to_string(o.pawn);
            return {};
        }
        const rules::Outcome o = referee_->move(seat, pawn, steps);
        if (!o.accepted) return "the referee refuses the move: " + rules::refusalText(o);
        return {};
    }

    std::string boardLine(const json& j) {
        // Changes nothing in the referee. It compares the full position seat by seat, which
        // catches a wrong effect of a move that the referee accepted, such as a pawn standing
        // elsewhere.
        const BoardState& b = referee_->board();
        for (int s = 0; s < b.seats; ++s) {
            const auto ss = static_cast<std::size_t>(s);
            const std::vector<int> pos(b.position[ss].begin(), b.position[ss].end());
            const std::vector<int> joint(b.partner[ss].begin(), b.partner[ss].end());
            const std::string who = "seat " + std::to_string(s);
            if (j.at("pos").at(ss).get<std::vector<int>>() != pos)
                return who + " stands at " + j.at("pos").at(ss).dump() + ", the referee has " + text(pos);
            if (j.at("joint").at(ss).get<std::vector<int>>() != joint)
                return who + "'s joints are " + j.at("joint").at(ss).dump() + ", the referee has " + text(joint);
            // The referee's count is derived from its board rather than stored beside it, so this
            // also checks the record's count against the positions compared above.
            if (j.at("finished").at(ss).get<int>() != b.pawnsAtGoal(s))
                return who + " has " + j.at("finished").at(ss).dump() + " pawns home, the referee " +
                       std::to_string(b.pawnsAtGoal(s));
            if (j.at("canEnterHome").at(ss).get<bool>() != referee_->canEnterHome()[ss])
                return who + "'s capture flag differs from the referee's";
        }
        return {};
    }

    std::string finish(int seat, int place) {
        // Keeps a seat number from the record in range before placeOf() is asked about it.
        if (seat < 0 || seat >= referee_->seats()) return "a finish of seat " + std::to_string(seat);
        if (referee_->placeOf(seat) != place)
            return "seat " + std::to_string(seat) + " takes place " + std::to_string(place) + ", the referee gives it " +
                   std::to_string(referee_->placeOf(seat));
        return {};
    }

    std::string end(const json& j) {
        // Marks the match as closed, so open() turns false and a new match line is accepted;
        // referee_ itself stays in place.
        ended_ = true;
        if (!referee_->over()) return "the match ends, but the referee has it going on";
        const std::vector<int> places = j.at("places").get<std::vector<int>>();
        // The whole order must match, not just the winner; the hash below then compares the final
        // board in its text form.
        if (places != referee_->finishingOrder())
            return "finishing order " + text(places) + ", the referee's " + text(referee_->finishingOrder());
        const std::string hash = rules::hashText(referee_->hash());
        if (j.at("hash").get<std::string>() != hash)
            return "final board " + j.at("hash").get<std::string>() + ", the referee's " + hash;
        return {};
    }

    // Empty until the first match line, then replaced by each later one.
    std::optional<rules::MatchReferee> referee_;
    bool firstTurn_ = true;
    // Set by a timeout line, used up by the next turn line.
    bool timedOut_ = false;
    bool ended_ = false;
    long matches_ = 0;
    // The match's fair dice: the commitment, whether the seed came, the server's dice so far.
    std::string commitment_;
    // Separates dice drawn in time from those recorded after the seed was known.
    bool revealed_ = false;
    std::vector<rules::fairdice::Roll> drawn_;
    // Matches whose seed line passed the check, over the whole file; stays 0 for a record without
    // server dice.
    long verified_ = 0;
};

// A record's longest line (a board with every pawn's path) is about a
// kilobyte; anything far past that is not a record, and is not read whole.
constexpr std::size_t kLongestLine = 64 * 1024;

// End means no bytes were left at all. An empty line is a Line with empty text, so the two must be
// told apart by this value and not by the text.
enum class Read { Line, End, TooLong };

Read readLine(std::istream& in, std::string& line) {
    line.clear();
    // Reading from the buffer directly leaves the stream's state flags untouched, so callers must
    // go by the returned value and not test the stream.
    std::streambuf& buffer = *in.rdbuf();
    for (int c = buffer.sbumpc(); c != std::char_traits<char>::eof(); c = buffer.sbumpc()) {
        if (c == '\n') return Read::Line;
        // Tested before the push, so a line of exactly 65536 bytes followed by a newline still
        // passes and one more byte is too long. The rest of that line stays unread, so a caller
        // cannot simply go on with the next.
        if (line.size() == kLongestLine) return Read::TooLong;
        line.push_back(static_cast<char>(c));
    }
    // A last line without a newline is still delivered; the call after it finds nothing and
    // returns End.
    return line.empty() ? Read::End : Read::Line;
}

// Why FILE cannot be replayed, or empty: a regular file or a pipe is read.
std::string unreadable(const char* path) {
    struct stat st{};
    // stat() follows symbolic links, so a link is judged by what it points to.
    if (::stat(path, &st) != 0) return std::strerror(errno);
    // Tested on its own because on Linux opening a directory for reading can succeed and fail only
    // at the first read, which would look like an empty record.
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return "not a regular file";
    return {};
}

constexpr const char* kUsage =
    "usage: kestrova-replay FILE\n"
    "  replays a match record (kestrova-bench --trace FILE) through the match referee;\n"
    "  exits 0 only when every match agrees\n";

}  // namespace

// Exits with 2 when the arguments are wrong or the file cannot be opened, and with 1 when the
// record was opened but is malformed, incomplete or in disagreement with the referee.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in;
    std::string problem = unreadable(argv[1]);
    if (problem.empty()) {
        in.open(argv[1], std::ios::binary);
        if (!in) problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "kestrova-replay: cannot read %s: %s\n", argv[1], problem.c_str());
        return 2;
    }
    Replay replay;
    std::string text;
    long number = 0;
    for (Read r = readLine(in, text); r != Read::End; r = readLine(in, text)) {
        // Blank lines are counted as well, so the number printed is the one an editor shows.
        ++number;
        if (r == Read::TooLong) {
            std::printf("%s:%ld: not a match record: a line longer than %zu bytes\n", argv[1], number, kLongestLine);
            return 1;
        }
        if (text.empty()) continue;
        std::string why;
        // Covers both text that is not JSON and a valid object whose fields are missing or of the
        // wrong type, since the library's exceptions share this base class.
        try {
            why = replay.line(json::parse(text));
        } catch (const json::exception& e) {
            why = std::string("unreadable line: ") + e.what();
        }
        // Stops at the first disagreement, as the referee's state no longer follows the record
        // from there.
        if (!why.empty()) {
            std::printf("%s:%ld: match %ld: %s\n", argv[1], number, replay.matches(), why.c_str());
            return 1;
        }
    }
    // Agreement line by line is not enough: a record cut off before its "end" never had its final
    // places and hash compared.
    if (replay.open()) {
        std::printf("%s:%ld: match %ld has no end\n", argv[1], number, replay.matches());
        return 1;
    }
    // An empty file or one with only blank lines gets through the loop without complaint and must
    // not count as agreement.
    if (replay.matches() == 0) {
        std::printf("%s: no match recorded\n", argv[1]);
        return 1;
    }
    std::printf("%s: %ld matches, %ld lines: every match agrees with the referee", argv[1], replay.matches(), number);
    // Printed only when at least one seed was checked; the count can be lower than the number of
    // matches, as a match without a dice line has nothing to verify.
    if (replay.verified() > 0) std::printf("; the server's dice verify in %ld", replay.verified());
    std::printf("\n");
    return 0;
}

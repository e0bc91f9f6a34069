// The referee's state as text, and back.
#include <charconv>
#include <functional>
#include <type_traits>

#include "rules/MatchReferee.h"

namespace kestrova::rules {

namespace {

// Leads each text. A longer version such as "k12" passes the prefix test in restoreState but still
// fails, because the first field must begin with a space right after these characters.
constexpr std::string_view kVersion = "k1";
// Far beyond any match, and far enough from overflowing while a restored match goes on.
constexpr int kCounterBound = 1 << 30;

// Numbers joined by ','.
void appendList(std::string& out, int count, const std::function<int(int)>& at) {
    for (int i = 0; i < count; ++i) {
        if (i) out += ',';
        out += std::to_string(at(i));
    }
}

// Takes the text only if the whole of it is one number: from_chars stops at the first foreign
// character, so "12a" leaves `next` short of the end. `out` may already hold an out-of-range value
// when this returns false, so a caller must not use it then.
bool readNumber(std::string_view text, int low, int high, int& out) {
    const char* end = text.data() + text.size();
    const auto [next, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && next == end && out >= low && out <= high;
}

// Exactly `count` numbers joined by `separator`, each given to `store`.
bool readList(std::string_view text, int count, int low, int high, const std::function<void(int, int)>& store,
              char separator = ',') {
    for (int i = 0; i < count; ++i) {
        // The last item takes all that is left, so a surplus separator ends up inside it and fails
        // as a number: "1,2,3" with a count of 2 gives "1" and then "2,3".
        const std::size_t cut = i + 1 < count ? text.find(separator) : text.size();
        if (cut == std::string_view::npos) return false;
        int v = 0;
        if (!readNumber(text.substr(0, cut), low, high, v)) return false;
        store(i, v);
        // After the last item there is no separator to skip, and removing cut + 1 characters would
        // run past the end of the view.
        text.remove_prefix(cut == text.size() ? cut : cut + 1);
    }
    return text.empty();
}

// The fields in the order they are written: " key=value", the value without spaces.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> next(std::string_view key) {
        // The size test comes first because it keeps the index of '=' in bounds. The '=' test
        // tells apart keys that begin alike: asked for "place", the text " placed=2" has 'd' where
        // '=' must be. On a mismatch nothing is consumed.
        if (rest_.size() < key.size() + 2 || rest_[0] != ' ' || rest_.substr(1, key.size()) != key ||
            rest_[key.size() + 1] != '=')
            return std::nullopt;
        rest_.remove_prefix(key.size() + 2);
        // The space that ends a value stays in rest_, since the next field needs it as its own
        // start. For the last field find gives npos and the value runs to the end.
        const std::string_view value = rest_.substr(0, rest_.find(' '));
        rest_.remove_prefix(value.size());
        return value;
    }
    bool number(std::string_view key, int low, int high, int& out) {
        const auto v = next(key);
        return v && readNumber(*v, low, high, out);
    }
    // Unlike number(), leaves `out` untouched when the field is refused.
    bool flag(std::string_view key, bool& out) {
        int v = 0;
        if (!number(key, 0, 1, v)) return false;
        out = v != 0;
        return true;
    }
    bool list(std::string_view key, int count, int low, int high, const std::function<void(int, int)>& store) {
        const auto v = next(key);
        return v && readList(*v, count, low, high, store);
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Non-empty squares in order, "square:code.code" joined by ','; "-" for none.
bool readSquares(std::string_view text, BoardState& b) {
    if (text == "-") return true;
    // Starting at -1 makes 0 the lowest square accepted first. Each later square must be at least
    // last + 1, so a repeated or descending square is refused and no list is filled twice.
    int last = -1;
    while (true) {
        const std::string_view item = text.substr(0, text.find(','));
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) return false;
        int square = 0;
        if (!readNumber(item.substr(0, colon), last + 1, board::kSquareCount - 1, square)) return false;
        last = square;
        const std::string_view codes = item.substr(colon + 1);
        // One code more than there are dots: "3.7" counts 2. Empty codes count 1 and then fail in
        // readList as an empty number.
        int count = 1;
        for (char c : codes) count += c == '.';
        auto& list = b.squares[static_cast<std::size_t>(square)];
        // Must come before the codes are read, as the store below writes into the fixed pawns
        // array without a bounds check of its own.
        if (count > static_cast<int>(list.pawns.size())) return false;
        list.count = static_cast<std::uint8_t>(count);
        if (!readList(codes, count, 0, 4 * BoardState::kMaxSeats - 1,
                      [&list](int i, int v) { list.pawns[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v); },
                      '.'))
            return false;
        // Equal sizes mean no comma was left, so this was the last item. A trailing comma instead
        // leaves an empty text for the next round, which fails for want of a colon.
        if (item.size() == text.size()) return true;
        text.remove_prefix(item.size() + 1);
    }
}

}  // namespace

// Writes the fields in exactly the order restoreState asks for them, since the reader never looks
// ahead or back. A new field has to go into both at the same place. restoreState also calls this
// to compare its result with the text it was given, so the output must depend on nothing that the
// text leaves out.
std::string MatchReferee::saveState() const {
    const int n = board_.seats;
    std::string out(kVersion);
    auto key = [&out](const char* name) {
        out += ' ';
        out += name;
        out += '=';
    };
    auto perSeat = [&out, n](const auto& values) {
        appendList(out, n, [&values](int s) { return static_cast<int>(values[static_cast<std::size_t>(s)]); });
    };
    // Flattens seat and pawn into one list, four pawns to a seat: index 6 is seat 1, pawn 2. The
    // `pawns` helper in restoreState undoes the same arithmetic.
    auto perPawn = [&out, n](const auto& values) {
        appendList(out, 4 * n, [&values](int i) {
            return static_cast<int>(values[static_cast<std::size_t>(i / 4)][static_cast<std::size_t>(i % 4)]);
        });
    };
    key("mode");
    out += std::to_string(static_cast<int>(mode_));
    key("seats");
    out += std::to_string(n);
    key("slots");
    appendList(out, 4, [this](int i) { return board_.slotOfSeat[static_cast<std::size_t>(i)]; });
    key("bots");
    perSeat(bots_);
    key("kill");
    out += rules_.needKillToEnterHome ? '1' : '0';
    key("table");
    out += hasTable() ? botTableText(table_) : "-";
    key("pos");
    perPawn(board_.position);
    key("partner");
    perPawn(board_.partner);
    key("main");
    perPawn(board_.mainInJoint);
    key("squares");
    bool any = false;
    for (int q = 0; q < board::kSquareCount; ++q) {
        const auto& list = board_.squares[static_cast<std::size_t>(q)];
        if (list.count == 0) continue;
        out += any ? "," : "";
        out += std::to_string(q) + ':';
        for (int i = 0; i < list.count; ++i) {
            if (i) out += '.';
            out += std::to_string(list.pawns[static_cast<std::size_t>(i)]);
        }
        any = true;
    }
    if (!any) out += '-';
    key("enter");
    perSeat(canEnterHome_);
    key("left");
    perSeat(left_);
    key("reported");
    perSeat(reported_);
    key("place");
    perSeat(place_);
    key("placed");
    out += std::to_string(placedCount_);
    key("current");
    out += std::to_string(current_);
    key("phase");
    out += std::to_string(static_cast<int>(phase_));
    key("value");
    out += std::to_string(value_);
    key("sixes");
    out += std::to_string(sixes_);
    key("extra");
    out += extra_ ? '1' : '0';
    key("offers");
    out += std::to_string(offeredCount_);
    key("offered");
    appendList(out, 4, [this](int i) { return offered_[static_cast<std::size_t>(i)]; });
    key("automatic");
    out += std::to_string(automatic_);
    key("counter");
    out += std::to_string(botCounter_);
    key("turn");
    out += std::to_string(turnNumber_);
    key("quiet");
    out += std::to_string(quietTurns_);
    return out;
}

// Works in three stages: read each field within its range, check that the values agree with one
// another, then write the result out again and compare. The first failure gives nullopt, and as
// the referee is built in a local, a half-restored one never gets out.
std::optional<MatchReferee> MatchReferee::restoreState(std::string_view text) {
    if (text.substr(0, kVersion.size()) != kVersion) return std::nullopt;
    FieldReader f(text.substr(kVersion.size()));
    MatchReferee r;
    int mode = 0, n = 0, phase = 0;
    bool kill = false;
    auto seatFlags = [](std::array<bool, 4>& to) {
        return [&to](int s, int v) { to[static_cast<std::size_t>(s)] = v != 0; };
    };
    // Every value in its range; a seat count first, which sizes the lists after it.
    if (!f.number("mode", 0, 2, mode) || !f.number("seats", 1, BoardState::kMaxSeats, n)) return std::nullopt;
    r.mode_ = static_cast<MyGameMode>(mode);
    r.board_.seats = n;
    if (!f.list("slots", 4, 0, 3, [&r](int i, int v) { r.board_.slotOfSeat[static_cast<std::size_t>(i)] = v; }) ||
        !f.list("bots", n, 0, 1, seatFlags(r.bots_)) || !f.flag("kill", kill))
        return std::nullopt;
    // The rules are not in the text as such; they are rebuilt from the mode and the kill flag, so
    // both must have been read by now.
    r.rules_ = RuleSet::of(r.mode_, kill);
    const auto table = f.next("table");
    BotTable parsed;
    // "-" skips the parser and leaves `parsed` as constructed, which is then handed to setBotTable
    // all the same.
    if (!table || (*table != "-" && !parseBotTable(*table, parsed))) return std::nullopt;
    r.setBotTable(std::move(parsed));
    auto pawns = [](auto& to) {
        return [&to](int i, int v) {
            to[static_cast<std::size_t>(i / 4)][static_cast<std::size_t>(i % 4)] =
                static_cast<std::remove_reference_t<decltype(to[0][0])>>(v);
        };
    };
    // The && chain keeps the reading order: "squares" is asked for only after the three pawn lists
    // were read, and a failure in any of them ends as a missing value.
    const auto squares = (f.list("pos", 4 * n, BoardState::kYard, BoardState::kGoal, pawns(r.board_.position)) &&
                          f.list("partner", 4 * n, -1, 3, pawns(r.board_.partner)) &&
                          f.list("main", 4 * n, 0, 1, pawns(r.board_.mainInJoint)))
                             ? f.next("squares")
                             : std::nullopt;
    if (!squares || !readSquares(*squares, r.board_)) return std::nullopt;
    if (!f.list("enter", n, 0, 1, seatFlags(r.canEnterHome_)) || !f.list("left", n, 0, 1, seatFlags(r.left_)) ||
        !f.list("reported", n, 0, 1, seatFlags(r.reported_)) ||
        !f.list("place", n, 0, n, [&r](int s, int v) { r.place_[static_cast<std::size_t>(s)] = v; }) ||
        !f.number("placed", 0, n, r.placedCount_) || !f.number("current", 0, n - 1, r.current_) ||
        !f.number("phase", 0, 3, phase) || !f.number("value", 0, 6, r.value_) || !f.number("sixes", 0, 3, r.sixes_) ||
        !f.flag("extra", r.extra_) || !f.number("offers", 0, 4, r.offeredCount_) ||
        !f.list("offered", 4, 0, 3, [&r](int i, int v) { r.offered_[static_cast<std::size_t>(i)] = v; }) ||
        !f.number("automatic", -1, 3, r.automatic_) || !f.number("counter", 0, kCounterBound, r.botCounter_) ||
        !f.number("turn", 0, kCounterBound, r.turnNumber_) ||
        !f.number("quiet", 0, kQuietTurnsLimit, r.quietTurns_) || !f.atEnd())
        return std::nullopt;
    r.phase_ = static_cast<Phase>(phase);

    // Then what holds together: the board as moves leave it.
    for (int s = 0; s < n; ++s)
        for (int t = s + 1; t < n; ++t)
            if (r.board_.slotOfSeat[static_cast<std::size_t>(s)] == r.board_.slotOfSeat[static_cast<std::size_t>(t)])
                return std::nullopt;  // two seats on one path
    if (!checkInvariants(r.board_).empty()) return std::nullopt;
    for (int s = 0; s < n; ++s)
        for (int p = 0; p < 4 && !r.rules_.joints; ++p)
            if (r.board_.inJoint(s, p)) return std::nullopt;  // a joint in a mode without joints

    // Places 1..placed, each once; a finish reported only with a place.
    std::array<int, 5> seatsAtPlace{};
    // Counts the seats at each place, with index 0 gathering those that have none yet. With two
    // placed, places 1,2,0,0 pass, while 1,1,0,0 fail below because place 1 is counted twice.
    for (int s = 0; s < n; ++s) {
        const int place = r.place_[static_cast<std::size_t>(s)];
        if (place > r.placedCount_ || (r.reported_[static_cast<std::size_t>(s)] && place == 0)) return std::nullopt;
        ++seatsAtPlace[static_cast<std::size_t>(place)];
    }
    for (int place = 1; place <= r.placedCount_; ++place)
        if (seatsAtPlace[static_cast<std::size_t>(place)] != 1) return std::nullopt;

    // The turn: over exactly when nobody plays on, else at least two play on and the seat to act is one of them
    // (a seat that has just finished still passes the turn on).
    int playing = 0;
    for (int s = 0; s < n; ++s) playing += r.stillPlaying(s);
    // A single remaining player is refused either way: it contradicts a match that is over, and it
    // is too few for one that is not.
    if (r.over() != (playing == 0) || (!r.over() && playing < 2)) return std::nullopt;
    if (!r.over() && (r.left_[static_cast<std::size_t>(r.current_)] ||
                      (r.phase_ != Phase::TurnEnd && !r.stillPlaying(r.current_))))
        return std::nullopt;
    // The offers of a roll: only while a pawn is to be chosen (a match that ended meanwhile keeps them), distinct,
    // and the automatic pawn one of them.
    if (r.phase_ == Phase::Choose) {
        if (r.value_ == 0 || r.offeredCount_ == 0) return std::nullopt;
        // -1 stands for no automatic pawn and needs no match among the offers. Otherwise the loop
        // must find it: offers 2,0 with automatic 3 are refused.
        bool automaticOffered = r.automatic_ < 0;
        // Only the first offeredCount_ entries are compared; the remaining ones of the four are
        // restored as written and may repeat.
        for (int i = 0; i < r.offeredCount_; ++i) {
            const int pawn = r.offered_[static_cast<std::size_t>(i)];
            automaticOffered = automaticOffered || pawn == r.automatic_;
            for (int k = 0; k < i; ++k)
                if (r.offered_[static_cast<std::size_t>(k)] == pawn) return std::nullopt;
        }
        if (!automaticOffered) return std::nullopt;
    } else if (r.phase_ != Phase::Over && (r.offeredCount_ != 0 || r.automatic_ != -1)) {
        return std::nullopt;
    }

    // One text for one state: anything written otherwise ("01", "-0", a pause with extra digits) is refused.
    if (r.saveState() != text) return std::nullopt;
    return r;
}

}  // namespace kestrova::rules

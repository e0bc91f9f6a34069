/*
 * Converts a bot table to and from its text form. Reading cuts the text at its semicolon, passes
 * each comma-separated piece to a strict number reader and hands the table over only once
 * everything has passed. Writing goes the other way and uses the same usable() check.
 */
#include "rules/BotTable.h"

#include <charconv>
#include <cmath>

namespace kestrova::rules {

namespace {

// Running i up to list.size() hands over the last piece too. An empty list or a trailing comma
// yields an empty piece, which both readers refuse.
template <class F>
bool forEachPiece(std::string_view list, F&& read) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= list.size(); ++i)
        if (i == list.size() || list[i] == ',') {
            if (!read(list.substr(from, i - from))) return false;
            from = i + 1;
        }
    return true;
}

// The whole piece must be the number: "3x" stops before the end and fails, as do "-1" and " 3" on
// their first character.
bool readValue(std::string_view piece, int& out) {
    if (piece.empty() || piece[0] < '0' || piece[0] > '9') return false;
    const char* end = piece.data() + piece.size();
    auto [next, ec] = std::from_chars(piece.data(), end, out);
    return ec == std::errc() && next == end && out >= 1 && out <= 6;
}

// The fixed format leaves the exponent of "1e3" unread, so the end check refuses it. from_chars
// also accepts "inf" and "nan", hence the isfinite test.
bool readPause(std::string_view piece, float& out) {
    if (piece.empty()) return false;
    const char* end = piece.data() + piece.size();
    auto [next, ec] = std::from_chars(piece.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && next == end && std::isfinite(out) && out >= 0;
}

}  // namespace

bool parseBotTable(std::string_view text, BotTable& out) {
    // Cleared first, so every failing return below leaves it empty.
    out = {};
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos || text.find(';', semicolon + 1) != std::string_view::npos) return false;
    BotTable t;
    const bool read = forEachPiece(text.substr(0, semicolon),
                                   [&t](std::string_view p) {
                                       int v = 0;
                                       if (!readValue(p, v)) return false;
                                       t.values.push_back(v);
                                       return true;
                                   }) &&
                      forEachPiece(text.substr(semicolon + 1), [&t](std::string_view p) {
                          float d = 0;
                          if (!readPause(p, d)) return false;
                          t.delays.push_back(d);
                          return true;
                      });
    // The lists are read separately, so their lengths are compared here: "1,2;0.5" is refused.
    if (!read || !t.usable()) return false;
    out = std::move(t);
    return true;
}

std::string botTableText(const BotTable& table) {
    if (!table.usable()) return {};
    std::string out;
    for (std::size_t i = 0; i < table.values.size(); ++i) out += (i ? "," : "") + std::to_string(table.values[i]);
    out += ';';
    char buf[64];  // the longest fixed float: 39 digits before the point, or 45 zeros after it and a digit
    for (std::size_t i = 0; i < table.delays.size(); ++i) {
        if (i) out += ',';
        // to_chars writes no terminating zero, so the text is appended up to the returned end.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, table.delays[i], std::chars_format::fixed);
        if (ec == std::errc()) out.append(buf, end);
    }
    return out;
}

}  // namespace kestrova::rules

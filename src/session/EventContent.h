#pragma once
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The content of a relayed match event: fields joined by ";". A field that
// itself holds ";" or "\" (a chat phrase such as ";D", a free-text name)
// travels with a "\" in front of each, so plain fields read as before.
std::string joinFields(const std::vector<std::string>& fields);
std::vector<std::string> splitFields(std::string_view content);

// Exactly N plain decimal integers (no sign, no spaces) joined by ";".
template <std::size_t N>
bool readIntFields(std::string_view content, std::array<int, N>& out) {
    const char* p = content.data();
    const char* end = p + content.size();
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            if (p == end || *p != ';') return false;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') return false;
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc()) return false;
        p = next;
    }
    return p == end;
}

// A real number as the wire carries it: plain decimal, "." as the point, at
// most 7 significant digits, no trailing zeros, no exponent ("2", "2.25").
std::string formatReal(double value);
// The number such a text reads back as, without the text: what a table of
// reals that never travels holds, exactly as if it had.
float wireReal(double value);
// Reads such a number (any plain decimal with "."); false on anything else.
bool readReal(std::string_view text, float& out);

// "179", sent just before "172" by the device whose own seat's turn ends:
// "turn;seat;hash", the referee's count of turns handed out, the seat whose
// turn ends and the referee's board hash before the pass as 16 lower-case hex
// digits. Optional: a receiver only compares it with its own and logs.
struct BoardHashReport {
    int turn = 0;
    int seat = 0;
    std::uint64_t hash = 0;
};
std::string boardHashContent(const BoardHashReport& report);
bool readBoardHash(std::string_view content, BoardHashReport& out);

}  // namespace kestrova

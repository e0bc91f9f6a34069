#include "session/EventContent.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ';';
        for (char ch : fields[i]) {
            if (ch == ';' || ch == '\\') out += '\\';
            out += ch;
        }
    }
    return out;
}

std::vector<std::string> splitFields(std::string_view content) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char ch = content[i];
        if (ch == '\\' && i + 1 < content.size()) {
            fields.back() += content[++i];
        } else if (ch == ';') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

namespace {

// formatReal's text, written into `buf`; returns its length.
std::size_t writeReal(double value, char (&buf)[64]) {
    if (!std::isfinite(value)) value = 0;
    const double magnitude = std::fabs(value);
    const int before = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    // Beyond 7 digits before the point the number is written whole, rounded
    // to 7 significant digits (no exponent on the wire).
    if (before > 7) {
        const double unit = std::pow(10.0, before - 7);
        value = std::round(value / unit) * unit;
    }
    const int decimals = std::max(0, 7 - std::max(before, 1));
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) end = buf;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') text.remove_suffix(1);
        if (text.back() == '.') text.remove_suffix(1);
    }
    if (text.empty() || text == "-0") {
        buf[0] = '0';
        return 1;
    }
    return text.size();
}

}  // namespace

std::string formatReal(double value) {
    char buf[64];
    return std::string(buf, writeReal(value, buf));
}

float wireReal(double value) {
    // A float below 10^7 has its text with `decimals` places: value * 10^decimals
    // (exact in a double: 24 bits times at most 20) rounded to a whole, ties to
    // even as the text is; it reads back as the float nearest that whole over
    // 10^decimals. The division rounds once to a double, the narrowing once
    // more: the two agree with one rounding unless the double falls exactly
    // between two floats, left to the text itself.
    constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (value >= 0 && value < 1e7 && value == static_cast<double>(static_cast<float>(value))) {
        int before = 0;
        for (double p = 1; before < 7 && value >= p; p *= 10) ++before;
        const double scale = kPow10[7 - std::max(before, 1)];
        const double read = std::nearbyint(value * scale) / scale;
        const float nearest = static_cast<float>(read);
        const double other = std::nextafter(nearest, read < nearest ? -HUGE_VALF : HUGE_VALF);
        if (read == nearest || read - nearest != other - read) return nearest;
    }
    char buf[64];
    float out = 0;
    readReal(std::string_view(buf, writeReal(value, buf)), out);
    return out;
}

bool readReal(std::string_view text, float& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [next, ec] = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && next == end && std::isfinite(out);
}

std::string boardHashContent(const BoardHashReport& report) {
    char hex[17];
    auto [end, ec] = std::to_chars(hex, hex + 16, report.hash, 16);
    std::string digits(hex, ec == std::errc() ? end : hex);
    return std::to_string(report.turn) + ";" + std::to_string(report.seat) + ";" +
           std::string(16 - digits.size(), '0') + digits;
}

bool readBoardHash(std::string_view content, BoardHashReport& out) {
    const std::size_t cut = content.rfind(';');
    if (cut == std::string_view::npos) return false;
    std::array<int, 2> head{};
    if (!readIntFields(content.substr(0, cut), head)) return false;
    const std::string_view hex = content.substr(cut + 1);
    if (hex.size() != 16) return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    std::uint64_t hash = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), hash, 16);
    out = {head[0], head[1], hash};
    return true;
}

}  // namespace kestrova

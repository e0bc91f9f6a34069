#pragma once
#include <charconv>
#include <string_view>

namespace kestrova {

// A whole number on the command line: decimal digits only (no sign, no
// spaces, no trailing text), refused when it does not fit `T`.
template <class T>
bool parseWhole(std::string_view text, T& value) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end;
}

}  // namespace kestrova

#pragma once
#include <charconv>
#include <string_view>

#include "session/Enums.h"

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

// A mode by its name as the game writes it: "Classic", "Master" or "Quick".
inline bool parseMode(std::string_view text, MyGameMode& mode) {
    for (MyGameMode m : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        if (text == toString(m)) {
            mode = m;
            return true;
        }
    return false;
}

}  // namespace kestrova

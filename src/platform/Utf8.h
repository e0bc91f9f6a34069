#pragma once
#include <cstddef>
#include <string_view>

namespace kestrova::utf8 {

// A byte that continues a UTF-8 sequence starts no character.
inline bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (code points), not bytes.
inline std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if (!continuation(c)) ++n;
    return n;
}

// The bytes that the first `n` characters of `s` take.
inline std::size_t prefixBytes(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size(); ++i) {
        if (!continuation(s[i]) && seen++ == n) break;
    }
    return i;
}

}  // namespace kestrova::utf8

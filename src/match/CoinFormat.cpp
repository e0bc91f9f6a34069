/*
 * Shortens a coin amount to at most one decimal with a k or M suffix; amounts under 1000, negative
 * ones included, stay plain digits.
 */
#include "match/CoinFormat.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

std::string formatCoinsShort(long long amount, char decimalMark) {
    if (amount < 1000) return std::to_string(amount);
    const bool thousands = amount < 1000000;
    const long long unit = thousands ? 1000 : 1000000;
    const char suffix = thousands ? 'k' : 'M';
    const float x = static_cast<float>(amount) / static_cast<float>(unit);
    char buf[48];
    // Exact multiples carry no decimal: 2000 gives 2k.
    if (amount % unit == 0) {
        std::snprintf(buf, sizeof buf, "%.0f%c", static_cast<double>(x), suffix);
    } else {
        // One decimal, rounded; written by hand so no locale is consulted.
        const long long tenths = std::llround(static_cast<double>(x) * 10.0);
        // For 1250000, x is 1.25 and tenths rounds to 13, giving 1.3M with a point as the mark.
        std::snprintf(buf, sizeof buf, "%lld%c%lld%c", tenths / 10, decimalMark, tenths % 10, suffix);
    }
    return buf;
}

}  // namespace kestrova

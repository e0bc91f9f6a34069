#pragma once
#include <string>

namespace kestrova {

// Short coin amounts for the lobby: 999, 1k, 1.5k, 250k, 2.5M. Only the
// decimal mark follows the device's language settings.
std::string formatCoinsShort(long long amount, char decimalMark);

}  // namespace kestrova

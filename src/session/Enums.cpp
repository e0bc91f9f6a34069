/*
 * Turns a game mode into its name, giving "Classic" for every value not listed.
 */
#include "session/Enums.h"

namespace kestrova {

const char* toString(MyGameMode mode) {
    switch (mode) {
        case MyGameMode::Master: return "Master";
        case MyGameMode::Quick: return "Quick";
        default: return "Classic";
    }
}

}  // namespace kestrova

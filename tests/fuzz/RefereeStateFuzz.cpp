// A referee's state text comes back from a server to a device that rejoins a
// match: whatever the bytes, restoring never crashes; a text accepted is the
// one the restored referee writes, and the match it holds plays on consistently.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/LudoRules.h"
#include "rules/MatchReferee.h"

using namespace kestrova::rules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<MatchReferee> r = MatchReferee::restoreState(text);
    if (!r) return 0;
    if (r->saveState() != text || !checkInvariants(r->board()).empty()) __builtin_trap();
    // A few turns on from there, step by step (bots too), each state restorable again.
    for (int step = 0; step < 200 && !r->over(); ++step) {
        const int seat = r->currentSeat();
        Outcome o;
        const bool bot = r->botToPlay() && r->botTable().usable();
        if (bot && r->phase() == Phase::Roll) {
            r->startBotRoll();
            o = r->botRoll();
        } else if (bot && r->phase() == Phase::Choose) {
            o = r->botMove();
        } else if (r->phase() == Phase::Roll) {
            o = r->roll(seat, step % 6 + 1);
        } else if (r->phase() == Phase::Choose) {
            o = r->move(seat, r->offered()[static_cast<std::size_t>(step % r->offeredCount())]);
        } else {
            o = r->passTurn(seat);
        }
        if (!o.accepted || !checkInvariants(r->board()).empty()) __builtin_trap();
        const std::optional<MatchReferee> again = MatchReferee::restoreState(r->saveState());
        if (!again || again->hash() != r->hash()) __builtin_trap();
    }
    return 0;
}

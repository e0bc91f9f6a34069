#pragma once
#include <cstdint>

#include "platform/Random.h"
#include "platform/headless/HeadlessEngine.h"
#include "session/Enums.h"

namespace kestrova {

// Plays the local seat in headless runs through the same taps a person
// makes: the die when it is ready, then one of the highlighted pawns
// (a seeded choice) when there is a choice.
class HeadlessPlayer {
public:
    explicit HeadlessPlayer(std::uint64_t seed) : random_(seed) {}
    // Makes at most one tap; true when it tapped. Asked after every frame:
    // while nothing new became tappable, it answers at once.
    bool act(HeadlessEngine& headless) {
        if (idle_ && headless.engine().tappableChanges() == lookedAt_ && die_.node) return false;
        return look(headless);
    }
    std::uint64_t taps() const { return taps_; }

    // A node and its button (alive as long as the node is).
    struct Tappable {
        Ref<Node> node;
        Button* button = nullptr;
    };

private:
    bool look(HeadlessEngine& headless);

    Tappable die_;
    std::array<Tappable, 4> pawns_;
    // The engine's count of buttons become tappable when this player last
    // found nothing to tap: until it moves, there is still nothing.
    std::uint64_t lookedAt_ = 0;
    bool idle_ = false;
    Random random_;
    std::uint64_t taps_ = 0;
};

// Starts an offline match and plays it to its result window with `player` at
// the local seat. False when it has not ended within `maxSeconds` of game time.
bool playOfflineMatch(HeadlessEngine& headless, HeadlessPlayer& player, int seats, MyGameMode mode,
                      double maxSeconds = 50000);

}  // namespace kestrova

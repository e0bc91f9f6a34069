#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// The reconnecting window: made once and kept across scenes, registered in
// the session. The game-server client shows it while a match waits to be
// given back after a lost connection.
class ReconnectWindowController : public Behaviour {
public:
    Ref<Node> window;

    void awake() override;
    // Its button: the player gives the match up instead of waiting.
    void leave();
    // Removes the controller and its window at once.
    void destroy();
};

}  // namespace kestrova

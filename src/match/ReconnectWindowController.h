#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// The reconnecting window: made once and kept across scenes, registered in
// the session for whoever shows it. Nothing in this version does.
class ReconnectWindowController : public Behaviour {
public:
    Ref<Node> window;

    void awake() override;
    // Removes the controller and its window at once.
    void destroy();
};

}  // namespace kestrova

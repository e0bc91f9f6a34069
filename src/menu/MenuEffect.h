#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// A shimmer on a menu decoration: hidden at start, it appears after a random
// delay of up to 1 s and plays "Menu_Effect" at a random pace of 0.1 to 0.3,
// so the decorations of a menu never shine in step.
class MenuEffect : public Behaviour {
public:
    void start() override;
};

}  // namespace kestrova

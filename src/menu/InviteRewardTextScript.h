#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// The reward for inviting a friend, written on its text at start.
class InviteRewardTextScript : public Behaviour {
public:
    void start() override;
};

}  // namespace kestrova

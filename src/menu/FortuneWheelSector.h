#pragma once
#include <cstdint>
#include <string>

#include "platform/Components.h"
#include "platform/Object.h"

namespace kestrova {

// One sector of the fortune wheel, in wheel order: its label and the coins it
// gives (the server's table; the server draws the sector and credits it).
struct FortuneWheelSector {
    Ref<Text> ValueTextObject;
    std::string RewardValue = "100";
    std::int64_t Reward = 100;
};

}  // namespace kestrova

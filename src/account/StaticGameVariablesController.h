#pragma once
#include <string>
#include <vector>

#include "platform/Components.h"

namespace kestrova {

// The shared pictures every scene reads: the avatar table (profiles, bots,
// opponents) and the emoji, pack after pack. Kept across scenes.
class StaticGameVariablesController : public Component {
public:
    StaticGameVariablesController();

    std::vector<std::string> avatars;
    std::vector<std::string> emoji;
    int emojiPerPack = 12;
    int packsCount = 6;

    // The container of the running program, if it exists.
    static StaticGameVariablesController* find();
};

}  // namespace kestrova

/*
 * Fills the avatar and emoji name tables at construction, and finds the kept instance through its
 * container's name.
 */
#include "account/StaticGameVariablesController.h"

#include "platform/Engine.h"
#include "session/Avatars.h"

namespace kestrova {

StaticGameVariablesController::StaticGameVariablesController() {
    for (int i = 0; i < kAvatarCount; ++i) avatars.push_back(avatarSprite(i));
    // 12 per pack and 6 packs give emoji_0 to emoji_71; pack 2 starts at emoji_24.
    for (int i = 0; i < emojiPerPack * packsCount; ++i) emoji.push_back("emoji_" + std::to_string(i));
}

StaticGameVariablesController* StaticGameVariablesController::find() {
    Node* container = engine().findKept("StaticGameVariablesContainer");
    return container ? container->get<StaticGameVariablesController>() : nullptr;
}

}  // namespace kestrova

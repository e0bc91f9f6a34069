/*
 * Writes the friend-invite reward from StaticStrings into its own node's Text, and does nothing
 * without one.
 */
#include "menu/InviteRewardTextScript.h"

#include <string>

#include "platform/Components.h"
#include "session/StaticStrings.h"

namespace kestrova {

void InviteRewardTextScript::start() {
    if (auto* text = node().get<Text>())
        text->text = "Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins";
}

}  // namespace kestrova

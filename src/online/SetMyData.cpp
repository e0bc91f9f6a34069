/*
 * Copies the player's picture and name from the session into the lobby header, then resets the
 * lobby; unset scene references are skipped.
 */
#include "online/SetMyData.h"

#include "online/ControlAvatars.h"
#include "session/GameManager.h"

namespace kestrova {

void SetMyData::MatchPlayer() {
    const auto& gm = GameManager::Instance();
    if (avatar && !gm.avatarMy.empty()) avatar->sprite = gm.avatarMy;
    if (name) name->text = gm.nameMy;
    if (controlAvatars) controlAvatars->reset();
}

void SetMyData::setBackButton(bool active) {
    if (backButton) backButton->setActive(active);
}

}  // namespace kestrova

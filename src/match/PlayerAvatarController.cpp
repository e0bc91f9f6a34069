/*
 * Switches the parts of a seat's panel as its player is placed, loses the connection or leaves.
 */
#include "match/PlayerAvatarController.h"

#include "platform/Engine.h"

namespace kestrova {

void PlayerAvatarController::setPositionSprite(int index) {
    // Places count from 1, so place 1 takes PositionSprites[0]; 0 or 5 changes nothing.
    if (!Position || index < 1 || index > static_cast<int>(PositionSprites.size())) return;
    Position->sprite = PositionSprites[static_cast<std::size_t>(index - 1)];
    Position->node().setActive(true);
}

void PlayerAvatarController::setReconnecting(bool on) {
    if (reconnectingObject) reconnectingObject->setActive(on);
}

void PlayerAvatarController::PlayerLeftRoom() {
    // Comes before the finished check, so the reconnecting sign also goes from a finished seat's
    // panel.
    setReconnecting(false);
    if (finished) return;
    node().engine().audio().play(PlayerLeftRoomAudio);
    Active = false;
    if (Name) Name->text.clear();
    if (MainObject) MainObject->scale = {0.8f, 0.8f};
    if (leftRoomObject) leftRoomObject->setActive(true);
}

}  // namespace kestrova

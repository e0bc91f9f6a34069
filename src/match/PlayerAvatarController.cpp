#include "match/PlayerAvatarController.h"

namespace kestrova {

void PlayerAvatarController::setPositionSprite(int index) {
    if (!Position || index < 1 || index > static_cast<int>(PositionSprites.size())) return;
    Position->sprite = PositionSprites[static_cast<std::size_t>(index - 1)];
    Position->node().setActive(true);
}

}  // namespace kestrova

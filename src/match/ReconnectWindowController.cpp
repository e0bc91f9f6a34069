#include "match/ReconnectWindowController.h"

#include "platform/Engine.h"
#include "session/GameManager.h"

namespace kestrova {

void ReconnectWindowController::awake() {
    engine().keepAcrossScenes(node());
    GameManager::Instance().reconnectingWindow = window;
}

void ReconnectWindowController::destroy() { engine().destroy(node()); }

}  // namespace kestrova

/*
 * Registers the reconnecting window with the session and lets the player leave the match from it.
 */
#include "match/ReconnectWindowController.h"

#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "session/GameManager.h"

namespace kestrova {

void ReconnectWindowController::awake() {
    engine().keepAcrossScenes(node());
    GameManager::Instance().reconnectingWindow = window;
}

void ReconnectWindowController::leave() {
    if (window) window->setActive(false);
    // With no match controller registered, hiding the window is all that happens.
    if (auto& gui = GameManager::Instance().gameGUIController) gui->LeaveGame(false);
}

void ReconnectWindowController::destroy() { engine().destroy(node()); }

}  // namespace kestrova

/*
 * Keeps the no-internet dialog's node across scenes, publishes it through GameManager and checks
 * the connection once, on creation.
 */
#include "match/ConnectionLostController.h"

#include "platform/Engine.h"
#include "session/GameManager.h"

namespace kestrova {

void ConnectionLostController::awake() {
    engine().keepAcrossScenes(node());
    GameManager::Instance().connectionLost = this;
    if (!engine().device().internetReachable()) showDialog();
}

void ConnectionLostController::showDialog() {
    // Without a canvas there is nothing to show.
    if (canvas) canvas->setActive(true);
}

void ConnectionLostController::destroy() { engine().destroy(node()); }

void ConnectionLostController::closeApp() { engine().device().quit(); }

}  // namespace kestrova

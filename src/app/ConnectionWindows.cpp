/*
 * Builds two message windows under the given root, each only while GameManager has no controller
 * for it. Each window gets a full-screen holder that carries its controller; the controller keeps
 * the panel, and the panel's button calls back into the controller.
 */
#include "app/ConnectionWindows.h"

#include "app/SceneKit.h"
#include "match/ConnectionLostController.h"
#include "match/ReconnectWindowController.h"
#include "session/GameManager.h"

namespace kestrova {

using namespace scene;

void buildConnectionWindows(Node& root) {
    auto& gm = GameManager::Instance();
    if (!gm.connectionLost) {
        Node& holder = child(root, "ConnectionLost", {0, 0}, {kScreenWidth, kScreenHeight});
        auto& lost = holder.add<ConnectionLostController>();
        Node& canvas = messagePanel(holder, "NoInternetDialog", "NO INTERNET",
                                    "This device has no internet connection. Connect it and start the game again.");
        // The callback refers to the component itself, not to the local name, so it remains usable
        // after this function returns for as long as the holder keeps the component.
        button(canvas, "CloseAppButton", "button", {0, 190}, {320, 110}, "QUIT", 46, [&lost] { lost.closeApp(); });
        lost.canvas = canvas;
    }
    if (!gm.reconnectingWindow) {
        Node& holder = child(root, "ReconnectWindow", {0, 0}, {kScreenWidth, kScreenHeight});
        auto& reconnect = holder.add<ReconnectWindowController>();
        Node& window = messagePanel(holder, "ReconnectingWindow", "RECONNECTING",
                                    "The connection to the game server was lost. Connecting again to go on with the match...");
        button(window, "ReconnectLeaveButton", "button_orange", {0, 190}, {320, 110}, "LEAVE", 46,
               [&reconnect] { reconnect.leave(); });
        reconnect.window = window;
    }
}

}  // namespace kestrova

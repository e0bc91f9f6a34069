/*
 * Plays the show and hide animations on the window's own Animator, adding one when the node has
 * none.
 */
#include "menu/WindowTransitionController.h"

namespace kestrova {

Animator* WindowTransitionController::animator() {
    Animator* a = node().get<Animator>();
    return a ? a : &node().add<Animator>();
}

void WindowTransitionController::onEnable() { animator()->play("ShowScreen"); }

void WindowTransitionController::HideScreen() {
    if (node().active()) animator()->play("HideScreen");
}

void showWindow(Node& window) {
    auto* transition = window.get<WindowTransitionController>();
    // A window already active, perhaps halfway through hiding, gets its show animation directly;
    // for the others, activation is enough.
    if (transition && window.active())
        transition->onEnable();
    else
        window.setActive(true);
}

void hideWindow(Node& window) {
    if (auto* transition = window.get<WindowTransitionController>())
        transition->HideScreen();
    else
        window.setActive(false);
}

}  // namespace kestrova

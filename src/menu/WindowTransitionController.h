#pragma once
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The show and hide animation of a window: each time the window comes on
// screen it plays "ShowScreen"; HideScreen() plays "HideScreen", and the window
// goes once that has played to its end.
class WindowTransitionController : public Behaviour {
public:
    void awake() override;
    void onEnable() override;
    void HideScreen();
    // Called at the end of the hide animation.
    void hideWindow();

private:
    Animator* animator();
};

// Brings a window on screen; one that is still on its way out comes back.
void showWindow(Node& window);
// Takes a window away through its hide animation when it has one, else at once.
void hideWindow(Node& window);

}  // namespace kestrova

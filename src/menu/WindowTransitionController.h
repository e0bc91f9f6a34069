#pragma once
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The show and hide animation of a window: each time the window comes on
// screen it plays "ShowScreen"; HideScreen() plays "HideScreen", and the window
// goes once that has played to its end (the animator's "HideScreen" state
// hides its node when it ends).
class WindowTransitionController : public Behaviour {
public:
    void onEnable() override;
    void HideScreen();

private:
    Animator* animator();
};

// Brings a window on screen; one that is still on its way out comes back.
void showWindow(Node& window);
// Takes a window away through its hide animation when it has one, else at once.
void hideWindow(Node& window);

}  // namespace kestrova

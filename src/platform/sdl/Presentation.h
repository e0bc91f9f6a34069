#pragma once
#include <string>

#include "platform/Node.h"
#include "platform/sdl/TextEditing.h"

namespace kestrova::sdl {

// What the desktop shows beyond the scene graph itself: the pressed button,
// the focused input field, a die shaking in place of a vibration, a toast.
// Written by input and services, read by the renderer. Times are seconds of
// the real clock.
struct Presentation {
    Ref<Node> pressed;       // the button the pointer went down on
    bool pressedInside = false;  // and the pointer is still over it
    Ref<Node> focused;       // the input field taking keys
    TextEditState editing;   // its text, caret and selection
    double caretSince = 0;   // caret shown solid from this time, then blinking

    Ref<Node> shaking;
    double shakeUntil = 0;

    std::string toast;
    double toastUntil = 0;
};

}  // namespace kestrova::sdl

#pragma once
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class ControlAvatars;

// The lobby's header (the local player's picture and name, the back button)
// and the way into the lobby: on the session's `matchPlayerObject`.
class SetMyData : public Behaviour {
public:
    // Screen objects supplied by the scene.
    Ref<Image> avatar;
    Ref<Text> name;
    Ref<ControlAvatars> controlAvatars;
    Ref<Node> backButton;

    // Fills the header and opens the lobby for a new table.
    void MatchPlayer();
    void setBackButton(bool active);
};

}  // namespace kestrova

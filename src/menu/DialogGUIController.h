#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// The holder of the dialogs the game server's notices open. The first one
// made stays for the whole run; one made by a later scene removes itself, so
// exactly one exists and a notice shown just before a scene change stays up.
class DialogGUIController : public Behaviour {
public:
    static inline Ref<DialogGUIController> instance;

    void awake() override;
};

}  // namespace kestrova

#pragma once
#include "platform/Behaviour.h"

namespace kestrova {

// The no-internet dialog. Made once, kept across scenes; shows itself when
// the device has no internet at its creation. Its button quits the app.
class ConnectionLostController : public Behaviour {
public:
    Ref<Node> canvas;

    void awake() override;
    void showDialog();
    // Removes the controller and its dialog at once (a switch of account).
    void destroy();
    void closeApp();
};

}  // namespace kestrova

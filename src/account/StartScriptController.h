#pragma once
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// Start-up routing of "LoginSplash": the bonus texts of the login buttons,
// then the splash when a token is stored (the account flows try it and open
// "MenuScene", or bring the login canvas back with the reason), else the
// login canvas; a route stored without a token leads to the login canvas,
// never to a splash nothing moves on from.
class StartScriptController : public Behaviour {
public:
    Ref<Text> facebookBonusText;
    Ref<Text> guestBonusText;

    void start() override;
};

}  // namespace kestrova

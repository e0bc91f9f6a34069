#pragma once
#include "platform/Engine.h"

namespace kestrova {

// The start-up scene "LoginSplash", built in code: the session and the kept
// objects (shared pictures, match-start manager, Facebook and login-screen
// manager, REST transport and account flows), the splash with its loading
// text, the login canvas (Facebook, guest, e-mail, offline), the e-mail
// sign-in, sign-up, forgotten-password and Facebook-code dialogs, and the
// start-up routing. Design units: 1080 x 1920, origin at the screen's
// centre, y down. Every button is tappable by its node name.
void buildLoginSplashScene(Engine& engine, Node& root);

}  // namespace kestrova

#pragma once
#include "platform/Engine.h"
#include "session/Enums.h"

namespace kestrova {

// Registers the scenes this build has ("LoginSplash", "MenuScene", "GameScene").
void registerScenes();

// The objects the start-up scene keeps across scenes: the shared pictures
// ("StaticGameVariablesContainer"), the match-start manager and the Facebook
// and login-screen manager ("FacebookManager"). Made once; a fresh session
// takes the ones already kept.
void ensureSessionObjects(Engine& engine);

// Sets up an offline table of `seats` seats in `mode` the way the offline
// start does (bots fill the empty opponent slots from a generated bot move
// table, no event is sent) and starts it: the bots join one by one and the
// match scene loads 3 s after the last.
void startOfflineMatch(Engine& engine, int seats, MyGameMode mode);

}  // namespace kestrova

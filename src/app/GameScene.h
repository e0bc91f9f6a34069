#pragma once
#include "platform/Engine.h"

namespace kestrova {

// The match scene "GameScene", built in code: board and squares, sixteen
// pawns, four dice, four avatar panels with clocks and chat bubbles, home
// locks, prize badges, the result window and the tip button, wired to the
// rules and match controllers. Design units: 1080 x 1920, origin at the
// screen's centre, y down; slot 0 is the bottom-left of the screen.
void buildGameScene(Engine& engine, Node& root);

// What the build reads besides the scene itself: the chat packs and emoji
// packs the account owns (their buttons), and the shared emoji table.
std::string gameSceneVariant();

}  // namespace kestrova

#pragma once
#include "platform/Engine.h"

namespace kestrova {

// The main menu scene "MenuScene", built in code: the player's bar (picture,
// name, coins, settings), the match-type and offline buttons, the table
// canvas, the profile editor, the player information and settings windows
// and the menu's dialogs, wired to `InitMenuScript`. Design units: 1080 x
// 1920, origin at the screen's centre, y down.
void buildMenuScene(Engine& engine, Node& root);

}  // namespace kestrova

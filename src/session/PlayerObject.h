#pragma once
#include <array>
#include <string>

#include "platform/Object.h"

namespace kestrova {

class Animator;
class GameDiceController;
class LudoPawnController;
class Node;
class PlayerAvatarController;
class UpdatePlayerTimer;

// One seat of a running match.
class PlayerObject {
public:
    // An id containing "_BOT" makes a bot seat with the id "_BOT" and a guest name.
    PlayerObject(std::string name, std::string id, std::string avatar);

    std::string name;
    std::string id;
    std::string avatar;  // picture name
    bool isBot = false;
    Ref<GameDiceController> dice;
    std::array<Ref<LudoPawnController>, 4> pawns;
    Ref<Node> homeLockObjects;
    bool canEnterHome = false;
    int finishedPawns = 0;
    Ref<UpdatePlayerTimer> timer;
    Ref<PlayerAvatarController> AvatarObject;
    Ref<Animator> ChatBubble;
    Ref<Node> ChatBubbleText;
    Ref<Node> ChatbubbleImage;
};

}  // namespace kestrova

#pragma once
#include <array>
#include <string>

#include "platform/Components.h"
#include "platform/Node.h"

namespace kestrova {

// One avatar panel of the match screen: name, picture, clock, crown, place
// badge and the flags turn passing reads.
class PlayerAvatarController : public Component {
public:
    // Parts of the panel's own node (they live as long as the panel).
    Text* Name = nullptr;
    Image* Avatar = nullptr;
    Node* Timer = nullptr;
    Node* leftRoomObject = nullptr;
    // Shown while the seat's player has lost the game server and may come back.
    Node* reconnectingObject = nullptr;
    Node* MainObject = nullptr;
    Node* Crown = nullptr;
    Image* Position = nullptr;
    std::array<std::string, 4> PositionSprites{"place_1", "place_2", "place_3", "place_4"};
    bool Active = true;
    bool finished = false;
    std::string PlayerLeftRoomAudio = "player_left";

    // Shows the place badge of place `index` (1 = first).
    void setPositionSprite(int index);
    // The seat has left: it takes no more turns and its panel says so. A
    // finished seat keeps its panel as it is.
    void PlayerLeftRoom();
    void setReconnecting(bool on);
    bool reconnecting() const { return reconnectingObject && reconnectingObject->active(); }
};

}  // namespace kestrova

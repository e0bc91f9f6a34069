#pragma once
#include <string>

namespace kestrova {

// What the match sends to the game server. Offline, no sender is set and
// nothing goes out; the game-server client implements this online.
class EventSender {
public:
    virtual ~EventSender() = default;
    virtual void sendEvent(const std::string& eventCode, const std::string& data) = 0;
    virtual void sendGameResult(const std::string& id) = 0;
    // Asks the game server to draw this player's die: roll `rollNumber` of the
    // match's dice ("throwDice").
    virtual void throwDice(int rollNumber) = 0;
    virtual void OnLeaveGame() = 0;
    virtual void disconnectSocket() = 0;
};

}  // namespace kestrova

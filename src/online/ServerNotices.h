#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// The game server's replies and notices as the client reads them: pure
// readers of an event's first argument (JSON text). Members the client does
// not read are ignored; a reader that cannot use the text says so and fills
// nothing the caller relies on.

// One member of a room list, as far as the client reads it.
struct RoomMember {
    std::string id;
    std::string nickName;
    std::string avatar;  // as the server sent it: a decimal index, "fb", anything
};

// The room of "gameCreated" and "gameJoined".
struct RoomNotice {
    std::string roomId;
    std::string bid;   // empty when absent
    std::string mode;  // "0", "1", "2", or empty when the room has none
    std::vector<RoomMember> members;  // the owner first; never empty once read
};

// "matchResumed": the running match of this account, sent to a connection
// of it that came back within the server's grace.
struct ResumeNotice {
    RoomNotice room;
    std::string state;       // the referee's state as text
    // For a table whose requests named no mode, the state under each mode
    // still possible, by mode code ("0", "1", "2"); may be empty.
    std::vector<std::pair<std::string, std::string>> states;
    std::string botTable;    // the "173" content, empty without bots
    std::string commitment;  // the "180" content
    std::string seed;        // the "181" content once revealed, else empty
    int diceDrawn = 0;       // the number of the next die the server draws
    double turnTimeLeftMs = -1;  // -1 when not given
    std::vector<std::string> seats;         // player ids in seat order, "_BOT" for a bot
    std::vector<std::string> reconnecting;  // player ids still in their grace
};

// False, with the reason, for a room that cannot be used: no room, no room
// id, no members, a member without an id.
bool readRoomNotice(const std::string& text, RoomNotice& out, std::string& why);
// False, with the reason, for a "matchResumed" that cannot be used: its room
// unreadable (the room object itself or wrapped as in "gameJoined"), no
// state, no seats or more than four, a count out of range.
bool readResumeNotice(const std::string& text, ResumeNotice& out, std::string& why);
// The `user_id` of "playerDisconnected" and "privateRoomLeave" (a string or
// a whole number); false when there is none.
bool readUserNotice(const std::string& text, std::string& userId);
// The pair of "eventData_lisner"; false without an event code.
bool readEventNotice(const std::string& text, std::string& eventCode, std::string& data);
// The `tag` of "errorRaised"; empty when there is none.
std::string readErrorTag(const std::string& text);

}  // namespace kestrova

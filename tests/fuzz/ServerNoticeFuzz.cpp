// The game server's notices are outside input: any text is read or refused,
// never anything else, and a room that is read always has an id and members
// that all have ids; a resumed match always has a state and two to four seats.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/ApiController.h"
#include "online/ServerNotices.h"
#include "platform/Log.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::setLevel(LogLevel::Off);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    RoomNotice room;
    std::string why;
    if (readRoomNotice(text, room, why)) {
        if (room.roomId.empty() || room.members.empty() || !why.empty()) __builtin_trap();
        for (const auto& m : room.members) {
            if (m.id.empty()) __builtin_trap();
            const int index = ApiController::avatarIndexOf(m.avatar, 16);
            if (index < 0 || index >= 16) __builtin_trap();
        }
    } else if (why.empty() || !room.members.empty()) {
        __builtin_trap();
    }
    ResumeNotice resume;
    why.clear();
    if (readResumeNotice(text, resume, why)) {
        if (resume.state.empty() || resume.seats.size() < 2 || resume.seats.size() > 4 || resume.diceDrawn < 0 ||
            resume.room.members.empty() || !why.empty())
            __builtin_trap();
        for (const auto& seat : resume.seats)
            if (seat.empty()) __builtin_trap();
    } else if (why.empty()) {
        __builtin_trap();
    }
    std::string id;
    if (readUserNotice(text, id) == id.empty()) __builtin_trap();
    std::string code, content;
    if (readEventNotice(text, code, content) == code.empty()) __builtin_trap();
    readErrorTag(text);
    return 0;
}

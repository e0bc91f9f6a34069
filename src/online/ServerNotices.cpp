/*
 * Turns the JSON text of server messages into plain structs and strings. The readers begin with
 * parseObject and pick members through helpers that answer empty for a missing or wrongly typed
 * one, so most checks are tests for emptiness. The room and resume readers fill a local notice and
 * move it out at the end, so a failure leaves the caller's struct untouched and puts the reason in
 * `why`. A resumed match sends its room through readRoomNotice, so it meets the same rules as a
 * joined one.
 */
#include "online/ServerNotices.h"

#include <nlohmann/json.hpp>

namespace kestrova {

namespace {

using json = nlohmann::json;

json parseObject(const std::string& text) {
    // The false turns exceptions off: malformed text gives a discarded value, which is no object
    // and so becomes null below.
    json arg = json::parse(text, nullptr, false);
    return arg.is_object() ? arg : json();
}

std::string stringMember(const json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A string, or a whole number written in decimal; empty for anything else.
std::string idMember(const json& object, const char* name) {
    if (!object.is_object()) return {};
    const auto it = object.find(name);
    if (it == object.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Asked before the signed case, because is_number_integer is true for unsigned values too and
    // the largest would not fit a long long.
    if (it->is_number_unsigned()) return std::to_string(it->get<unsigned long long>());
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

}  // namespace

bool readRoomNotice(const std::string& text, RoomNotice& out, std::string& why) {
    const json arg = parseObject(text);
    const auto room = arg.is_object() ? arg.find("gameObject") : arg.end();
    if (!arg.is_object() || room == arg.end() || !room->is_object()) {
        why = "no gameObject";
        return false;
    }
    RoomNotice notice;
    notice.roomId = stringMember(*room, "roomId");
    if (notice.roomId.empty()) {
        why = "no roomId";
        return false;
    }
    // Mode and bid may be absent: they stay empty, and the session then keeps its chosen ones.
    notice.mode = stringMember(*room, "game_mode");
    notice.bid = stringMember(*room, "bid_amount");
    const auto players = room->find("players");
    // An empty list is refused because callers read members.front() unchecked to find the owner.
    if (players == room->end() || !players->is_array() || players->empty()) {
        why = "no players";
        return false;
    }
    for (const auto& p : *players) {
        RoomMember m;
        m.id = stringMember(p, "id");
        // One bad member refuses the whole room. An entry that is no object also ends here, since
        // its id reads as empty.
        if (m.id.empty()) {
            why = "a member without an id";
            return false;
        }
        const auto detail = p.find("player_detail");
        // Only the first detail entry counts; without one the name and avatar stay empty.
        if (detail != p.end() && detail->is_array() && !detail->empty()) {
            m.nickName = stringMember(detail->front(), "nick_name");
            m.avatar = idMember(detail->front(), "avatar");
        }
        notice.members.push_back(std::move(m));
    }
    out = std::move(notice);
    return true;
}

namespace {

// A list of ids (strings or whole numbers); false for anything else.
bool idList(const json& object, const char* name, std::vector<std::string>& out) {
    const auto it = object.find(name);
    // A missing list passes as empty: fine for "reconnecting", while "seats" then fails its size
    // check.
    if (it == object.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& entry : *it) {
        // Wrapped in an object so that idMember's rules apply: 42 becomes "42", while 4.2 or an
        // empty string refuses the list.
        const std::string id = idMember(json{{"id", entry}}, "id");
        if (id.empty()) return false;
        out.push_back(id);
    }
    return true;
}

}  // namespace

bool readResumeNotice(const std::string& text, ResumeNotice& out, std::string& why) {
    const json arg = parseObject(text);
    const auto room = arg.is_object() ? arg.find("room") : arg.end();
    if (!arg.is_object() || room == arg.end() || !room->is_object()) {
        why = "no room";
        return false;
    }
    ResumeNotice notice;
    // Brings a bare room into the wrapped form, the only one readRoomNotice accepts.
    const json wrapped = room->contains("gameObject") ? *room : json{{"gameObject", *room}};
    if (!readRoomNotice(wrapped.dump(), notice.room, why)) {
        why = "the room: " + why;
        return false;
    }
    notice.state = stringMember(arg, "state");
    if (notice.state.empty()) {
        why = "no state";
        return false;
    }
    if (const auto states = arg.find("states"); states != arg.end()) {
        if (!states->is_object()) {
            why = "unreadable states";
            return false;
        }
        for (const auto& [mode, entry] : states->items()) {
            // An entry may replace the main state when the match is restored, so an empty one is
            // refused too.
            if (!entry.is_string() || entry.get<std::string>().empty()) {
                why = "an empty state under mode " + mode;
                return false;
            }
            notice.states.emplace_back(mode, entry.get<std::string>());
        }
    }
    notice.botTable = stringMember(arg, "bot_table");
    notice.commitment = stringMember(arg, "commitment");
    notice.seed = stringMember(arg, "seed");
    const auto drawn = arg.find("dice_drawn");
    // The count is required, and its range is checked before the cast to int below.
    if (drawn == arg.end() || !drawn->is_number_integer() || drawn->get<long long>() < 0 ||
        drawn->get<long long>() > 1000000) {
        why = "no dice count";
        return false;
    }
    notice.diceDrawn = static_cast<int>(drawn->get<long long>());
    const auto left = arg.find("turn_time_left_ms");
    if (left != arg.end()) {
        // At most 3.6e6 ms, one hour; an absent time is no error and leaves the default.
        if (!left->is_number() || !(left->get<double>() >= 0) || left->get<double>() > 3.6e6) {
            why = "a turn time out of range";
            return false;
        }
        notice.turnTimeLeftMs = left->get<double>();
    }
    if (!idList(arg, "seats", notice.seats) || notice.seats.size() < 2 || notice.seats.size() > 4) {
        why = "no seats, or not 2 to 4";
        return false;
    }
    if (!idList(arg, "reconnecting", notice.reconnecting)) {
        why = "an unreadable list of reconnecting players";
        return false;
    }
    out = std::move(notice);
    return true;
}

bool readUserNotice(const std::string& text, std::string& userId) {
    userId = idMember(parseObject(text), "user_id");
    return !userId.empty();
}

// Both outputs are overwritten even on failure; missing data reads as empty and is no error.
bool readEventNotice(const std::string& text, std::string& eventCode, std::string& data) {
    const json arg = parseObject(text);
    eventCode = stringMember(arg, "eventCode");
    data = stringMember(arg, "data");
    return !eventCode.empty();
}

std::string readErrorTag(const std::string& text) { return stringMember(parseObject(text), "tag"); }

}  // namespace kestrova

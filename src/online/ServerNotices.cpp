#include "online/ServerNotices.h"

#include <nlohmann/json.hpp>

namespace kestrova {

namespace {

using json = nlohmann::json;

json parseObject(const std::string& text) {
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
    notice.mode = stringMember(*room, "game_mode");
    notice.bid = stringMember(*room, "bid_amount");
    const auto players = room->find("players");
    if (players == room->end() || !players->is_array() || players->empty()) {
        why = "no players";
        return false;
    }
    for (const auto& p : *players) {
        RoomMember m;
        m.id = stringMember(p, "id");
        if (m.id.empty()) {
            why = "a member without an id";
            return false;
        }
        const auto detail = p.find("player_detail");
        if (detail != p.end() && detail->is_array() && !detail->empty()) {
            m.nickName = stringMember(detail->front(), "nick_name");
            m.avatar = idMember(detail->front(), "avatar");
        }
        notice.members.push_back(std::move(m));
    }
    out = std::move(notice);
    return true;
}

bool readUserNotice(const std::string& text, std::string& userId) {
    userId = idMember(parseObject(text), "user_id");
    return !userId.empty();
}

bool readEventNotice(const std::string& text, std::string& eventCode, std::string& data) {
    const json arg = parseObject(text);
    eventCode = stringMember(arg, "eventCode");
    data = stringMember(arg, "data");
    return !eventCode.empty();
}

std::string readErrorTag(const std::string& text) { return stringMember(parseObject(text), "tag"); }

}  // namespace kestrova

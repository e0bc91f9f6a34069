#include "session/PlayerObject.h"

#include <charconv>

#include "platform/Engine.h"

namespace kestrova {

PlayerObject::PlayerObject(std::string name_, std::string id_, std::string avatar_)
    : name(std::move(name_)), id(std::move(id_)), avatar(std::move(avatar_)) {
    if (id.find("_BOT") == std::string::npos) return;
    isBot = true;
    id = "_BOT";
    // A real number in the shortest form that reads back the same, as the
    // default number format writes it (so usually with a fractional part).
    const float n = engine().random().range(17589.0f, 56789.0f);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    name = "Guest" + std::string(buf, ec == std::errc() ? end : buf);
}

}  // namespace kestrova

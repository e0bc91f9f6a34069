/*
 * Turns the account requests into JSON and the backend's answers into records. On the way out,
 * each toJson hands its fields to userRecord, which wraps them in one "user" object. On the way
 * in, a parse function gets the root from parseObject, then fills a record through the read
 * overloads, where the C++ type of the field picks the check. A member that is absent or null
 * keeps the record's default and an unknown one is ignored, while a wrong type throws
 * MappingError, so a caller never receives a half-filled record. Nothing is shared between calls.
 */
#include "account/ApiRecords.h"

#include <initializer_list>
#include <limits>

namespace kestrova {

namespace apirequest {

namespace {

// Refers to the caller's field instead of copying it, so it must not outlive the userRecord call
// it is built for.
struct TextMember {
    const char* name;
    const std::optional<std::string>& value;
};

// The outer record: member `user` holding `members` in the order given, a
// text never set as null.
nlohmann::ordered_json userRecord(std::initializer_list<TextMember> members) {
    nlohmann::ordered_json inner = nlohmann::ordered_json::object();
    // An unset text still gets its key: with nick_name unset and avatar "3" the result is
    // {"user":{"nick_name":null,"avatar":"3"}}. A text set to "" goes out as "", not as null.
    for (const TextMember& m : members)
        inner[m.name] = m.value ? nlohmann::ordered_json(*m.value) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json outer = nlohmann::ordered_json::object();
    outer["user"] = std::move(inner);
    return outer;
}

}  // namespace

nlohmann::ordered_json toJson(const Login& r) {
    return userRecord({{"email", r.user.email}, {"password", r.user.password}});
}

nlohmann::ordered_json toJson(const Signup& r) {
    return userRecord({{"email", r.user.email}, {"password", r.user.password}, {"nick_name", r.user.nick_name}});
}

// The key spellings, "devise_id" and "devise_type" included, are the same ones readUser looks up
// in answers.
nlohmann::ordered_json toJson(const SocialLogin& r) {
    const SocialLoginData& u = r.user;
    return userRecord({{"social_type", u.social_type},
                       {"access_token", u.access_token},
                       {"social_id", u.social_id},
                       {"devise_id", u.devise_id},
                       {"devise_type", u.devise_type},
                       {"email", u.email},
                       {"nick_name", u.nick_name}});
}

nlohmann::ordered_json toJson(const UpdateProfile& r) {
    return userRecord({{"nick_name", r.user.nick_name}, {"avatar", r.user.avatar}});
}

// The total goes out as JSON text, such as "150", whereas readUser accepts "coins" in an answer
// only as a whole number.
nlohmann::ordered_json toJson(const UpdateCoins& r) { return userRecord({{"coins", r.user.coins}}); }

nlohmann::ordered_json toJson(const ResetPassword& r) {
    return userRecord({{"email", r.user.email}, {"code", r.user.code}, {"password", r.user.password}});
}

}  // namespace apirequest

namespace apiresponse {

namespace {

using json = nlohmann::json;

// The answer as a JSON object. Values are moved out of it, never copied: a
// copy of a deeply nested value would recurse once per level.
json parseObject(const std::string& text) {
    // With exceptions switched off, bad or empty text gives a discarded value, so callers have
    // only MappingError to catch for it.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) throw MappingError("the answer is not JSON");
    if (!j.is_object()) throw MappingError("the answer is not a JSON object");
    return j;
}

// The message holds the path and the expected type, never the value: "user." and "coins" give:
// member "user.coins" is not a whole number.
[[noreturn]] void mismatch(const std::string& path, const char* expected) {
    throw MappingError("member \"" + path + "\" is not " + expected);
}

// A member present with a value other than null.
json* member(json& object, const char* name) {
    // The pointer leads into `object` and is good only while that object lives and keeps the
    // member.
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

void read(json& object, const std::string& at, const char* name, std::string& out) {
    if (json* v = member(object, name)) {
        if (!v->is_string()) mismatch(at + name, "text");
        // The move empties the source, so a text member can be read only once.
        out = std::move(v->get_ref<std::string&>());
    }
}

void read(json& object, const std::string& at, const char* name, std::int64_t& out) {
    if (json* v = member(object, name)) {
        // The parser stores non-negative integers as unsigned, and is_number_integer is true for
        // those too, so this test has to come first. Otherwise 9223372036854775808, one above the
        // largest int64, would skip the range check. A number written 5.0 is a float and is
        // refused.
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                mismatch(at + name, "a 64-bit whole number");
            out = static_cast<std::int64_t>(u);
        } else if (v->is_number_integer()) {
            out = v->get<std::int64_t>();
        } else {
            mismatch(at + name, "a whole number");
        }
    }
}

void read(json& object, const std::string& at, const char* name, bool& out) {
    if (json* v = member(object, name)) {
        if (!v->is_boolean()) mismatch(at + name, "true or false");
        out = v->get<bool>();
    }
}

// Takes a value of any type unchecked, so whoever uses the field has to test its type.
void readAny(json& object, const char* name, json& out) {
    if (json* v = member(object, name)) out = std::move(*v);
}

// A record member: an object, or absent (then the record keeps its defaults).
json* record(json& object, const std::string& at, const char* name) {
    json* v = member(object, name);
    if (v && !v->is_object()) mismatch(at + name, "an object");
    return v;
}

void readUser(json& object, const char* name, user& u) {
    json* j = record(object, "", name);
    if (!j) return;
    // Nested members are reported with this prefix, as in "user.id".
    const std::string at = std::string(name) + ".";
    read(*j, at, "id", u.id);
    read(*j, at, "email", u.email);
    read(*j, at, "devise_id", u.devise_id);
    read(*j, at, "devise_type", u.devise_type);
    if (json* image = record(*j, at, "image")) readAny(*image, "url", u.image.url);
    read(*j, at, "nick_name", u.nick_name);
    read(*j, at, "admin", u.admin);
    read(*j, at, "notification_toogle", u.notification_toogle);
    readAny(*j, "lat", u.lat);
    readAny(*j, "lng", u.lng);
    read(*j, at, "is_delete", u.is_delete);
    read(*j, at, "created_at", u.created_at);
    read(*j, at, "updated_at", u.updated_at);
    read(*j, at, "coins", u.coins);
    read(*j, at, "total_earning", u.total_earning);
    read(*j, at, "avatar", u.avatar);
    read(*j, at, "game_played", u.game_played);
    read(*j, at, "two_player_wins", u.two_player_wins);
    read(*j, at, "four_player_wins", u.four_player_wins);
}

}  // namespace

// An answer of {} maps without error, so a caller that needs the token has to check that it got
// one.
SignupData parseSignupData(const std::string& text) {
    json j = parseObject(text);
    SignupData data;
    read(j, "", "token", data.token);
    readUser(j, "user", data.user);
    return data;
}

// A "token" in the answer is ignored here.
ProfileDetails parseProfileDetails(const std::string& text) {
    json j = parseObject(text);
    ProfileDetails details;
    readUser(j, "user", details.user);
    return details;
}

SignoutData parseSignoutData(const std::string& text) {
    json j = parseObject(text);
    SignoutData data;
    read(j, "", "statusCode", data.statusCode);
    read(j, "", "success", data.success);
    read(j, "", "result", data.result);
    read(j, "", "message", data.message);
    read(j, "", "data", data.data);
    return data;
}

WheelData parseWheelData(const std::string& text) {
    json j = parseObject(text);
    WheelData data;
    if (json* spin = record(j, "", "spin")) {
        read(*spin, "spin.", "sector", data.spin.sector);
        read(*spin, "spin.", "reward", data.spin.reward);
    }
    if (json* wheel = record(j, "", "wheel")) {
        if (json* sectors = member(*wheel, "sectors")) {
            if (!sectors->is_array()) mismatch("wheel.sectors", "a list");
            for (json& s : *sectors) {
                if (!s.is_object()) mismatch("wheel.sectors[]", "an object");
                // Sectors keep the order of the answer, because spin.sector is an index into this
                // list.
                WheelSector& sector = data.wheel.sectors.emplace_back();
                read(s, "wheel.sectors[].", "label", sector.label);
                read(s, "wheel.sectors[].", "reward", sector.reward);
            }
        }
        read(*wheel, "wheel.", "turn_cost", data.wheel.turn_cost);
        read(*wheel, "wheel.", "next_free_turn_in", data.wheel.next_free_turn_in);
    }
    // Checked only after both objects are read, as it compares one with the other. With 8 sectors,
    // 0 to 7 pass and 8 is refused; without a wheel the list is empty and only -1 passes. The size
    // is cast to signed so that negative values compare correctly.
    if (data.spin.sector != -1 &&
        (data.spin.sector < 0 || data.spin.sector >= static_cast<std::int64_t>(data.wheel.sectors.size())))
        mismatch("spin.sector", "a sector of the wheel");
    readUser(j, "user", data.user);
    return data;
}

ShopData parseShopData(const std::string& text) {
    json j = parseObject(text);
    ShopData data;
    if (json* owned = record(j, "", "owned")) {
        // Each key is paired with the list it fills, so both go through the same checks. An absent
        // list is skipped and leaves the other unaffected.
        for (auto [name, list] : {std::pair{"chat", &data.owned.chat}, std::pair{"emoji", &data.owned.emoji}}) {
            json* packs = member(*owned, name);
            if (!packs) continue;
            if (!packs->is_array()) mismatch(std::string("owned.") + name, "a list");
            for (const json& p : *packs) {
                // A null entry inside the list is refused, unlike a null member, which counts as
                // absent.
                if (!p.is_number_integer()) mismatch(std::string("owned.") + name + "[]", "a whole number");
                list->push_back(p.get<std::int64_t>());
            }
        }
    }
    readUser(j, "user", data.user);
    return data;
}

// An answer without an "error" object gives a default record rather than a failure, so a normal
// return does not prove that the backend reported an error.
ErrorMsg parseErrorMsg(const std::string& text) {
    json j = parseObject(text);
    ErrorMsg msg;
    if (json* e = record(j, "", "error")) {
        read(*e, "error.", "code", msg.error.code);
        read(*e, "error.", "message", msg.error.message);
        read(*e, "error.", "reason", msg.error.reason);
    }
    return msg;
}

}  // namespace apiresponse

}  // namespace kestrova

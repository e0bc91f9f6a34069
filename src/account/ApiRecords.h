#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova {

// Request bodies: one outer record whose member `user` holds the inner one.
// Members are written in the order listed; a string never set is JSON null.
namespace apirequest {

struct userData {
    std::optional<std::string> email, password;
};
struct Login {
    userData user;
};

struct user {
    std::optional<std::string> email, password, nick_name;
};
struct Signup {
    apirequest::user user;
};

struct SocialLoginData {
    std::optional<std::string> social_type, access_token, social_id, devise_id, devise_type, email, nick_name;
};
struct SocialLogin {
    SocialLoginData user;
};

struct profileData {
    std::optional<std::string> nick_name, avatar;
};
struct UpdateProfile {
    profileData user;
};

// `coins` is the new total as decimal text (a JSON string).
struct CoinsData {
    std::optional<std::string> coins;
};
struct UpdateCoins {
    CoinsData user;
};

// A forgotten password: the one-time code the server's operator gave, and the new password.
struct ResetPasswordData {
    std::optional<std::string> email, code, password;
};
struct ResetPassword {
    ResetPasswordData user;
};

nlohmann::ordered_json toJson(const Login& r);
nlohmann::ordered_json toJson(const Signup& r);
nlohmann::ordered_json toJson(const SocialLogin& r);
nlohmann::ordered_json toJson(const UpdateProfile& r);
nlohmann::ordered_json toJson(const UpdateCoins& r);
nlohmann::ordered_json toJson(const ResetPassword& r);

// The body text: compact, UTF-8; text that is not valid UTF-8 throws
// nlohmann::json::type_error.
template <class Record>
std::string body(const Record& r) {
    return toJson(r).dump();
}

}  // namespace apirequest

// Answers. A member is read from the JSON member of its name; JSON members
// the record lacks are ignored, absent ones (or JSON null) keep the default,
// a value of another type (text for a number, a fraction for a whole number,
// a number for text) is a failure. Counters are 64-bit.
namespace apiresponse {

struct Image {
    nlohmann::json url;  // any JSON value
};

struct user {
    std::int64_t id = 0;
    std::string email;
    std::string devise_id;
    std::string devise_type;
    Image image;
    std::string nick_name;
    bool admin = false;
    bool notification_toogle = false;
    nlohmann::json lat;
    nlohmann::json lng;
    bool is_delete = false;
    std::string created_at;  // date-time text
    std::string updated_at;
    std::int64_t coins = 0;
    std::int64_t total_earning = 0;
    std::string avatar;
    std::int64_t game_played = 0;
    std::int64_t two_player_wins = 0;
    std::int64_t four_player_wins = 0;
};
using User = user;

// Sign-in, social sign-in, sign-up and the profile fetch.
struct SignupData {
    std::string token;
    apiresponse::user user;
};

// A profile update.
struct ProfileDetails {
    User user;
};

// A sign-out.
struct SignoutData {
    std::int64_t statusCode = 0;
    bool success = false;
    bool result = false;
    std::string message;
    std::int64_t data = 0;
};

// The fortune wheel (users/wheel, users/wheel/spin): its sectors in wheel
// order, the paid turn's price, the seconds to the next free turn; after a
// spin, the sector the server drew, its reward and the balance it left.
struct WheelSector {
    std::string label;
    std::int64_t reward = 0;
};
struct Wheel {
    std::vector<WheelSector> sectors;
    std::int64_t turn_cost = 0;
    std::int64_t next_free_turn_in = 0;
};
struct Spin {
    std::int64_t sector = -1;
    std::int64_t reward = 0;
};
struct WheelData {
    Spin spin;
    Wheel wheel;
    User user;
};

// The shop (users/shop, users/shop/buy): the packs the account owns, and
// after a purchase the balance it left.
struct OwnedPacks {
    std::vector<std::int64_t> chat;
    std::vector<std::int64_t> emoji;
};
struct ShopData {
    OwnedPacks owned;
    User user;
};

struct Error {
    std::int64_t code = 0;
    std::string message;
    std::string reason;  // shown to the player
};
struct ErrorMsg {
    Error error;
};

// Why an answer did not map. The message names the member and the kind of
// mismatch, never a value (answers carry the token).
class MappingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer must be a JSON object; anything else throws MappingError.
SignupData parseSignupData(const std::string& text);
ProfileDetails parseProfileDetails(const std::string& text);
SignoutData parseSignoutData(const std::string& text);
// A sector outside `sectors` is a MappingError, as is a sector member that is no object.
WheelData parseWheelData(const std::string& text);
ShopData parseShopData(const std::string& text);
ErrorMsg parseErrorMsg(const std::string& text);

// The handlers' error test: the text contains "error" (lower case).
inline bool isErrorAnswer(const std::string& text) { return text.find("error") != std::string::npos; }

}  // namespace apiresponse

}  // namespace kestrova

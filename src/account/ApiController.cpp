#include "account/ApiController.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <limits>
#include <stdexcept>

#include "account/EditProfileController.h"
#include "account/StaticGameVariablesController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/Avatars.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {

// The e-mail pattern. Its conditionals test a lookahead: "(?(?=")" where
// other engines write "(?(")". \w takes Unicode letters and digits.
constexpr const char* kEmailPattern =
    R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@)))re"
    R"re((?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";

// Longer addresses are refused before the pattern runs (no mail system takes
// them), and a match that backtracks past the limit counts as no match.
constexpr std::size_t kMaxEmailBytes = 254;
constexpr uint32_t kMatchLimit = 200000;

struct EmailPattern {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    EmailPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // DOLLAR_ENDONLY: "$" is the end of the text, not a final newline.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        if (!code) throw std::logic_error("the e-mail pattern does not compile at " + std::to_string(offset));
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
    }
    ~EmailPattern() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
    bool matches(const std::string& text) const {
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        // Text that is not UTF-8 makes the match fail with an error: no match.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, context);
        pcre2_match_data_free(data);
        return rc >= 0;
    }
};

const EmailPattern& emailPattern() {
    static const EmailPattern pattern;
    return pattern;
}

// Characters, not bytes: a UTF-8 continuation byte starts no character.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

const std::string& reasonOf(const apiresponse::ErrorMsg& e) {
    return e.error.reason.empty() ? StaticStrings::ServerTimeOutMessage : e.error.reason;
}

}  // namespace

void ApiController::awake() {
    instance = this;
    GameManager::Instance().apiController = this;
    infoFetched = false;
}

void ApiController::setView(Object& owner, AccountView& v) {
    viewOwner_ = &owner;
    view_ = &v;
}

void ApiController::setFacebook(Object& owner, AccountFacebook& fb) {
    facebookOwner_ = &owner;
    facebook_ = &fb;
}

AccountView* ApiController::view() const { return viewOwner_ ? view_ : nullptr; }
AccountFacebook* ApiController::facebook() const { return facebookOwner_ ? facebook_ : nullptr; }

ApiHandler& ApiController::handler() const {
    ApiHandler* h = ApiHandler::apiHandler.get();
    if (!h) throw std::logic_error("the account flows need an ApiHandler");
    return *h;
}

void ApiController::send(RequestType type, ApiType verb, std::string body, ApiCallback callback,
                         ApiFailureCallback onFailure) {
    handler().MakeRequest(ApiRequest{type, verb, std::move(body)}, std::move(callback), std::move(onFailure));
}

bool ApiController::isValidEmail(const std::string& email) {
    return email.size() <= kMaxEmailBytes && emailPattern().matches(email);
}

bool ApiController::isValidSignIn(const std::string& email, const std::string& password) {
    return isValidEmail(email) && characters(password) >= 6;
}

bool ApiController::isValidSignUp(const std::string& email, const std::string& password, const std::string& nickname) {
    return isValidSignIn(email, password) && characters(nickname) >= 1;
}

void ApiController::LoginAccountWithID(const std::string& email, const std::string& password) {
    if (!isValidSignIn(email, password)) {
        if (auto* v = view()) v->showSignInError(StaticStrings::InvalidInputMessage);
        return;
    }
    onLogin(email, password);
}

void ApiController::RegisterNewAccountWithID(const std::string& email, const std::string& password,
                                             const std::string& nickname) {
    if (!isValidSignUp(email, password, nickname)) {
        if (auto* v = view()) v->showSignUpError(StaticStrings::InvalidInputMessage);
        return;
    }
    onSignUp(email, password, nickname);
}

void ApiController::onLogin(const std::string& email, const std::string& password) {
    apirequest::Login record;
    record.user.email = email;
    record.user.password = password;
    std::string body;
    try {
        body = apirequest::body(record);
    } catch (const nlohmann::json::exception&) {  // text that is not UTF-8
        if (auto* v = view()) v->showSignInError(StaticStrings::InvalidInputMessage);
        return;
    }
    const Ref<ApiController> self = this;
    send(
        RequestType::Login, ApiType::POST, std::move(body),
        [self](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getLoginData(t, response, e);
        },
        [self](const ApiFailure& failure) {
            Log::warning("The e-mail sign-in failed: ", failure.reason);
            if (auto* c = self.get())
                if (auto* v = c->view()) v->showSignInError(StaticStrings::ServerTimeOutMessage);
        });
}

void ApiController::onSignUp(const std::string& email, const std::string& password, const std::string& nickname) {
    apirequest::Signup record;
    record.user.email = email;
    record.user.password = password;
    record.user.nick_name = nickname;
    std::string body;
    try {
        body = apirequest::body(record);
    } catch (const nlohmann::json::exception&) {
        if (auto* v = view()) v->showSignUpError(StaticStrings::InvalidInputMessage);
        return;
    }
    const Ref<ApiController> self = this;
    send(
        RequestType::Signup, ApiType::POST, std::move(body),
        [self](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getSignUpData(t, response, e);
        },
        [self](const ApiFailure& failure) {
            Log::warning("The sign-up failed: ", failure.reason);
            if (auto* c = self.get())
                if (auto* v = c->view()) v->showSignUpError(StaticStrings::ServerTimeOutMessage);
        });
}

void ApiController::onSocialLogin(const std::string& socialType, const std::string& socialID,
                                  const std::string& access_token, const std::string& email,
                                  const std::string& fullName, std::function<void()> onSuccess, Failure onFailure) {
    apirequest::SocialLogin record;
    record.user.social_type = socialType;
    record.user.access_token = access_token;
    record.user.social_id = socialID;
    record.user.devise_id = engine().device().uniqueId();
    record.user.devise_type = "android";
    record.user.email = email;
    record.user.nick_name = fullName;
    std::string body;
    try {
        body = apirequest::body(record);
    } catch (const nlohmann::json::exception&) {
        if (onFailure) onFailure(StaticStrings::InvalidInputMessage);
        return;
    }
    const std::string loggedType =
        socialType == kSocialGuest ? StaticStrings::LoggedTypeGuest : StaticStrings::LoggedTypeFacebook;
    const Ref<ApiController> self = this;
    send(
        RequestType::socialLogin, ApiType::POST, std::move(body),
        [self, loggedType, onSuccess, onFailure](RequestType, const std::string& response, bool) {
            ApiController* c = self.get();
            if (!c) return;
            if (apiresponse::isErrorAnswer(response)) {
                const ErrorMsg error = apiresponse::parseErrorMsg(response);
                if (onFailure) onFailure(reasonOf(error));
                return;
            }
            c->signedIn(apiresponse::parseSignupData(response), loggedType);
            if (onSuccess) onSuccess();
            if (auto* v = c->view()) v->hideSignInDialog();
            c->engine().loadScene("MenuScene");
        },
        [self, socialType, onFailure](const ApiFailure& failure) {
            Log::warning("The ", socialType, " sign-in failed: ", failure.reason);
            if (self && onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
        });
}

void ApiController::onFetchDetails() {
    const Ref<ApiController> self = this;
    send(
        RequestType::me, ApiType::GET, "",
        [self](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getDetails(t, response, e);
        },
        [self](const ApiFailure& failure) {
            Log::warning("The profile could not be fetched: ", failure.reason);
            if (auto* c = self.get())
                if (auto* v = c->view()) v->showLoginAgain(StaticStrings::ServerTimeOutMessage);
        });
}

void ApiController::onFetchDetailsMenu(Done done) {
    const Ref<ApiController> self = this;
    send(
        RequestType::me, ApiType::GET, "",
        [self, done](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getDetailsMenu(t, response, e);
            if (done) done(!apiresponse::isErrorAnswer(response));
        },
        [done](const ApiFailure& failure) {
            Log::warning("The menu's profile refresh failed: ", failure.reason);
            if (done) done(false);
        });
}

void ApiController::onUpdateProfile(const std::string& nick_name, const std::string& avatar, Done done) {
    apirequest::UpdateProfile record;
    if (!nick_name.empty()) record.user.nick_name = nick_name;
    if (!avatar.empty()) record.user.avatar = avatar;
    std::string body;
    try {
        body = apirequest::body(record);
    } catch (const nlohmann::json::exception&) {
        if (done) done(false);
        return;
    }
    const Ref<ApiController> self = this;
    send(
        RequestType::updateProfile, ApiType::PUT, std::move(body),
        [self, done](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getProfileData(t, response, e);
            if (done) done(!apiresponse::isErrorAnswer(response));
        },
        [done](const ApiFailure& failure) {
            Log::warning("The profile update failed: ", failure.reason);
            if (done) done(false);
        });
}

void ApiController::onUpdateCoins(const std::string& coins, Done done) {
    apirequest::UpdateCoins record;
    record.user.coins = coins;
    std::string body;
    try {
        body = apirequest::body(record);
    } catch (const nlohmann::json::exception&) {
        if (done) done(false);
        return;
    }
    const Ref<ApiController> self = this;
    send(
        RequestType::updateProfile, ApiType::PUT, std::move(body),
        [self, done](RequestType t, const std::string& response, bool e) {
            if (auto* c = self.get()) c->getCoinsData(t, response, e);
            if (done) done(!apiresponse::isErrorAnswer(response));
        },
        [done](const ApiFailure& failure) {
            Log::warning("The coins update failed: ", failure.reason);
            if (done) done(false);
        });
}

void ApiController::addCoinsRequest(std::int64_t count, Done done) {
    // The total is counted from the backend's balance of this moment: a copy
    // in the session may be older than the last match's prize.
    const Ref<ApiController> self = this;
    send(
        RequestType::me, ApiType::GET, "",
        [self, count, done](RequestType, const std::string& response, bool) {
            ApiController* c = self.get();
            if (!c) return;
            if (apiresponse::isErrorAnswer(response)) {
                if (done) done(false);
                return;
            }
            const std::int64_t coins = apiresponse::parseSignupData(response).user.coins;
            const bool overflows = count > 0 ? coins > std::numeric_limits<std::int64_t>::max() - count
                                             : coins < std::numeric_limits<std::int64_t>::min() - count;
            if (overflows || coins + count < 0) {
                Log::info("A coins change was refused: the balance does not cover it");
                if (done) done(false);
                return;
            }
            c->onUpdateCoins(std::to_string(coins + count), done);
        },
        [done](const ApiFailure& failure) {
            Log::warning("The balance could not be fetched before a coins change: ", failure.reason);
            if (done) done(false);
        });
}

void ApiController::getLoginData(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) {
        const ErrorMsg error = apiresponse::parseErrorMsg(response);
        if (auto* v = view()) {
            v->showSignInError(reasonOf(error));
            v->hideLoginScreen();
        }
        return;
    }
    signedIn(apiresponse::parseSignupData(response), StaticStrings::LoggedTypeEmail);
    if (auto* v = view()) v->hideSignInDialog();
    engine().loadScene("MenuScene");
}

void ApiController::getSignUpData(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) {
        const ErrorMsg error = apiresponse::parseErrorMsg(response);
        if (auto* v = view()) v->showSignUpError(reasonOf(error));
        return;
    }
    const SignupData data = apiresponse::parseSignupData(response);
    if (data.token.empty()) throw apiresponse::MappingError("the sign-up answer carries no token");
    GameManager::Instance().token = data.token;
    writeProfile(data, false);
    storeSignIn(StaticStrings::LoggedTypeEmail);
    if (auto* v = view()) v->hideSignUpDialog();
    engine().loadScene("MenuScene");
}

void ApiController::getDetails(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) {
        const ErrorMsg error = apiresponse::parseErrorMsg(response);
        if (auto* v = view()) v->showSignInError(reasonOf(error));
        return;
    }
    const SignupData data = apiresponse::parseSignupData(response);
    infoFetched = true;
    writeProfile(data, true);
    if (facebookRoute() && GameManager::Instance().playerAvatarIndex == 0) {
        if (auto* fb = facebook()) {
            if (!fb->facebookLoggedIn())
                fb->facebookLoginWithoutLink();
            else
                fb->facebookProfilePicture();
        }
    }
    setAvatarSprite(data.user.avatar);
    if (auto* v = view()) v->hideSignInDialog();
    engine().loadScene("MenuScene");
}

void ApiController::getDetailsMenu(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) return;
    writeProfile(apiresponse::parseSignupData(response), true);
}

void ApiController::getProfileData(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) {
        apiresponse::parseErrorMsg(response);
        return;
    }
    apiresponse::parseProfileDetails(response);
    if (auto* editor = GameManager::Instance().profileController.get()) editor->afterUpdateProfile();
}

void ApiController::getCoinsData(RequestType, const std::string& response, bool) {
    if (apiresponse::isErrorAnswer(response)) {
        apiresponse::parseErrorMsg(response);
        return;
    }
    onFetchDetails();
}

// A sign-in answer (e-mail or social): the session, then the stored token
// and route together, then the pictures.
void ApiController::signedIn(const SignupData& data, const std::string& loggedType) {
    if (data.token.empty()) throw apiresponse::MappingError("the sign-in answer carries no token");
    GameManager::Instance().token = data.token;
    writeProfile(data, false);
    storeSignIn(loggedType);
    if (facebookRoute() && GameManager::Instance().playerAvatarIndex == 0)
        if (auto* fb = facebook()) fb->facebookProfilePicture();
    setAvatarSprite(data.user.avatar);
}

void ApiController::writeProfile(const SignupData& data, bool withGamePlayed) {
    auto& gm = GameManager::Instance();
    const auto* container = StaticGameVariablesController::find();
    const int tableSize = container ? static_cast<int>(container->avatars.size()) : kAvatarCount;
    gm.UserID = std::to_string(data.user.id);
    gm.nameMy = data.user.nick_name;
    gm.playerAvatarIndex = avatarIndexOf(data.user.avatar, tableSize);
    gm.coinsCount = data.user.coins;
    gm.totalEarning = data.user.total_earning;
    gm.twoPlayerWinValue = data.user.two_player_wins;
    gm.fourPlayerWinValue = data.user.four_player_wins;
    if (withGamePlayed) gm.gamePlayed = data.user.game_played;
}

void ApiController::setAvatarSprite(const std::string& avatar) {
    auto& gm = GameManager::Instance();
    if (avatar == EditProfileController::kFacebookAvatar) {
        gm.avatarMy = gm.facebookAvatar;
        return;
    }
    const auto* container = StaticGameVariablesController::find();
    const auto index = static_cast<std::size_t>(gm.playerAvatarIndex);
    gm.avatarMy = container && index < container->avatars.size() ? container->avatars[index]
                                                                 : avatarSprite(gm.playerAvatarIndex);
}

void ApiController::storeSignIn(const std::string& loggedType) {
    Preferences& prefs = engine().prefs();
    prefs.setString(StaticStrings::TokenKey, GameManager::Instance().token);
    prefs.setString(StaticStrings::LoggedTypeKey, loggedType);
    prefs.save();
}

bool ApiController::facebookRoute() const {
    return engine().prefs().getString(StaticStrings::LoggedTypeKey) == StaticStrings::LoggedTypeFacebook;
}

int ApiController::avatarIndexOf(const std::string& avatar, int tableSize) {
    if (avatar == EditProfileController::kFacebookAvatar) return 0;
    int index = -1;
    const char* end = avatar.data() + avatar.size();
    const auto [ptr, ec] = std::from_chars(avatar.data(), end, index);
    if (avatar.empty() || ec != std::errc() || ptr != end || index < 0 || index >= tableSize) {
        // The value itself stays out of the log: it is part of an answer.
        Log::warning("The profile's avatar is not an entry of the avatar table; the first entry stands for it");
        return 0;
    }
    return index;
}

void ApiController::switchUser() {
    Preferences& prefs = engine().prefs();
    // This device's guest account survives: it is bound to the stored secret
    // and would be lost for good without it.
    const bool guest = prefs.hasKey(StaticStrings::GuestIdKey) && prefs.hasKey(StaticStrings::GuestSecretKey);
    const std::string guestId = prefs.getString(StaticStrings::GuestIdKey);
    const std::string guestSecret = prefs.getString(StaticStrings::GuestSecretKey);
    prefs.deleteAll();
    if (guest) {
        prefs.setString(StaticStrings::GuestIdKey, guestId);
        prefs.setString(StaticStrings::GuestSecretKey, guestSecret);
    }
    prefs.save();

    auto& gm = GameManager::Instance();
    gm.token.clear();
    gm.UserID.clear();
    gm.nameMy.clear();
    gm.avatarMy.clear();
    gm.playerAvatarIndex = 0;
    gm.coinsCount = gm.totalEarning = gm.gamePlayed = gm.twoPlayerWinValue = gm.fourPlayerWinValue = 0;
    gm.facebookAvatar.clear();
    gm.facebookIDMy.clear();
    gm.avatarMyUrl.clear();
    gm.LinkFbAccount = false;
    gm.logged = false;
    infoFetched = false;
}

void ApiController::onSignout(std::function<void()> onSuccess, Failure onFailure) {
    const Ref<ApiController> self = this;
    send(
        RequestType::signOut, ApiType::POST, "{}",
        [self, onSuccess, onFailure](RequestType, const std::string& response, bool) {
            ApiController* c = self.get();
            if (!c) return;
            if (apiresponse::isErrorAnswer(response)) {
                const ErrorMsg error = apiresponse::parseErrorMsg(response);
                if (onFailure) onFailure(reasonOf(error));
                return;
            }
            if (!apiresponse::parseSignoutData(response).success) {
                if (onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
                return;
            }
            c->deletePlaterPrefs();
            if (onSuccess) onSuccess();
        },
        [self, onFailure](const ApiFailure& failure) {
            Log::warning("The sign-out failed: ", failure.reason);
            if (self && onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
        });
}

void ApiController::deletePlaterPrefs() {
    Preferences& prefs = engine().prefs();
    for (const std::string* key : {&StaticStrings::EmailKey, &StaticStrings::TokenKey, &StaticStrings::UserIdKey,
                                   &StaticStrings::IdKey, &StaticStrings::PasswordKey, &StaticStrings::UserNameKey})
        prefs.deleteKey(*key);
    prefs.save();
}

}  // namespace kestrova

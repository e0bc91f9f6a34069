/*
 * Runs the player's account flows: sign-in, sign-up, password reset, profile and coin changes, and
 * sign-out. Each flow fills a request record, turns it into a body with bodyOf and hands it to
 * send, with one callback for an answer and one for a request that failed. An error answer arrives
 * through the answer callback, so both paths have to report to the player. Sign-in and sign-up
 * answers go through takeToken, which fills the GameManager session and then stores the token and
 * the sign-in route in Preferences. Later steps read that shared state back, so the order of these
 * calls matters.
 */
#include "account/ApiController.h"

// PCRE2 requires this before its header is included: it makes the plain pcre2_ names stand for the
// 8-bit functions, which fit the bytes of a std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>

#include "account/EditProfileController.h"
#include "account/StaticGameVariablesController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Utf8.h"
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

// Owns two PCRE2 handles and frees them in its destructor. Pass it by reference, as emailPattern
// does: a copy would hold the same handles and free them a second time.
struct EmailPattern {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    EmailPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // DOLLAR_ENDONLY: "$" is the end of the text, not a final newline.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
        // When this throws, the destructor does not run, but there is nothing to free yet: code is
        // null and the context is not created until the next step.
        if (!code) throw std::logic_error("the e-mail pattern does not compile at " + std::to_string(offset));
        context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, kMatchLimit);
    }
    ~EmailPattern() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
    bool matches(const std::string& text) const {
        // The match data is made for each call, sized for the pattern's groups, so matches can
        // stay const and the shared pattern is not written to.
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        // Text that is not UTF-8 makes the match fail with an error: no match.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, context);
        pcre2_match_data_free(data);
        // PCRE2 gives a negative number both for "no match" and for errors, so this one test also
        // turns invalid UTF-8 and an exceeded match limit into false.
        return rc >= 0;
    }
};

const EmailPattern& emailPattern() {
    // Compiled on the first call and kept until the program ends, so later checks pay only for the
    // match. If the constructor throws, the next call tries again.
    static const EmailPattern pattern;
    return pattern;
}

// The reason an error answer gives (mapped onto ErrorMsg), or nothing for
// an answer that is no error answer.
std::optional<std::string> errorReason(const std::string& response) {
    if (!apiresponse::isErrorAnswer(response)) return std::nullopt;
    const apiresponse::ErrorMsg e = apiresponse::parseErrorMsg(response);
    // An error answer without a reason still gets a text, so callers can treat an empty optional
    // as "not an error" and have words to show otherwise.
    return e.error.reason.empty() ? StaticStrings::ServerTimeOutMessage : e.error.reason;
}

// The body of `record`, or nothing for text that is not UTF-8.
template <class Record>
std::optional<std::string> bodyOf(const Record& record) {
    // The JSON exception becomes an empty optional, which lets each flow refuse the input through
    // its own callbacks or dialog rather than throw at its caller.
    try {
        return apirequest::body(record);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Makes this controller the one reached through both the static instance and GameManager, and
// marks the profile as not fetched yet; getDetails sets that flag again.
void ApiController::awake() {
    instance = this;
    GameManager::Instance().apiController = this;
    infoFetched = false;
}

// The owner is kept next to the interface pointer because view() hands the pointer out only while
// viewOwner_ tests true. Set both together.
void ApiController::setView(Object& owner, AccountView& v) {
    viewOwner_ = &owner;
    view_ = &v;
}

void ApiController::setFacebook(Object& owner, AccountFacebook& fb) {
    facebookOwner_ = &owner;
    facebook_ = &fb;
}

// May return null, so callers ask again at each use and check the result. An answer can arrive
// long after the request was sent, and a pointer kept from then could be stale.
AccountView* ApiController::view() const { return viewOwner_ ? view_ : nullptr; }
AccountFacebook* ApiController::facebook() const { return facebookOwner_ ? facebook_ : nullptr; }

// Throws when there is no ApiHandler, so one must exist before any flow sends its first request.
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
    // The length test comes first and short-circuits, so an address of 255 bytes is refused
    // without touching the pattern.
    return email.size() <= kMaxEmailBytes && emailPattern().matches(email);
}

bool ApiController::isValidSignIn(const std::string& email, const std::string& password) {
    return isValidEmail(email) && utf8::characters(password) >= 6;
}

// Applies the sign-in rules plus a nickname of 1 to kNickNameLimit characters, both ends included.
// Whatever passes here therefore also passes the sign-in check later.
bool ApiController::isValidSignUp(const std::string& email, const std::string& password, const std::string& nickname) {
    const std::size_t length = utf8::characters(nickname);
    return isValidSignIn(email, password) && length >= 1 && length <= kNickNameLimit;
}

// The input is checked here and not again in onLogin, so a caller that goes straight to onLogin
// sends the values unchecked. LoginAccountWithID and RegisterNewAccountWithID follow the same
// split.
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
    sendFromDialog(RequestType::Login, bodyOf(record), &ApiController::getLoginData, "The e-mail sign-in failed: ",
                   &AccountView::showSignInError, &AccountView::showSignInWaiting);
}

void ApiController::onSignUp(const std::string& email, const std::string& password, const std::string& nickname) {
    apirequest::Signup record;
    record.user.email = email;
    record.user.password = password;
    record.user.nick_name = nickname;
    sendFromDialog(RequestType::Signup, bodyOf(record), &ApiController::getSignUpData, "The sign-up failed: ",
                   &AccountView::showSignUpError, &AccountView::showSignUpWaiting);
}

void ApiController::onResetPassword(const std::string& email, const std::string& code, const std::string& password,
                                    Failure onFailure) {
    apirequest::ResetPassword record;
    record.user.email = email;
    record.user.code = code;
    record.user.password = password;
    std::optional<std::string> body = bodyOf(record);
    // body is tested before it is dereferenced below. Unencodable text, a bad address or short
    // password, and an empty code all end in the same message, with nothing sent.
    if (!body || !isValidSignIn(email, password) || code.empty()) {
        if (onFailure) onFailure(StaticStrings::InvalidInputMessage);
        return;
    }
    send(RequestType::resetPassword, ApiType::POST, std::move(*body),
         answerOrFail(onFailure,
                      [](ApiController& c, const std::string& response) {
                          // A successful reset also signs the player in: the answer is read like a
                          // sign-in answer and its token is stored under the e-mail route.
                          c.signedIn(apiresponse::parseSignupData(response), StaticStrings::LoggedTypeEmail);
                          c.engine().loadScene("MenuScene");
                      }),
         failWith("The password reset failed: ", onFailure));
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
    std::optional<std::string> body = bodyOf(record);
    if (!body) {
        if (onFailure) onFailure(StaticStrings::InvalidInputMessage);
        return;
    }
    // Only kSocialGuest gives the guest route; any other socialType is stored as a Facebook
    // sign-in, which facebookRoute later relies on.
    const std::string loggedType =
        socialType == kSocialGuest ? StaticStrings::LoggedTypeGuest : StaticStrings::LoggedTypeFacebook;
    send(RequestType::socialLogin, ApiType::POST, std::move(*body),
         answerOrFail(onFailure,
                      [loggedType, onSuccess](ApiController& c, const std::string& response) {
                          // The session is written first, so onSuccess already finds the new token
                          // and profile. The dialog is hidden before the scene change is asked
                          // for.
                          c.signedIn(apiresponse::parseSignupData(response), loggedType);
                          if (onSuccess) onSuccess();
                          if (auto* v = c.view()) v->hideSignInDialog();
                          c.engine().loadScene("MenuScene");
                      }),
         failWith("The " + socialType + " sign-in failed: ", onFailure));
}

// Two kinds of failure end in different places: a failed request shows the login-again prompt,
// while an error answer reaches getDetails and is shown as a sign-in error. The lambda can hold a
// bare this because failWith calls it only while its own reference to the controller still holds.
void ApiController::onFetchDetails() {
    send(RequestType::me, ApiType::GET, "", answerTo(&ApiController::getDetails),
         failWith("The profile could not be fetched: ", [this](const std::string& reason) {
             if (auto* v = view()) v->showLoginAgain(reason);
         }));
}

// Refreshes the session values without loading a scene, unlike onFetchDetails. done receives false
// for an error answer as well as for a failed request.
void ApiController::onFetchDetailsMenu(Done done) {
    send(RequestType::me, ApiType::GET, "", answerTo(&ApiController::getDetailsMenu, done),
         failDone("The menu's profile refresh failed: ", done));
}

void ApiController::onUpdateProfile(const std::string& nick_name, const std::string& avatar, Done done,
                                    Failure onFailure) {
    apirequest::UpdateProfile record;
    // An empty argument means "leave this as it is": the field is not set in the record, so a
    // caller can change the name or the avatar alone.
    if (!nick_name.empty()) record.user.nick_name = nick_name;
    if (!avatar.empty()) record.user.avatar = avatar;
    std::optional<std::string> body = bodyOf(record);
    if (!body) {  // text that is not UTF-8
        if (onFailure) onFailure(StaticStrings::InvalidInputMessage);
        if (done) done(false);
        return;
    }
    // The player waits on this answer: a refusal says its reason.
    const Ref<ApiController> self = this;
    send(
        RequestType::updateProfile, ApiType::PUT, std::move(*body),
        [self, done, onFailure](RequestType t, const std::string& response, bool e) {
            // The editor is updated before the callbacks run, so done(true) comes after
            // afterUpdateProfile. A refusal calls onFailure with its reason and then done(false).
            // The callbacks run even if the controller is gone by then.
            if (auto* c = self.get()) c->getProfileData(t, response, e);
            const auto reason = errorReason(response);
            if (reason && onFailure) onFailure(*reason);
            if (done) done(!reason);
        },
        [done, onFailure](const ApiFailure& failure) {
            Log::warning("The profile update failed: ", failure.reason);
            if (onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
            if (done) done(false);
        });
}

// Takes the new total, not a difference; addCoinsRequest works the total out. After an accepted
// update getCoinsData starts a full profile fetch, whose answer loads the menu scene. done does
// not wait for that fetch.
void ApiController::onUpdateCoins(const std::string& coins, Done done) {
    apirequest::UpdateCoins record;
    record.user.coins = coins;
    sendUpdate(bodyOf(record), &ApiController::getCoinsData, "The coins update failed: ", std::move(done));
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
            // Tested before adding, because signed overflow is undefined in C++. With count 5 and
            // a balance of max - 3, the balance exceeds max - 5 and the change is refused. For a
            // negative count the lower bound is tested the same way, and min - count cannot
            // overflow there.
            const bool overflows = count > 0 ? coins > std::numeric_limits<std::int64_t>::max() - count
                                             : coins < std::numeric_limits<std::int64_t>::min() - count;
            // The sum is formed only when it fits. A balance of 30 with count -50 gives -20 and is
            // refused, while count -30 gives 0 and is allowed.
            if (overflows || coins + count < 0) {
                Log::info("A coins change was refused: the balance does not cover it");
                if (done) done(false);
                return;
            }
            // done is passed on rather than called, so it reports the outcome of the update and
            // not of the balance fetch.
            c->onUpdateCoins(std::to_string(coins + count), done);
        },
        failDone("The balance could not be fetched before a coins change: ", done));
}

// Shared by sign-in and sign-up: the member pointers choose which dialog shows the error and which
// the waiting state.
void ApiController::sendFromDialog(RequestType type, std::optional<std::string> body, Handler onAnswer,
                                   const char* what, void (AccountView::*show)(const std::string&),
                                   void (AccountView::*waiting)()) {
    if (!body) {  // text that is not UTF-8
        if (auto* v = view()) (v->*show)(StaticStrings::InvalidInputMessage);
        return;
    }
    // The waiting state starts only once there is a body to send, so refused text does not leave
    // the dialog waiting for an answer that will not come.
    if (auto* v = view()) (v->*waiting)();
    send(type, ApiType::POST, std::move(*body), answerTo(onAnswer),
         failWith(what, [this, show](const std::string& reason) {
             if (auto* v = view()) (v->*show)(reason);
         }));
}

// Has no dialog to write to: a body that could not be built is reported only as done(false).
void ApiController::sendUpdate(std::optional<std::string> body, Handler onAnswer, const char* what, Done done) {
    if (!body) {
        if (done) done(false);
        return;
    }
    send(RequestType::updateProfile, ApiType::PUT, std::move(*body), answerTo(onAnswer, done), failDone(what, done));
}

// The handler runs before done, so done sees the state the handler left. done(true) means only
// that the answer was not an error answer; it is also called when the controller is gone and the
// handler was skipped.
ApiCallback ApiController::answerTo(Handler onAnswer, Done done) {
    const Ref<ApiController> self = this;
    return [self, onAnswer, done](RequestType t, const std::string& response, bool e) {
        if (auto* c = self.get()) (c->*onAnswer)(t, response, e);
        if (done) done(!apiresponse::isErrorAnswer(response));
    };
}

// Unlike answerTo, this sorts out error answers itself, so onAnswer sees only answers without an
// error. Either onFailure or onAnswer runs, and neither does once the controller is gone.
ApiCallback ApiController::answerOrFail(Failure onFailure,
                                        std::function<void(ApiController&, const std::string&)> onAnswer) {
    const Ref<ApiController> self = this;
    return [self, onFailure, onAnswer](RequestType, const std::string& response, bool) {
        ApiController* c = self.get();
        if (!c) return;
        if (const auto reason = errorReason(response)) {
            if (onFailure) onFailure(*reason);
            return;
        }
        onAnswer(*c, response);
    };
}

// The failure's own reason goes to the log, while the player gets the general time-out message.
// Testing self first is what allows callers to pass lambdas that capture this.
ApiFailureCallback ApiController::failWith(std::string what, Failure onFailure) {
    const Ref<ApiController> self = this;
    return [self, what, onFailure](const ApiFailure& failure) {
        Log::warning(what, failure.reason);
        if (self && onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
    };
}

// Keeps the bare pointer, not a copy, so what must outlive the request; string literals do. Text
// put together at run time belongs in failWith, which takes a std::string.
ApiFailureCallback ApiController::failDone(const char* what, Done done) {
    return [what, done](const ApiFailure& failure) {
        Log::warning(what, failure.reason);
        if (done) done(false);
    };
}

void ApiController::getLoginData(RequestType, const std::string& response, bool) {
    if (const auto reason = errorReason(response)) {
        if (auto* v = view()) {
            v->showSignInError(*reason);
            v->hideLoginScreen();
        }
        return;
    }
    // The token and profile are in place before the dialog closes and the menu scene is asked for.
    signedIn(apiresponse::parseSignupData(response), StaticStrings::LoggedTypeEmail);
    if (auto* v = view()) v->hideSignInDialog();
    engine().loadScene("MenuScene");
}

void ApiController::getSignUpData(RequestType, const std::string& response, bool) {
    if (const auto reason = errorReason(response)) {
        if (auto* v = view()) v->showSignUpError(*reason);
        return;
    }
    // Uses takeToken rather than signedIn, so a new account gets its session and stored token, but
    // no picture is chosen here.
    takeToken(apiresponse::parseSignupData(response), StaticStrings::LoggedTypeEmail);
    if (auto* v = view()) v->hideSignUpDialog();
    engine().loadScene("MenuScene");
}

void ApiController::getDetails(RequestType, const std::string& response, bool) {
    if (const auto reason = errorReason(response)) {
        if (auto* v = view()) v->showSignInError(*reason);
        return;
    }
    const SignupData data = apiresponse::parseSignupData(response);
    infoFetched = true;
    // Must come before the picture steps below, which read the playerAvatarIndex it sets. The
    // token is left as it was.
    writeProfile(data, true);
    // Index 0 stands for the Facebook avatar, but also for the table's first entry and for an
    // unusable value, so the picture is requested in those cases too when the stored route is
    // Facebook.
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
    // A refused refresh leaves the session values as they were and shows nothing.
    if (apiresponse::isErrorAnswer(response)) return;
    writeProfile(apiresponse::parseSignupData(response), true);
}

// Called directly by onUpdateProfile, which reports refusals itself, so an error answer only has
// to be kept away from the editor here.
void ApiController::getProfileData(RequestType, const std::string& response, bool) {
    if (errorReason(response)) return;  // mapped, then ignored
    apiresponse::parseProfileDetails(response);
    if (auto* editor = GameManager::Instance().profileController.get()) editor->afterUpdateProfile();
}

void ApiController::getCoinsData(RequestType, const std::string& response, bool) {
    if (errorReason(response)) return;  // mapped, then ignored
    // The balance is not taken from this answer; the whole profile is fetched again, and
    // getDetails writes the coins into the session.
    onFetchDetails();
}

// A sign-in or sign-up answer: the session, then the stored token and route together.
void ApiController::takeToken(const SignupData& data, const std::string& loggedType) {
    // Thrown before anything is changed, so an answer without a token leaves the earlier session
    // and stored sign-in untouched.
    if (data.token.empty()) throw apiresponse::MappingError("the answer carries no token");
    // Has to precede storeSignIn, which takes no token argument and saves the one found in
    // GameManager.
    GameManager::Instance().token = data.token;
    // False keeps the session's gamePlayed count unchanged on a sign-in or sign-up; the profile
    // fetches pass true and overwrite it.
    writeProfile(data, false);
    storeSignIn(loggedType);
}

// A sign-in answer (e-mail or social): as a sign-up's, then the pictures.
void ApiController::signedIn(const SignupData& data, const std::string& loggedType) {
    // Must run first: facebookRoute reads the route that takeToken has just stored, and the
    // picture steps need the avatar index it wrote. Run later, they would go by the previous
    // sign-in.
    takeToken(data, loggedType);
    if (facebookRoute() && GameManager::Instance().playerAvatarIndex == 0)
        if (auto* fb = facebook()) fb->facebookProfilePicture();
    setAvatarSprite(data.user.avatar);
}

void ApiController::writeProfile(const SignupData& data, bool withGamePlayed) {
    auto& gm = GameManager::Instance();
    const auto* container = StaticGameVariablesController::find();
    // The index is checked against the loaded avatar table if there is one, else against
    // kAvatarCount, matching the two sources setAvatarSprite picks from.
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

// Relies on writeProfile having set playerAvatarIndex from the same avatar text. For the Facebook
// avatar it takes whatever picture GameManager holds at this moment.
void ApiController::setAvatarSprite(const std::string& avatar) {
    auto& gm = GameManager::Instance();
    if (avatar == EditProfileController::kFacebookAvatar) {
        gm.avatarMy = gm.facebookAvatar;
        return;
    }
    const auto* container = StaticGameVariablesController::find();
    const auto index = static_cast<std::size_t>(gm.playerAvatarIndex);
    // Without a container, or with an index past its table, the sprite comes from avatarSprite
    // instead. The cast above holds because avatarIndexOf gives no negative index.
    gm.avatarMy = container && index < container->avatars.size() ? container->avatars[index]
                                                                 : avatarSprite(gm.playerAvatarIndex);
}

// Token and route are written before a single save, so that the stored route belongs to the stored
// token.
void ApiController::storeSignIn(const std::string& loggedType) {
    Preferences& prefs = engine().prefs();
    prefs.setString(StaticStrings::TokenKey, GameManager::Instance().token);
    prefs.setString(StaticStrings::LoggedTypeKey, loggedType);
    prefs.save();
}

bool ApiController::facebookRoute() const {
    return engine().prefs().getString(StaticStrings::LoggedTypeKey) == StaticStrings::LoggedTypeFacebook;
}

// Turns the profile's avatar text into a table index and falls back to 0. With a table of 10, "7"
// gives 7, while "10", "-1", "7x" and an empty text give 0 with a warning. The Facebook avatar
// also gives 0, but without one.
int ApiController::avatarIndexOf(const std::string& avatar, int tableSize) {
    if (avatar == EditProfileController::kFacebookAvatar) return 0;
    int index = -1;
    const char* end = avatar.data() + avatar.size();
    const auto [ptr, ec] = std::from_chars(avatar.data(), end, index);
    // ptr != end rejects text with anything after the number, which from_chars alone would accept.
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
    // Both values are copied out before deleteAll wipes them. They are put back only if both keys
    // existed, since one without the other does not identify the guest account.
    const std::string guestId = prefs.getString(StaticStrings::GuestIdKey);
    const std::string guestSecret = prefs.getString(StaticStrings::GuestSecretKey);
    prefs.deleteAll();
    if (guest) {
        prefs.setString(StaticStrings::GuestIdKey, guestId);
        prefs.setString(StaticStrings::GuestSecretKey, guestSecret);
    }
    prefs.save();

    auto& gm = GameManager::Instance();
    // The session in memory is emptied along with the stored values, so nothing of the previous
    // player shows under the next one.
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
    send(RequestType::signOut, ApiType::POST, "{}",
         answerOrFail(onFailure,
                      [onSuccess, onFailure](ApiController& c, const std::string& response) {
                          // An answer that is no error can still say the sign-out did not succeed.
                          // The stored keys are deleted only after a confirmed success, so a
                          // failed sign-out leaves the player's stored sign-in in place.
                          if (!apiresponse::parseSignoutData(response).success) {
                              if (onFailure) onFailure(StaticStrings::ServerTimeOutMessage);
                              return;
                          }
                          c.deletePlaterPrefs();
                          if (onSuccess) onSuccess();
                      }),
         failWith("The sign-out failed: ", onFailure));
}

// Removes only the listed keys, so the guest ID and secret stay stored. Unlike switchUser, it does
// not touch the session values in GameManager.
void ApiController::deletePlaterPrefs() {
    Preferences& prefs = engine().prefs();
    for (const std::string* key : {&StaticStrings::EmailKey, &StaticStrings::TokenKey, &StaticStrings::UserIdKey,
                                   &StaticStrings::IdKey, &StaticStrings::PasswordKey, &StaticStrings::UserNameKey})
        prefs.deleteKey(*key);
    prefs.save();
}

}  // namespace kestrova

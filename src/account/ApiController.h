#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "account/ApiHandler.h"
#include "account/ApiRecords.h"
#include "platform/Behaviour.h"

namespace kestrova {

// What the account flows show. The start-up scene's login screen implements
// it and registers with ApiController::setView; while none is registered
// (the menu scene) nothing is shown.
class AccountView {
public:
    virtual ~AccountView() = default;
    // The e-mail sign-in dialog shown, its error text showing `text`.
    virtual void showSignInError(const std::string& text) = 0;
    // The sign-up dialog shown, its error text showing `text`.
    virtual void showSignUpError(const std::string& text) = 0;
    // An e-mail sign-in (or sign-up) is on its way: its dialog says so until
    // the answer shows an error or hides the dialog.
    virtual void showSignInWaiting() = 0;
    virtual void showSignUpWaiting() = 0;
    virtual void hideSignInDialog() = 0;
    virtual void hideSignUpDialog() = 0;
    // The login screen (Facebook and guest buttons) hidden.
    virtual void hideLoginScreen() = 0;
    // A stored token is being tried: the login screen hidden, the loading text shown.
    virtual void showLoading() = 0;
    // The start-up fetch failed (time-out, network, an answer that does not
    // map): the login canvas again with `text`, offline play reachable. The
    // stored token stays for the next start.
    virtual void showLoginAgain(const std::string& text) = 0;
};

// What the account flows ask of the Facebook manager (for a player whose
// route is "Facebook" and whose avatar index is 0); it implements this and
// registers with ApiController::setFacebook.
class AccountFacebook {
public:
    virtual ~AccountFacebook() = default;
    // The Facebook session is open (the manager's `LoggedIn`).
    virtual bool facebookLoggedIn() const = 0;
    // Log in to Facebook without linking the account (`FBLoginWithoutLink`).
    virtual void facebookLoginWithoutLink() = 0;
    // Download the player's Facebook picture (`getMyProfilePicture`).
    virtual void facebookProfilePicture() = 0;
};

// The account flows: sign-in, sign-up, social and guest sign-in, profile
// fetch and update, coins update, user switch. Each flow sends through the
// ApiHandler and returns at once: the frame loop never waits for the
// network. The answer is handled on the main thread in a later frame; what
// the player sees then goes through the registered AccountView, and a
// successful sign-in or start-up fetch loads "MenuScene". No flow throws for
// a failed exchange (only a programming error, such as a missing ApiHandler,
// throws std::logic_error). Answers are copied into the GameManager session;
// the token and the sign-in route ("LoggedType") are stored together after
// a successful sign-in only. Answers are never logged: they carry the token.
// Put it on a node kept across scenes, together with the ApiHandler; reached
// through `instance` or the session's `apiController`.
class ApiController : public Behaviour {
public:
    using SignupData = apiresponse::SignupData;
    using ProfileDetails = apiresponse::ProfileDetails;
    using ErrorMsg = apiresponse::ErrorMsg;
    using SignoutData = apiresponse::SignoutData;
    // `ok` false: the request failed or the backend answered an error.
    using Done = std::function<void(bool ok)>;
    // The reason to show when a social or guest sign-in failed.
    using Failure = std::function<void(const std::string& reason)>;

    static inline Ref<ApiController> instance;
    bool infoFetched = false;

    // The social types the backend takes.
    static constexpr const char* kSocialFacebook = "facebook";
    static constexpr const char* kSocialGuest = "guest";

    void awake() override;

    void setView(Object& owner, AccountView& view);
    void setFacebook(Object& owner, AccountFacebook& facebook);

    // The longest nick name, in characters: the backend's limit too, and
    // what every name field takes and every name text has room for.
    static constexpr std::size_t kNickNameLimit = 20;

    // The e-mail input check: the e-mail pattern over the whole text, a
    // password of at least 6 characters, a nick name of 1 to kNickNameLimit.
    static bool isValidEmail(const std::string& email);
    static bool isValidSignIn(const std::string& email, const std::string& password);
    static bool isValidSignUp(const std::string& email, const std::string& password, const std::string& nickname);

    // The dialogs' buttons: the input check ("Invalid input specified" in
    // the dialog when it fails), then onLogin / onSignUp.
    void LoginAccountWithID(const std::string& email, const std::string& password);
    void RegisterNewAccountWithID(const std::string& email, const std::string& password, const std::string& nickname);

    // E-mail sign-in and sign-up; a failed exchange shows "Server time out!!"
    // in the dialog, a backend error its reason. Success stores "Token" and
    // "LoggedType" = "Email" and loads "MenuScene".
    void onLogin(const std::string& email, const std::string& password);
    void onSignUp(const std::string& email, const std::string& password, const std::string& nickname);
    // A forgotten password: the e-mail, the one-time code the server's
    // operator gave and a new password (the sign-in's input check). Success
    // signs in as onLogin does; a refusal or a failed exchange calls
    // `onFailure` with the reason to show.
    void onResetPassword(const std::string& email, const std::string& code, const std::string& password,
                         Failure onFailure);

    // Social sign-in: "facebook" (the Facebook user id and access token) or
    // "guest" (this device's "GuestID" and "GuestSecret" as id and token).
    // Success stores "Token" and "LoggedType" ("Facebook" or "Guest"), calls
    // `onSuccess` and loads "MenuScene". An error answer or a failed exchange
    // stores nothing, changes no session value and calls `onFailure` with
    // the reason to show (the backend's reason, or "Server time out!!").
    void onSocialLogin(const std::string& socialType, const std::string& socialID, const std::string& access_token,
                       const std::string& email, const std::string& fullName, std::function<void()> onSuccess,
                       Failure onFailure);

    // Profile fetch with the session token. onFetchDetails: the start-up
    // fetch (getDetails; success loads "MenuScene", an error answer shows
    // its reason through showSignInError, a failed exchange or an answer that
    // does not map calls showLoginAgain("Server time out!!"); the stored
    // token stays either way). onFetchDetailsMenu: the menu's refresh
    // (getDetailsMenu; session values only, failures silent).
    void onFetchDetails();
    void onFetchDetailsMenu(Done done = {});

    // Nick name and avatar; an empty one is left out (JSON null). Success
    // calls the session's profileController->afterUpdateProfile(); a refusal
    // calls `onFailure` with the backend's reason, a failed exchange with
    // "Server time out!!".
    void onUpdateProfile(const std::string& nick_name, const std::string& avatar, Done done = {},
                         Failure onFailure = {});
    // Sends the absolute total `coins` (decimal text); success refreshes the
    // profile by onFetchDetails.
    void onUpdateCoins(const std::string& coins, Done done = {});
    // A purchase (negative `count`) or a reward: the total comes from a fresh
    // profile fetch made right before the update, never from the session's
    // copy; refused (done(false), nothing sent) when that fetch fails or the
    // total would fall below 0.
    void addCoinsRequest(std::int64_t count, Done done = {});

    // Leaves the account: every stored preference removed except this
    // device's guest account, and the session's token, user id, name,
    // counters, avatar and Facebook fields cleared. The caller then loads
    // "LoginSplash".
    void switchUser();
    // Revokes the session token at the backend. An answer with `success`
    // true removes the stored account keys (deletePlaterPrefs) and calls
    // `onSuccess`; anything else (an error answer, `success` false, an answer
    // that does not map, a failed exchange) leaves every stored value and
    // calls `onFailure` with the reason to show.
    void onSignout(std::function<void()> onSuccess = {}, Failure onFailure = {});
    // The sign-out clean-up: "Email", "Token", "UserID", "ID", "Password",
    // "UserName"; this device's guest id and secret stay.
    void deletePlaterPrefs();

    // Response handlers, in the transport's callback form.
    void getLoginData(RequestType requestType, const std::string& response, bool isShowErrorMessage);
    void getSignUpData(RequestType requestType, const std::string& response, bool isShowErrorMessage);
    void getDetails(RequestType requestType, const std::string& response, bool isShowErrorMessage);
    void getDetailsMenu(RequestType requestType, const std::string& response, bool isShowErrorMessage);
    void getProfileData(RequestType requestType, const std::string& response, bool isShowErrorMessage);
    void getCoinsData(RequestType requestType, const std::string& response, bool isShowErrorMessage);

    // The avatar index a profile's `avatar` names: its decimal value when it
    // is an entry of a table of `tableSize`; 0 (the Facebook picture signal)
    // for "fb", and, with a log line, for anything else.
    static int avatarIndexOf(const std::string& avatar, int tableSize);

private:
    AccountView* view() const;
    AccountFacebook* facebook() const;
    ApiHandler& handler() const;
    using Handler = void (ApiController::*)(RequestType, const std::string&, bool);
    void send(RequestType type, ApiType verb, std::string body, ApiCallback callback, ApiFailureCallback onFailure);
    // A dialog's POST: `waiting` while it is on its way; no body (text that
    // is not UTF-8) shows "Invalid input specified", a failed exchange
    // "Server time out!!", through `show`.
    void sendFromDialog(RequestType type, std::optional<std::string> body, Handler onAnswer, const char* what,
                        void (AccountView::*show)(const std::string&), void (AccountView::*waiting)());
    // A profile PUT; no body is done(false) with nothing sent.
    void sendUpdate(std::optional<std::string> body, Handler onAnswer, const char* what, Done done);
    // The answer to `onAnswer` while this controller lives; then `done` learns
    // whether it was no error answer.
    ApiCallback answerTo(Handler onAnswer, Done done = {});
    // An error answer's reason to `onFailure`; any other answer to `onAnswer`.
    ApiCallback answerOrFail(Failure onFailure, std::function<void(ApiController&, const std::string&)> onAnswer);
    // A failed exchange: a log line led by `what`, then "Server time out!!"
    // to `onFailure` (while this controller lives), or done(false).
    ApiFailureCallback failWith(std::string what, Failure onFailure);
    static ApiFailureCallback failDone(const char* what, Done done);
    // The session values every sign-in and fetch writes; `withGamePlayed` for the fetches.
    void takeToken(const SignupData& data, const std::string& loggedType);
    void signedIn(const SignupData& data, const std::string& loggedType);
    void writeProfile(const SignupData& data, bool withGamePlayed);
    void setAvatarSprite(const std::string& avatar);
    void storeSignIn(const std::string& loggedType);
    bool facebookRoute() const;

    Ref<Object> viewOwner_;
    AccountView* view_ = nullptr;
    Ref<Object> facebookOwner_;
    AccountFacebook* facebook_ = nullptr;
};

}  // namespace kestrova

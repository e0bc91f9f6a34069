/*
 * Runs the sign-in screens and signs the player in through Facebook's device code or as a guest,
 * then loads the Facebook name and picture. Facebook calls that may wait go through exchange(),
 * which does the work on the ApiHandler worker and hands the result to a second function. A device
 * login passes from FBLogin to loginStarted, then round pollLogin and pollAnswered until
 * AuthCallback gives the token to ApiController. loginAttempt_ numbers the attempts, so an answer
 * to an abandoned one is dropped. The remaining methods switch dialogs and texts, and the last two
 * open a game.
 */
#include "account/FacebookManager.h"

#include <sys/random.h>

#include <algorithm>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "account/ApiController.h"
#include "account/ApiHandler.h"
#include "menu/InitMenuScript.h"
#include "online/PlayFabManager.h"
#include "online/SetMyData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {

// Scene references may be unset; this helper and the two below skip those, so callers need no
// tests of their own.
void show(const Ref<Node>& node, bool on) {
    if (node) node->setActive(on);
}

void setText(const Ref<Node>& node, const std::string& text) {
    if (!node) return;
    if (auto* t = node->get<Text>()) t->text = text;
}

void clear(const Ref<InputField>& field) {
    if (field) field->setText("");
}

// A secret made by the kernel's generator, never by the game's seeded one.
std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so each round continues behind those already
    // received. An error or a zero count throws rather than returning a weaker secret.
    while (got < bytes) {
        const ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n <= 0) throw std::runtime_error("the system gave no random bytes");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Each byte becomes two digits: 0xAF gives index 10, 'a', then index 15, 'f'. The type must be
    // unsigned, as a negative char would shift to a negative index. 16 bytes thus make the 32
    // characters GuestLogin expects of an id, and 32 bytes the 64 of a secret.
    for (unsigned char c : raw) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The address in picture.data.url of a picture answer, or nothing.
std::string pictureUrl(const std::string& raw) {
    // With exceptions turned off, bad JSON gives a discarded value, which is no object and ends in
    // the empty result. Each level is checked for its type before the next is looked up.
    const auto doc = nlohmann::json::parse(raw, nullptr, false);
    if (!doc.is_object()) return {};
    const auto picture = doc.find("picture");
    if (picture == doc.end() || !picture->is_object()) return {};
    const auto data = picture->find("data");
    if (data == picture->end() || !data->is_object()) return {};
    const auto url = data->find("url");
    return url != data->end() && url->is_string() ? url->get<std::string>() : std::string();
}

}  // namespace

// Returns false when there is no worker; `then` will not run in that case, so a caller that
// changed the screen or set a flag must undo it. `work` should not touch the manager, which may be
// gone by the time it runs; the callers capture the platform's objects instead. `then` may use the
// manager, because self is tested just before it is called.
template <class Work, class Then>
bool FacebookManager::exchange(Work work, Then then) {
    ApiHandler* handler = ApiHandler::apiHandler.get();
    if (!handler) {
        // Offline play has no account objects: nothing is asked of Facebook there.
        Log::info("No account worker: the Facebook exchange is not made");
        return false;
    }
    handler->runOnWorker([self = Ref<FacebookManager>(this), work = std::move(work),
                          then = std::move(then)]() mutable -> std::function<void()> {
        auto result = work();
        return [self, then = std::move(then), result = std::move(result)]() mutable {
            if (self) then(std::move(result));
        };
    });
    return true;
}

void FacebookManager::awake() {
    Log::info("FBManager awake");
    auto& gm = GameManager::Instance();
    gm.facebookManager = this;
    registerWithAccounts();
    // The flag lives in the session, not in this object, so a manager made again by a later scene
    // does not repeat the initialisation.
    if (!gm.logged) {
        fbInitCall();
        gm.logged = true;
    }
}

void FacebookManager::registerWithAccounts() {
    // The account controller may not exist yet when awake runs, which is why start registers
    // again; a second registration passes the same objects.
    if (ApiController* api = ApiController::instance.get()) {
        api->setView(*this, *this);
        api->setFacebook(*this, session_);
    }
}

void FacebookManager::start() {
    Log::info("FBManager start");
    auto& gm = GameManager::Instance();
    gm.facebookManager = this;
    registerWithAccounts();
    engine().device().keepScreenAwake(true);
    if (!FbLoginButton) FbLoginButton = engine().find("FbLoginButton");
}

void FacebookManager::fbInitCall() {
    Facebook& facebook = engine().facebook();
    // init() is tried only if the SDK is not up already. If it fails, initSession() is not reached
    // and LoggedIn keeps its value.
    if (facebook.isInitialized() || facebook.init()) {
        facebook.activateApp();
        initSession();
    } else {
        Log::info("Failed to Initialize the Facebook SDK");
    }
}

void FacebookManager::initSession() {
    auto& gm = GameManager::Instance();
    const std::string type = engine().prefs().getString(StaticStrings::LoggedTypeKey);
    if (type == StaticStrings::LoggedTypeFacebook) {
        // Index 0 stands for the Facebook picture on a Facebook account; with another index the
        // player has chosen a table picture, and nothing is fetched.
        if (gm.playerAvatarIndex == 0) getMyProfilePicture(gm.UserID);
        LoggedIn = true;
    } else if (type == StaticStrings::LoggedTypeGuest || type == StaticStrings::LoggedTypeEmailAccount) {
        // The guest's account is signed in by its stored token like any other.
        LoggedIn = true;
    }
}

void FacebookManager::FBLogin() {
    Preferences& prefs = engine().prefs();
    // LoggedIn decides between two routes: without it a new device login starts, with it the
    // stored token is used to fetch the profile and Facebook is not asked.
    if (!LoggedIn) {
        Facebook& facebook = engine().facebook();
        if (!facebook.isInitialized() && !facebook.init()) {
            showLoginCanvas(StaticStrings::FacebookNotConfiguredMessage);
            return;
        }
        // The buttons stay off during the attempt. Each way out has to turn them on again:
        // showLoginCanvas, cancelFacebookLogin and the early return of AuthCallback do so.
        setLoginButtons(false);
        struct Started {
            std::optional<FacebookDeviceCode> code;
            std::string error;
        };
        // The lambda keeps this number by value. If the player cancels attempt 1, the counter
        // moves to 2 and the late answer, still carrying 1, is ignored.
        const int attempt = ++loginAttempt_;
        const bool sent = exchange(
            [facebook = engine().platform().facebook] {
                Started s;
                const std::vector<std::string> permissions(std::begin(kPermissions), std::end(kPermissions));
                s.code = facebook->startLogin(permissions, s.error);
                return s;
            },
            [this, attempt](const Started& s) { loginStarted(attempt, s.code, s.error); });
        if (!sent) showLoginCanvas(StaticStrings::ServerTimeOutMessage);
        return;
    }
    if (prefs.hasKey(StaticStrings::TokenKey)) {
        GameManager::Instance().token = prefs.getString(StaticStrings::TokenKey);
        if (auto* api = ApiController::instance.get()) api->onFetchDetails();
    }
}

void FacebookManager::loginStarted(int attempt, const std::optional<FacebookDeviceCode>& code,
                                   const std::string& error) {
    if (attempt != loginAttempt_) return;
    if (!code) {
        Log::warning("Facebook login could not start: ", error);
        showLoginCanvas(error);
        return;
    }
    if (facebookUserCode) facebookUserCode->text = code->userCode;
    if (facebookAddress) facebookAddress->text = code->verificationUri;
    show(facebookCodeDialog, true);
    pollInterval_ = code->intervalSeconds;
    // The deadline is fixed here, once per attempt. A code received at time 100 that lasts 900
    // seconds may be polled up to time 1000; with an interval of 5 the first poll comes at 105.
    pollUntil_ = engine().time() + code->expiresInSeconds;
    poll_ = after(pollInterval_, [this] { pollLogin(); });
}

// One poll at a time: the next is timed from this one's answer.
void FacebookManager::pollLogin() {
    struct Polled {
        FacebookPollState state;
        std::string error;
        FacebookAccessToken token;
    };
    const int attempt = loginAttempt_;
    exchange(
        [facebook = engine().platform().facebook] {
            Polled p;
            p.state = facebook->pollLogin(p.error);
            // The token is read in the same worker job that saw the login succeed, so state and
            // token reach the game together.
            if (p.state == FacebookPollState::LoggedIn) p.token = facebook->currentAccessToken();
            return p;
        },
        [this, attempt](Polled p) {
            if (attempt != loginAttempt_) return;
            // Stored after the attempt check, so an abandoned login cannot replace the token, and
            // before pollAnswered, which leads to AuthCallback and its use of token_.
            if (p.state == FacebookPollState::LoggedIn) token_ = std::move(p.token);
            pollAnswered(attempt, p.state, p.error);
        });
}

void FacebookManager::pollAnswered(int attempt, FacebookPollState state, const std::string& error) {
    switch (state) {
        case FacebookPollState::Pending:
            break;
        case FacebookPollState::SlowDown:
            // The longer interval holds for the rest of this attempt; loginStarted sets it afresh
            // for the next.
            pollInterval_ += 5;
            break;
        case FacebookPollState::LoggedIn:
            finishPolling();
            AuthCallback();
            return;
        case FacebookPollState::Expired:
        case FacebookPollState::Denied:
        case FacebookPollState::Failed:
            finishPolling();
            Log::info("User cancelled login");
            showLoginCanvas(error);
            return;
    }
    // Looks ahead to the next poll instead of waiting for it: with a deadline of 1000 and an
    // interval of 5, an answer at 997 ends the login, since 1002 is too late. A poll falling
    // exactly on 1000 is still made.
    if (engine().time() + pollInterval_ > pollUntil_) {
        abandonLogin();
        finishPolling();
        Log::info("User cancelled login");
        showLoginCanvas("The Facebook code has expired. Please try again.");
        return;
    }
    // The attempt is compared again when the timer fires, as the login may have been cancelled
    // during the wait.
    poll_ = after(pollInterval_, [this, attempt] {
        if (attempt == loginAttempt_) pollLogin();
    });
}

void FacebookManager::abandonLogin() {
    // Raising the number makes all answers still on their way stale, even where no worker exists
    // to carry out the cancel below.
    ++loginAttempt_;
    exchange(
        [facebook = engine().platform().facebook] {
            facebook->cancelLogin();
            // exchange() stores what the work returns, so the job must give some value; the 0 is
            // not used.
            return 0;
        },
        [](int) {});
}

void FacebookManager::finishPolling() {
    // Stops the waiting timer only. A poll already on the worker still answers, and is sorted out
    // by its attempt number.
    cancel(poll_);
    show(facebookCodeDialog, false);
}

void FacebookManager::cancelFacebookLogin() {
    abandonLogin();
    finishPolling();
    Log::info("User cancelled login");
    setLoginButtons(true);
}

void FacebookManager::AuthCallback() {
    ApiController* api = ApiController::instance.get();
    // Without a token or an account controller there is nothing to hand over, so the login ends
    // here with the buttons on and no message.
    if (token_.tokenString.empty() || !api) {
        setLoginButtons(true);
        Log::info("User cancelled login");
        return;
    }
    const FacebookAccessToken& token = token_;
    // Nothing is kept unless the backend takes the login; a refusal or a
    // failed exchange ends the sequence here, with its reason shown.
    api->onSocialLogin(
        ApiController::kSocialFacebook, token.userId, token.tokenString, "", "", [this] { afterSignIn(); },
        [this](const std::string& reason) { showLoginCanvas(reason); });
}

// Runs once the backend has accepted the login, so the Facebook id reaches the preferences only
// for an accepted account. When an account is being linked, the loading canvas is left out and the
// present screen stays. initSession may ask for the picture again; pictureAsked_ or pictureUrl_
// stops the repeat.
void FacebookManager::afterSignIn() {
    auto& gm = GameManager::Instance();
    gm.facebookIDMy = token_.userId;
    Preferences& prefs = engine().prefs();
    prefs.setString(StaticStrings::FacebookIdKey, gm.facebookIDMy);
    prefs.save();
    callApiToGetName();
    getMyProfilePicture(gm.facebookIDMy);
    LoggedIn = true;
    if (!gm.LinkFbAccount) showLoadingCanvas();
    initSession();
}

void FacebookManager::GuestLogin() {
    ApiController* api = ApiController::instance.get();
    if (!api) {
        showLoginCanvas(StaticStrings::ServerTimeOutMessage);
        return;
    }
    // The guest's account is bound to a secret made on this device: the same
    // device signs in to the same account again, even without its token.
    Preferences& prefs = engine().prefs();
    std::string id = prefs.getString(StaticStrings::GuestIdKey);
    std::string secret = prefs.getString(StaticStrings::GuestSecretKey);
    // Id and secret belong together, so if either has the wrong length both are made anew: a
    // stored id of 32 characters with an empty secret is replaced as well.
    if (id.size() != 32 || secret.size() != 64) {
        id = randomHex(16);
        secret = randomHex(32);
        prefs.setString(StaticStrings::GuestIdKey, id);
        prefs.setString(StaticStrings::GuestSecretKey, secret);
        // Saved before the backend hears of the pair. If saving fails, both keys are removed
        // again, so a later try does not take the unsaved pair from the preferences.
        if (!prefs.save()) {
            // An account whose secret is kept nowhere could never be signed into again.
            prefs.deleteKey(StaticStrings::GuestIdKey);
            prefs.deleteKey(StaticStrings::GuestSecretKey);
            showLoginCanvas(StaticStrings::GuestNotKeptMessage);
            return;
        }
    }
    setLoginButtons(false);
    setLoginMessage("");
    show(signingInText, true);
    api->onSocialLogin(
        ApiController::kSocialGuest, id, secret, "", "",
        [this] {
            show(signingInText, false);
            LoggedIn = true;
            showLoadingCanvas();
        },
        [this](const std::string& reason) { guestSignInFailed(reason); });
}

void FacebookManager::guestSignInFailed(const std::string& reason) {
    show(signingInText, false);
    // The player may have opened a dialog while the guest sign-in was running. showLoginCanvas
    // would close it, so in that case only the buttons and the message are updated.
    for (const Ref<Node>& d : {idLoginDialog, idRegisterDialog, forgetPasswordDialog}) {
        if (d && d->active()) {
            setLoginButtons(true);
            setLoginMessage(reason);
            return;
        }
    }
    showLoginCanvas(reason);
}

void FacebookManager::FBLoginWithoutLink() {
    // Cleared before the login starts, because afterSignIn reads it to decide whether the loading
    // canvas is shown.
    GameManager::Instance().LinkFbAccount = false;
    if (engine().facebook().isInitialized())
        FBLogin();
    else
        fbInitCall();
}

void FacebookManager::callApiToGetName() {
    // The answer function captures nothing: it writes to the session and the menu's text only. An
    // error, bad JSON or a missing name leaves the session's name as it was.
    exchange(
        [facebook = engine().platform().facebook] { return facebook->graphRequest(kNameQuery); },
        [](const FacebookGraphResult& result) {
            if (!result.error.empty()) {
                Log::warning("Facebook name not read: ", result.error);
                return;
            }
            const auto doc = nlohmann::json::parse(result.rawResult, nullptr, false);
            if (!doc.is_object()) return;
            const auto name = doc.find("name");
            if (name == doc.end() || !name->is_string()) return;
            // The nick name the player chose with the backend comes first.
            auto& gm = GameManager::Instance();
            if (!gm.nameMy.empty()) return;
            gm.nameMy = name->get<std::string>();
            // The answer may come after the menu has shown the (empty) name.
            if (gm.playerName) gm.playerName->text = gm.nameMy;
        });
}

void FacebookManager::getMyProfilePicture(const std::string&) {
    // The sign-in and the menu's profile answer may both ask: once at a time.
    if (pictureAsked_) return;
    // Takes the result of exchange(), so without a worker the flag stays false and a later call
    // can ask again. The id parameter is unnamed because the query is fixed.
    pictureAsked_ = exchange(
        [facebook = engine().platform().facebook] { return facebook->graphRequest(kPictureQuery); },
        [this](const FacebookGraphResult& result) {
            // Cleared before the checks, so that an answer with an error or no address does not
            // block the next request.
            pictureAsked_ = false;
            if (!result.error.empty()) {
                Log::warning("Error retreiving image: ", result.error);
                return;
            }
            const std::string url = pictureUrl(result.rawResult);
            if (url.empty()) return;
            GameManager::Instance().avatarMyUrl = url;
            loadImageMy(url);
        });
}

void FacebookManager::loadImageMy(const std::string& url) {
    // The sign-in, the session start and the profile answer may all ask for
    // the same picture: it is downloaded once.
    if (url == pictureUrl_) return;
    // Noted before the download starts, so requests for the same address are also dropped while it
    // is running. Failure, or no worker, clears it again; otherwise that address could not be
    // tried a second time.
    pictureUrl_ = url;
    struct Loaded {
        std::optional<std::string> sprite;
        std::string error;
    };
    const bool sent = exchange(
        [pictures = engine().platform().pictures, url] {
            Loaded l;
            l.sprite = pictures->load(url, l.error);
            return l;
        },
        [this](const Loaded& l) {
            if (!l.sprite) {
                // The avatar the player has stays; nothing else shows the failure.
                Log::warning("The Facebook picture could not be loaded: ", l.error);
                pictureUrl_.clear();
                return;
            }
            auto& gm = GameManager::Instance();
            // Both fields get the same sprite on purpose: EditProfileController::savedAvatar
            // compares them to tell that the Facebook picture is the one in use.
            gm.avatarMy = *l.sprite;
            gm.facebookAvatar = *l.sprite;
            if (gm.initMenuScript && gm.initMenuScript->playerAvatar)
                gm.initMenuScript->playerAvatar->sprite = *l.sprite;
        });
    if (!sent) pictureUrl_.clear();
}

void FacebookManager::setLoginButtons(bool interactable) {
    // Both buttons are switched together, so a guest sign-in cannot be started from the screen
    // during a Facebook attempt, nor the other way round.
    for (const Ref<Node>& b : {facebookLoginButton, guestLoginButton})
        if (b)
            if (auto* button = b->get<Button>()) button->interactable = interactable;
}

// The common way back after a failed login: closes the splash and the dialogs, turns the buttons
// on and shows the reason. An empty message hides the message line instead of leaving it blank.
void FacebookManager::showLoginCanvas(const std::string& message) {
    show(splashCanvas, false);
    show(loadingText, false);
    show(idLoginDialog, false);
    show(idRegisterDialog, false);
    show(forgetPasswordDialog, false);
    show(facebookCodeDialog, false);
    show(loginCanvas, true);
    setLoginButtons(true);
    setLoginMessage(message);
}

void FacebookManager::setLoginMessage(const std::string& message) {
    if (!loginMessage) return;
    loginMessage->text = message;
    loginMessage->node().setActive(!message.empty());
}

// Hides the error of the previous try first, so that error and waiting sign are not seen together;
// showSignInError swaps them back.
void FacebookManager::showSignInWaiting() {
    show(loginInvalidEmailorPassword, false);
    show(loginWaiting, true);
}

void FacebookManager::showSignUpWaiting() {
    show(registerInvalidInput, false);
    show(registerWaiting, true);
}

void FacebookManager::showSignInError(const std::string& text) {
    show(loginWaiting, false);
    show(splashCanvas, false);
    // Opened again here because the splash may have taken the dialog's place; the error text is
    // part of what the player must see there.
    show(idLoginDialog, true);
    setText(loginInvalidEmailorPassword, text);
    show(loginInvalidEmailorPassword, true);
}

void FacebookManager::showSignUpError(const std::string& text) {
    show(registerWaiting, false);
    show(splashCanvas, false);
    show(idRegisterDialog, true);
    setText(registerInvalidInput, text);
    show(registerInvalidInput, true);
}

// Leaves the typed text in the fields, unlike CloseLoginDialog, which empties them.
void FacebookManager::hideSignInDialog() {
    show(loginWaiting, false);
    show(idLoginDialog, false);
}

void FacebookManager::hideSignUpDialog() {
    show(registerWaiting, false);
    show(idRegisterDialog, false);
}

void FacebookManager::hideLoginScreen() { show(loginCanvas, false); }

// Differs from showLoadingCanvas in also showing the loading text.
void FacebookManager::showLoading() {
    show(loginCanvas, false);
    show(splashCanvas, true);
    show(loadingText, true);
}

void FacebookManager::showLoginAgain(const std::string& text) { showLoginCanvas(text); }

void FacebookManager::IDLoginButtonPressed() {
    show(idLoginDialog, true);
    show(loginCanvas, false);
}

void FacebookManager::showRegisterDialog() {
    show(idRegisterDialog, true);
    show(idLoginDialog, false);
}

void FacebookManager::showForgetPasswordDialog() {
    // The dialog must be shown before showResetInstructions is called, since that returns without
    // doing anything while the dialog is inactive.
    show(forgetPasswordDialog, true);
    show(idLoginDialog, false);
    showResetInstructions();
}

void FacebookManager::showResetInstructions() {
    if (!forgetPasswordDialog || !forgetPasswordDialog->active()) return;
    setText(resetPasswordInformationText, StaticStrings::PasswordResetMessage);
    show(resetPasswordInformationText, true);
}

void FacebookManager::CloseLoginDialog() {
    show(loginCanvas, true);
    show(idLoginDialog, false);
    show(loginInvalidEmailorPassword, false);
    show(loginWaiting, false);
    // The fields are emptied so that an address or password typed earlier does not reappear when
    // the dialog is next opened.
    clear(loginEmail);
    clear(loginPassword);
}

void FacebookManager::CloseRegisterDialog() {
    // Goes back to the sign-in dialog, from which registration was opened, and not to the login
    // canvas as the other two close methods do.
    show(idLoginDialog, true);
    show(idRegisterDialog, false);
    show(registerInvalidInput, false);
    show(registerWaiting, false);
    clear(regiterEmail);
    clear(registerPassword);
    clear(registerNickname);
}

void FacebookManager::CloseForgetPasswordDialog() {
    show(loginCanvas, true);
    show(forgetPasswordDialog, false);
    show(resetPasswordInformationText, false);
    clear(resetPasswordEmail);
    clear(resetPasswordCode);
    clear(resetPasswordNew);
}

void FacebookManager::showLoadingCanvas() {
    show(splashCanvas, true);
    show(loginCanvas, false);
}

void FacebookManager::resetPassword() {
    const std::string code = resetPasswordCode ? resetPasswordCode->text : std::string();
    ApiController* api = ApiController::instance.get();
    const Ref<FacebookManager> self = this;
    // Holds a Ref and tests it because the backend's reason may arrive after this manager is gone.
    auto say = [self](const std::string& text) {
        if (!self) return;
        setText(self->resetPasswordInformationText, text);
        show(self->resetPasswordInformationText, true);
    };
    // Without a code nothing is sent and the instructions are shown again. The address and the new
    // password are passed on as typed, an unset field as an empty string.
    if (code.empty() || !api) {
        showResetInstructions();
        return;
    }
    say(StaticStrings::PasswordResettingMessage);
    // Success signs in and opens the menu; a refusal is said here.
    api->onResetPassword(resetPasswordEmail ? resetPasswordEmail->text : std::string(), code,
                         resetPasswordNew ? resetPasswordNew->text : std::string(), say);
}

namespace {
// The lobby's header and opening, on the session's lobby object.
void openLobby() {
    auto& gm = GameManager::Instance();
    SetMyData* lobby = gm.matchPlayerObject ? gm.matchPlayerObject->get<SetMyData>() : nullptr;
    // A missing lobby is only logged: both callers go on to start their game without the header.
    if (!lobby) return Log::warning("No lobby in this scene: the table starts without one");
    lobby->MatchPlayer();
    lobby->setBackButton(true);
}
}  // namespace

void FacebookManager::startRandomGame() {
    openLobby();
    auto& gm = GameManager::Instance();
    // Set before the start call, so the mode is already right when playfabManager begins;
    // startOfflineGame keeps the same order.
    gm.isOfflineMode = false;
    if (gm.playfabManager) gm.playfabManager->JoinRoomAndStartGame();
}

void FacebookManager::startOfflineGame() {
    openLobby();
    auto& gm = GameManager::Instance();
    gm.isOfflineMode = true;
    if (gm.playfabManager) gm.playfabManager->StartGameWithBotsOffline();
}

}  // namespace kestrova

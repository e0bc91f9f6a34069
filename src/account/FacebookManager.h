#pragma once
#include <optional>
#include <string>

#include "account/ApiController.h"
#include "platform/Behaviour.h"
#include "platform/Components.h"
#include "session/GameManager.h"

namespace kestrova {

// The login screen of the start-up scene and the player's Facebook session:
// Facebook's Login for Devices (a code shown here, typed on another device,
// polled until granted or given up), the social sign-in with the backend,
// the Facebook name and picture, the guest sign-in, and the panel changes
// of the login screen. It is what the account flows show on (AccountView).
// Every exchange with the Graph API and every picture download runs on the
// account worker (ApiHandler), so a slow Graph never holds a frame up.
// Kept across scenes; a start-up scene built again hands it its new screen
// objects.
class FacebookManager : public Behaviour, public AccountView {
public:
    static inline const char* const kPermissions[] = {"public_profile", "email", "user_friends"};
    static constexpr const char* kNameQuery = "me?fields=name,email";
    static constexpr const char* kPictureQuery = "/me?fields=picture.width(200).height(200)";

    // Screen objects of the start-up scene.
    Ref<Node> facebookLoginButton;
    Ref<Node> guestLoginButton;
    Ref<Node> FbLoginButton;
    Ref<Node> splashCanvas;
    Ref<Node> loginCanvas;
    Ref<Node> loadingText;
    Ref<Node> idLoginDialog;
    Ref<Node> idRegisterDialog;
    Ref<Node> forgetPasswordDialog;
    Ref<InputField> loginEmail;
    Ref<InputField> loginPassword;
    Ref<Node> loginInvalidEmailorPassword;  // carries a Text
    Ref<InputField> regiterEmail;
    Ref<InputField> registerPassword;
    Ref<InputField> registerNickname;
    Ref<Node> registerInvalidInput;  // carries a Text
    // Shown in the sign-in and sign-up dialogs while their request is on its way.
    Ref<Node> loginWaiting;
    Ref<Node> registerWaiting;
    Ref<InputField> resetPasswordEmail;
    // The one-time code the server's host gave, and the new password.
    Ref<InputField> resetPasswordCode;
    Ref<InputField> resetPasswordNew;
    Ref<Node> resetPasswordInformationText;  // carries a Text
    // The Login for Devices dialog: the code to type and where to type it.
    Ref<Node> facebookCodeDialog;
    Ref<Text> facebookUserCode;
    Ref<Text> facebookAddress;
    // Why the last Facebook or guest sign-in did not go through (on the login canvas).
    Ref<Text> loginMessage;
    // Shown on the login canvas while a guest sign-in waits for the backend.
    Ref<Node> signingInText;

    bool LoggedIn = false;

    void awake() override;
    void start() override;

    void fbInitCall();
    void FBLogin();
    void FBLoginWithoutLink();
    void GuestLogin();
    // Gives up the Facebook login being waited for (the code dialog's cancel).
    void cancelFacebookLogin();
    void getMyProfilePicture(const std::string& userID);
    void callApiToGetName();
    void loadImageMy(const std::string& url);

    void IDLoginButtonPressed();
    void showRegisterDialog();
    void showForgetPasswordDialog();
    void CloseLoginDialog();
    void CloseRegisterDialog();
    void CloseForgetPasswordDialog();
    void showLoadingCanvas();
    // The forgotten-password dialog's text says where a code comes from.
    void showResetInstructions();
    // The forgotten-password dialog's button: with a one-time code, sets the
    // new password and signs in; without one, says where a code comes from.
    void resetPassword();

    // Match entry points of the table screen: the lobby opens, then a random
    // online table is asked for, or an offline table fills with bots.
    void startRandomGame();
    void startOfflineGame();


    // Shows the login canvas again, both sign-in buttons usable, with a
    // reason in its message text (none when `message` is empty).
    void showLoginCanvas(const std::string& message);

    // AccountView: the login screen as the account flows change it.
    void showSignInError(const std::string& text) override;
    void showSignUpError(const std::string& text) override;
    void showSignInWaiting() override;
    void showSignUpWaiting() override;
    void hideSignInDialog() override;
    void hideSignUpDialog() override;
    void hideLoginScreen() override;
    void showLoading() override;
    void showLoginAgain(const std::string& text) override;

private:
    // What the account flows ask of the Facebook session.
    class Session : public AccountFacebook {
    public:
        explicit Session(FacebookManager& manager) : manager_(manager) {}
        bool facebookLoggedIn() const override { return manager_.LoggedIn; }
        void facebookLoginWithoutLink() override { manager_.FBLoginWithoutLink(); }
        void facebookProfilePicture() override { manager_.getMyProfilePicture(GameManager::Instance().UserID); }

    private:
        FacebookManager& manager_;
    };

    // Runs `work` on the account worker, then `then(result)` on the main
    // thread while this manager is still there. False (nothing runs) without
    // an account worker.
    template <class Work, class Then>
    bool exchange(Work work, Then then);

    void initSession();
    void loginStarted(int attempt, const std::optional<FacebookDeviceCode>& code, const std::string& error);
    void AuthCallback();
    void pollLogin();
    void pollAnswered(int attempt, FacebookPollState state, const std::string& error);
    void finishPolling();
    // Forgets the login under way; the service hears it after any poll already sent.
    void abandonLogin();
    // The rest of the login sequence once the backend took the Facebook login.
    void afterSignIn();
    // A guest sign-in that did not go through: the reason on the login
    // canvas, which comes back unless the player has opened a dialog meanwhile.
    void guestSignInFailed(const std::string& reason);
    void setLoginButtons(bool interactable);
    // The login canvas's message; none when `message` is empty.
    void setLoginMessage(const std::string& message);
    void registerWithAccounts();

    Session session_{*this};
    TimerHandle poll_;
    double pollInterval_ = 5;
    double pollUntil_ = 0;
    int loginAttempt_ = 0;  // answers for an attempt given up are dropped
    FacebookAccessToken token_;  // the granted login's, as the worker read it
    std::string pictureUrl_;  // downloaded or on its way
    bool pictureAsked_ = false;  // the Graph is asked for the picture's address
};

}  // namespace kestrova

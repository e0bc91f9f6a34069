/*
 * Builds the start-up and login screen in code and wires it to the account flows.
 * buildLoginSplashScene first makes the routing component and the kept account and session
 * objects, then looks up the FacebookManager and passes it to one builder for each canvas or
 * dialog. Each builder creates its nodes, stores them in the manager's fields and gives the
 * buttons handlers that call back into the manager or into ApiController. The canvases and dialogs
 * start inactive, so these builders do not decide which one the player sees first. The kept
 * objects must exist before the builders run, because the builders write straight into the
 * manager.
 */
#include "app/LoginSplashScene.h"

#include <functional>
#include <initializer_list>
#include <string>

#include "account/ApiController.h"
#include "account/ApiHandler.h"
#include "account/FacebookManager.h"
#include "account/StartScriptController.h"
#include "app/OfflineMatch.h"
#include "app/SceneKit.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {

using namespace scene;

// Sets the general limits: 128 characters for a password, 254 for anything else. A caller that
// needs a tighter limit sets characterLimit again afterwards, as the nick name and the one-time
// code do.
InputField& field(Node& parent, const std::string& name, Vec2 position, const std::string& placeholder,
                  bool password) {
    Node& n = child(parent, name, position, {720, 110});
    n.add<Image>().sprite = "ui_input";
    auto& input = n.add<InputField>();
    input.placeholder = placeholder;
    input.password = password;
    input.characterLimit = password ? 128 : 254;
    return input;
}

// Starts empty and inactive. The Text is returned rather than its node, so a caller can keep
// whichever it needs: the login canvas keeps the text, the dialogs keep only the node.
Text& warning(Node& parent, const std::string& name, Vec2 position) {
    Text& t = label(parent, name, "", position, {760, 100}, 36);
    t.color = kWarning;
    t.node().setActive(false);
    return t;
}

// A soft text in a dialog's error text's place: its request is on its way.
Node& waitingText(Node& parent, const std::string& name, const std::string& text, Vec2 position) {
    Text& t = label(parent, name, text, position, {760, 100}, 36);
    t.color = kSoft;
    // Callers place this text exactly where the matching warning stands, so the two must not be
    // active together or they would be drawn over each other.
    t.node().setActive(false);
    return t.node();
}

// A dialog's error text goes as soon as the player edits one of its fields:
// it speaks of the input as it was.
void hideWhenEdited(std::initializer_list<InputField*> fields, Node& error) {
    // Each handler holds its own Ref instead of the reference parameter and tests it before use,
    // so an edit that arrives after the text is gone does nothing.
    const Ref<Node> target = error;
    for (InputField* f : fields)
        f->onValueChanged.add([target](const std::string&) {
            if (target) target->setActive(false);
        });
}

// A dialog over the login screen, hidden until a panel change shows it.
Node& dialog(Node& parent, const std::string& name, Vec2 size, const std::string& title) {
    Node& d = panel(parent, name, size, title);
    d.setActive(false);
    return d;
}

// The REST transport and the account flows, made once and kept: every
// later scene reaches them through their static instances.
void ensureAccountObjects(Engine& engine) {
    // The static instance is tested first, so coming back to this scene does not add a second
    // transport. The two objects are tested separately, and each is marked as kept only when it
    // has just been made.
    if (!ApiHandler::apiHandler) {
        Node& handler = engine.sceneRoot().addChild("ApiHandler");
        handler.add<ApiHandler>();
        engine.keepAcrossScenes(handler);
    }
    if (!ApiController::instance) {
        Node& controller = engine.sceneRoot().addChild("ApiController");
        controller.add<ApiController>();
        engine.keepAcrossScenes(controller);
    }
}

// The manager's fields are overwritten on each build, so they refer to the nodes of the scene just
// made and not to those of an earlier one.
void buildSplash(Node& root, FacebookManager& login) {
    Node& splash = child(root, "SplashCanvas", {0, 0}, {kScreenWidth, kScreenHeight});
    picture(splash, "Logo", "menu_logo", {0, -300}, {620, 420});
    goldLabel(splash, "Name", "KESTROVA", {0, 0}, {900, 120}, 104);
    Text& loading = label(splash, "LoadingText", "Loading...", {0, 420}, {800, 80}, 48);
    loading.color = kSoft;
    loading.node().setActive(false);
    login.splashCanvas = splash;
    login.loadingText = loading.node();
    splash.setActive(false);
}

void buildLoginCanvas(Engine& engine, Node& root, FacebookManager& login, StartScriptController& routing) {
    Node& canvas = child(root, "LoginCanvas", {0, 0}, {kScreenWidth, kScreenHeight});
    picture(canvas, "Logo", "menu_logo", {0, -560}, {520, 350});
    goldLabel(canvas, "Name", "KESTROVA", {0, -300}, {900, 120}, 96);

    // One size for the four buttons, which stand 190 apart (-60, 130, 320, 510). With a height of
    // 150 that leaves a gap of 40 between neighbours.
    const Vec2 size{780, 150};
    Node& facebook = button(canvas, "FbLoginButton", "button_blue", {0, -60}, size, "FACEBOOK", 50, [&login] {
        login.FBLogin();
    });
    picture(facebook, "Icon", "icon_facebook", {-300, 0}, {90, 90});
    // Both bonus texts are children of their buttons, so they move and hide with them. They are
    // left empty here and handed to the routing component below.
    Text& facebookBonus = goldLabel(facebook, "FacebookBonusText", "", {300, 0}, {140, 60}, 38);
    Node& guest = button(canvas, "GuestLoginButton", "button_orange", {0, 130}, size, "PLAY AS GUEST", 50,
                         [&login] { login.GuestLogin(); });
    Text& guestBonus = goldLabel(guest, "GuestBonusText", "", {300, 0}, {140, 60}, 38);
    button(canvas, "IDLoginButton", "button_purple", {0, 320}, size, "E-MAIL SIGN IN", 50,
           [&login] { login.IDLoginButtonPressed(); });
    // Offline play needs no account: reachable when the backend is not.
    button(canvas, "OfflinePlayButton", "button", {0, 510}, size, "PLAY OFFLINE", 50,
           [&engine] { startOfflineMatch(engine, 4, MyGameMode::Classic); });
    // As wide as the buttons' row allows: a reason of two lines fits at full size.
    Text& message = warning(canvas, "LoginMessage", {0, 700});
    message.node().size = {940, 130};
    // Same place as LoginMessage: a sign-in under way and the reason for a failed one take turns
    // there.
    Node& signingIn = waitingText(canvas, "SigningInText", "Signing in...", {0, 700});

    login.loginCanvas = canvas;
    // Two manager fields refer to this one button. Anyone who replaces the button has to set both,
    // or code using the other field would act on the wrong node.
    login.facebookLoginButton = facebook;
    login.FbLoginButton = facebook;
    login.guestLoginButton = guest;
    login.loginMessage = message;
    login.signingInText = signingIn;
    routing.facebookBonusText = facebookBonus;
    routing.guestBonusText = guestBonus;
    canvas.setActive(false);
}

void buildSignInDialog(Node& root, FacebookManager& login) {
    const Vec2 size{940, 1100};
    Node& d = dialog(root, "IdLoginDialog", size, "SIGN IN");
    login.idLoginDialog = d;
    login.loginEmail = field(d, "LoginEmail", {0, -280}, "E-mail", false);
    login.loginPassword = field(d, "LoginPassword", {0, -140}, "Password", true);
    login.loginInvalidEmailorPassword = warning(d, "LoginInvalidEmailorPassword", {0, -30}).node();
    // Reads the fields back through the manager, so it has to come after the assignments above;
    // before them it would get the inputs of an earlier build or none.
    hideWhenEdited({login.loginEmail.get(), login.loginPassword.get()}, *login.loginInvalidEmailorPassword);
    login.loginWaiting = waitingText(d, "LoginWaitingText", "Signing in...", {0, -30});
    // The API object and both texts are read when the button is pressed, not when it is built. The
    // request therefore carries what the fields hold at that moment, and a press without an
    // ApiController does nothing.
    button(d, "LoginButton", "button_blue", {0, 100}, {620, 130}, "SIGN IN", 50, [&login] {
        if (ApiController* api = ApiController::instance.get())
            api->LoginAccountWithID(login.loginEmail->text, login.loginPassword->text);
    });
    button(d, "ShowRegisterButton", "button_orange", {0, 260}, {620, 130}, "CREATE ACCOUNT", 50,
           [&login] { login.showRegisterDialog(); });
    button(d, "ForgetPasswordButton", "button_purple", {0, 420}, {620, 110}, "FORGOT PASSWORD?", 50,
           [&login] { login.showForgetPasswordDialog(); });
    closeButton(d, "LoginCloseButton", size, [&login] { login.CloseLoginDialog(); });
}

void buildSignUpDialog(Node& root, FacebookManager& login) {
    const Vec2 size{940, 1100};
    Node& d = dialog(root, "IdRegisterDialog", size, "CREATE ACCOUNT");
    login.idRegisterDialog = d;
    login.regiterEmail = field(d, "RegisterEmail", {0, -300}, "E-mail", false);
    login.registerPassword = field(d, "RegisterPassword", {0, -160}, "Password (6 or more)", true);
    login.registerNickname = field(d, "RegisterNickname", {0, -20}, "Nick name", false);
    // Replaces the 254 that field() sets. The profile editor and the rename dialog of the menu use
    // the same constant, so a name accepted here also fits there.
    login.registerNickname->characterLimit = ApiController::kNickNameLimit;
    login.registerInvalidInput = warning(d, "RegisterInvalidInput", {0, 100}).node();
    hideWhenEdited({login.regiterEmail.get(), login.registerPassword.get(), login.registerNickname.get()},
                   *login.registerInvalidInput);
    login.registerWaiting = waitingText(d, "RegisterWaitingText", "Creating the account...", {0, 100});
    button(d, "SignUpButton", "button_blue", {0, 260}, {620, 130}, "SIGN UP", 50, [&login] {
        if (ApiController* api = ApiController::instance.get())
            api->RegisterNewAccountWithID(login.regiterEmail->text, login.registerPassword->text,
                                          login.registerNickname->text);
    });
    closeButton(d, "RegisterCloseButton", size, [&login] { login.CloseRegisterDialog(); });
}

// One text serves for both instructions and refusals in this dialog. That is why it does not use
// hideWhenEdited: an edit must bring the instructions back instead of leaving the place empty.
void buildForgetPasswordDialog(Node& root, FacebookManager& login) {
    const Vec2 size{940, 1150};
    Node& d = dialog(root, "ForgetPasswordDialog", size, "FORGOT PASSWORD");
    login.forgetPasswordDialog = d;
    login.resetPasswordEmail = field(d, "ResetPasswordEmail", {0, -330}, "E-mail", false);
    // The code the server's host made for this address (npm run reset-password).
    login.resetPasswordCode = field(d, "ResetPasswordCode", {0, -190}, "One-time code", false);
    // The code is not a password field, so it is shown as typed and would otherwise keep the
    // general limit of 254.
    login.resetPasswordCode->characterLimit = 32;
    login.resetPasswordNew = field(d, "ResetPasswordNew", {0, -50}, "New password", true);
    Text& info = label(d, "ResetPasswordInformationText", "", {0, 120}, {780, 200}, 36);
    info.color = kSoft;
    info.node().setActive(false);
    login.resetPasswordInformationText = info.node();
    // A refusal gives way to the instructions as soon as the input changes.
    for (InputField* f : {login.resetPasswordEmail.get(), login.resetPasswordCode.get(), login.resetPasswordNew.get()})
        f->onValueChanged.add([&login](const std::string&) { login.showResetInstructions(); });
    button(d, "ResetPasswordButton", "button_blue", {0, 330}, {620, 130}, "RESET", 50, [&login] { login.resetPassword(); });
    closeButton(d, "ForgetPasswordCloseButton", size, [&login] { login.CloseForgetPasswordDialog(); });
}

// Facebook's Login for Devices: the player opens the address on a phone or
// computer and types the code; this dialog stays until the login ends.
void buildFacebookCodeDialog(Node& root, FacebookManager& login) {
    // Built without the close button of the other dialogs: CANCEL is its only button, so a player
    // who leaves through this dialog also goes through cancelFacebookLogin. The address and the
    // code are empty until the login supplies them.
    const Vec2 size{940, 900};
    Node& d = dialog(root, "FacebookCodeDialog", size, "FACEBOOK LOGIN");
    login.facebookCodeDialog = d;
    label(d, "Instructions", "On your phone or computer, open", {0, -220}, {800, 70}, 38).color = kSoft;
    Text& address = label(d, "FacebookAddress", "", {0, -130}, {820, 80}, 44);
    address.bold = true;
    login.facebookAddress = address;
    label(d, "CodeCaption", "and enter this code:", {0, -40}, {800, 70}, 38).color = kSoft;
    login.facebookUserCode = goldLabel(d, "FacebookUserCode", "", {0, 80}, {800, 130}, 96);
    button(d, "FacebookCancelButton", "button_purple", {0, 300}, {520, 120}, "CANCEL", 50,
           [&login] { login.cancelFacebookLogin(); });
}

}  // namespace

// The root gets the full design size first, and the background is the first picture added, so that
// everything built later lies in front of it.
void buildLoginSplashScene(Engine& engine, Node& root) {
    root.size = {kScreenWidth, kScreenHeight};
    GameManager::Instance();  // the session, made on first use
    picture(root, "Background", "background", {0, 0}, {kScreenWidth, kScreenHeight});
    auto& routing = child(root, "StartScript", {0, 0}, {0, 0}).add<StartScriptController>();
    ensureAccountObjects(engine);
    ensureSessionObjects(engine);
    // The result of the lookup is dereferenced without a test, so ensureSessionObjects must have
    // run before this line and the node name must stay the same.
    FacebookManager& login = *engine.find("FacebookManager")->get<FacebookManager>();

    // The dialogs come after both canvases, so as later children of the root they lie over the
    // login screen that opens them.
    buildSplash(root, login);
    buildLoginCanvas(engine, root, login, routing);
    buildSignInDialog(root, login);
    buildSignUpDialog(root, login);
    buildForgetPasswordDialog(root, login);
    buildFacebookCodeDialog(root, login);
}

}  // namespace kestrova

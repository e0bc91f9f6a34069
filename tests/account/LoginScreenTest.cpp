// The login screen's panel changes, tapped by node name as a person would.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "TestNames.h"
#include "account/LoginFixture.h"

namespace kestrova::test {
namespace {

// One row is one walk through the login screen. The taps run in order, and the shown, hidden and
// emptied lists are checked only once, after the last tap, so a panel that appears midway isn't
// noticed.
struct PanelCase {
    const char* what;
    std::vector<const char*> taps;
    std::vector<const char*> shown, hidden;
    std::vector<const char*> emptied;  // fields typed into before the taps, empty after
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PanelCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.what; }

// Every walk starts at the login canvas, so rows about the inner dialogs first tap their way in.
// Closing differs by dialog: sign-up goes back one level, to IdLoginDialog, while forgot-password
// goes straight to LoginCanvas.
const PanelCase kPanels[] = {
    {"EmailSignInOpensItsDialog", {"IDLoginButton"}, {"IdLoginDialog"}, {"LoginCanvas"}, {}},
    {"CreateAccountOpensTheSignUpDialog",
     {"IDLoginButton", "ShowRegisterButton"},
     {"IdRegisterDialog"},
     {"IdLoginDialog"},
     {}},
    {"ForgotPasswordOpensItsDialog",
     {"IDLoginButton", "ForgetPasswordButton"},
     {"ForgetPasswordDialog"},
     {"IdLoginDialog"},
     {}},
    {"ClosingSignInEmptiesItsFields",
     {"IDLoginButton", "LoginCloseButton"},
     {"LoginCanvas"},
     {"IdLoginDialog", "LoginInvalidEmailorPassword"},
     {"LoginEmail", "LoginPassword"}},
    {"ClosingSignUpGoesBackToSignIn",
     {"IDLoginButton", "ShowRegisterButton", "RegisterCloseButton"},
     {"IdLoginDialog"},
     {"IdRegisterDialog", "RegisterInvalidInput"},
     {"RegisterEmail", "RegisterPassword", "RegisterNickname"}},
    {"ClosingForgotPasswordGoesBackToTheLoginCanvas",
     {"IDLoginButton", "ForgetPasswordButton", "ForgetPasswordCloseButton"},
     {"LoginCanvas"},
     {"ForgetPasswordDialog", "ResetPasswordInformationText"},
     {"ResetPasswordEmail", "ResetPasswordCode", "ResetPasswordNew"}},
};

// TEST_P needs a fixture with a parameter. As a suite of its own it also runs the inherited
// SetUpTestSuite again, so these cases get their own Graph and reference servers.
class LoginPanels : public LoginFixture, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(LoginPanels, ShowAndHideAsTapped) {
    const PanelCase& c = GetParam();
    start();
    settleScreen();
    // Filled while the dialogs are still closed, which works because the nodes are looked up by
    // name whether or not they are active. Without this text the check for empty fields would pass
    // even if closing cleared nothing.
    for (const char* field : c.emptied) find(field)->get<InputField>()->setText("typed@example.com");
    // A failed tap ends the case, since the later taps depend on the dialog it should have opened.
    // The checks below use EXPECT so that one run reports every wrong panel.
    for (const char* name : c.taps) ASSERT_TRUE(tap(name)) << name;
    for (const char* name : c.shown) EXPECT_TRUE(shown(name)) << name;
    for (const char* name : c.hidden) EXPECT_FALSE(shown(name)) << name;
    for (const char* field : c.emptied) EXPECT_EQ(find(field)->get<InputField>()->text, "") << field;
}

INSTANTIATE_TEST_SUITE_P(Table, LoginPanels, ::testing::ValuesIn(kPanels),
                         caseName<::testing::TestParamInfo<PanelCase>>);

TEST_F(LoginFixture, ResetPasswordTellsThePlayerWhatToDo) {
    start();
    settleScreen();
    ASSERT_TRUE(tap("IDLoginButton"));
    ASSERT_TRUE(tap("ForgetPasswordButton"));
    ASSERT_TRUE(tap("ResetPasswordButton"));
    EXPECT_EQ(text("ResetPasswordInformationText"), StaticStrings::PasswordResetMessage);
}

// The operator's way back in: `npm run reset-password -- EMAIL` prints a
// one-time code; the forgotten-password dialog takes it with a new password.
TEST_F(LoginFixture, AnOperatorsOneTimeCodeSetsANewPasswordInTheDialog) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's database; the
    // removal clears what an earlier run with the same id left behind.
    const fs::path dir = fs::temp_directory_path() / ("kestrova-reset-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string db = (dir / "accounts.sqlite").string();
    // The default database is in memory, which the script's separate process couldn't open.
    // Settings passed here replace the defaults, so both work on the same file.
    ReferenceServer own({{"KESTROVA_DB", db}});
    // Has to come before start(), so that the game is set up with this server's address instead of
    // the suite's. TearDown() unsets the variable again.
    pointAt(own.apiUrl());
    signUpAnswer("forgot@example.org", "Ada", own.apiUrl());

    // What the operator runs in server/ (the same database).
    const std::string command = "cd '" KESTROVA_SOURCE_DIR "/server' && KESTROVA_DB='" + db +
                                "' LOG_LEVEL=silent node scripts/reset-password.js forgot@example.org";
    std::string printed;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        // A line longer than the buffer arrives in pieces, and appending joins them again. Reading
        // to the end also lets the script finish writing before pclose() waits for it.
        char buf[256];
        while (std::fgets(buf, sizeof buf, out)) printed += buf;
        ASSERT_EQ(::pclose(out), 0) << printed;
    }
    const std::string prefix = "One-time code for forgot@example.org: ";
    ASSERT_NE(printed.find(prefix), std::string::npos) << printed;
    // The code has the shape of 2222-2222-2222: three groups of four and two hyphens, 4 + 1 + 4 +
    // 1 + 4 = 14 characters.
    const std::string code = printed.substr(printed.find(prefix) + prefix.size(), 14);

    start();
    settleScreen();
    ASSERT_TRUE(tap("IDLoginButton"));
    ASSERT_TRUE(tap("ForgetPasswordButton"));
    type("ResetPasswordEmail", "forgot@example.org");
    type("ResetPasswordNew", "brand-new");
    struct Try {
        std::string code;
        const char* says;
    };
    // The two expected texts differ, so the second wait can't be met by the message left from the
    // first. Neither try may use up the real code, which has to work afterwards.
    const Try tries[] = {{"2222-2222-2222", "This code is wrong, used or expired: ask for a new one"},
                         {"", StaticStrings::PasswordResetMessage.c_str()}};
    for (const Try& t : tries) {
        SCOPED_TRACE(t.code);
        find("ResetPasswordCode")->get<InputField>()->setText(t.code);
        ASSERT_TRUE(tap("ResetPasswordButton"));
        ASSERT_TRUE(headless->runUntil([&] { return text("ResetPasswordInformationText") == t.says; }, 30))
            << text("ResetPasswordInformationText");
        EXPECT_FALSE(menuStarted());
    }
    find("ResetPasswordCode")->get<InputField>()->setText(code);
    ASSERT_TRUE(tap("ResetPasswordButton"));
    // Read before any further frame runs: the tap itself must set this text, as the server's
    // answer may replace it later.
    EXPECT_EQ(text("ResetPasswordInformationText"), StaticStrings::PasswordResettingMessage);
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 30));
    EXPECT_EQ(GameManager::Instance().nameMy, "Ada");
    EXPECT_FALSE(prefs->getString(StaticStrings::TokenKey).empty());

    // The new password signs in from another device; the code is spent.
    prefs = std::make_shared<Preferences>("");
    start();
    settleScreen();
    EXPECT_TRUE(signInByEmail("forgot@example.org", "brand-new"));
    headless.reset();
    fs::remove_all(dir);
}

// An input the check refuses is said in the dialog; nothing is stored or sent.
TEST_F(LoginFixture, ARefusedInputIsSaidInTheDialogAndStoresNoRoute) {
    start();
    settleScreen();
    ASSERT_TRUE(tap("IDLoginButton"));
    // The capital letter is the only thing wrong here; the same password passes in the other
    // sign-ins.
    find("LoginEmail")->get<InputField>()->setText("Capital@example.com");
    find("LoginPassword")->get<InputField>()->setText("secret123");
    ASSERT_TRUE(tap("LoginButton"));
    // Gives a request sent by mistake time to change the screen or the preferences before their
    // absence is checked.
    headless->advance(1);
    EXPECT_TRUE(shown("IdLoginDialog"));
    EXPECT_EQ(text("LoginInvalidEmailorPassword"), StaticStrings::InvalidInputMessage);
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
}

// A home folder that takes no file (read-only; here a folder stands where the
// preferences' temporary file goes, which stops root too): the start says so,
// and no guest account is made whose secret would be lost.
TEST_F(LoginFixture, ADeviceThatCanSaveNothingSaysSoAndMakesNoGuestAccount) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("kestrova-unwritable-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "preferences.json.tmp");
    // Replaced before start(), which hands the preferences to the engine; the fixture's default
    // keeps them in memory and would never fail to save.
    prefs = std::make_shared<Preferences>(home.string());
    start();
    settleScreen();
    ASSERT_TRUE(shown("LoginCanvas"));
    EXPECT_EQ(text("LoginMessage"), StaticStrings::PreferencesNotSavedMessage);

    ASSERT_TRUE(tap("GuestLoginButton"));
    headless->advance(1);
    EXPECT_EQ(text("LoginMessage"), StaticStrings::GuestNotKeptMessage);
    EXPECT_FALSE(menuStarted());
    EXPECT_TRUE(GameManager::Instance().token.empty()) << "no guest account was signed into";
    EXPECT_FALSE(prefs->hasKey(StaticStrings::GuestIdKey));
    // The refusal must not leave the button locked, so the player can try again.
    EXPECT_TRUE(interactable("GuestLoginButton"));

    // An account that lives on the backend is still reachable.
    signUp("unwritable@example.org", "Ada");
    EXPECT_TRUE(signInByEmail("unwritable@example.org", "secret123"));
    headless.reset();
    fs::remove_all(home);
}

// The refusal speaks of the input as it was: editing any field of the
// dialog takes it away.
TEST_F(LoginFixture, ARefusalGoesAsSoonAsTheInputIsCorrected) {
    struct Dialog {
        std::vector<const char*> open;
        std::vector<const char*> fields;
        const char* send;
        const char* error;
    };
    const Dialog dialogs[] = {
        {{"IDLoginButton"}, {"LoginEmail", "LoginPassword"}, "LoginButton", "LoginInvalidEmailorPassword"},
        {{"IDLoginButton", "ShowRegisterButton"},
         {"RegisterEmail", "RegisterPassword", "RegisterNickname"},
         "SignUpButton",
         "RegisterInvalidInput"},
    };
    for (const Dialog& d : dialogs) {
        // Each field gets a fresh start because the first edit already removes the message: two
        // fields and three make five rounds.
        for (const char* edited : d.fields) {
            SCOPED_TRACE(edited);
            start();
            settleScreen();
            for (const char* b : d.open) ASSERT_TRUE(tap(b)) << b;
            for (const char* f : d.fields) find(f)->get<InputField>()->setText("x");  // refused by the check
            ASSERT_TRUE(tap(d.send));
            ASSERT_TRUE(shown(d.error));
            EXPECT_EQ(text(d.error), StaticStrings::InvalidInputMessage);
            // The other fields still hold the refused "x", so the message has to go because of the
            // edit itself, not because the whole input became valid.
            find(edited)->get<InputField>()->setText("xy");
            EXPECT_FALSE(shown(d.error));
        }
    }
}

}  // namespace
}  // namespace kestrova::test

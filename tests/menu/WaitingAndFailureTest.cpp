// What the player sees while an exchange with the backend is under way and
// when it fails: a backend of the test's own answers as a failing or slow
// one would.
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "account/EditProfileController.h"
#include "account/LocalHttpServer.h"
#include "account/LoginFixture.h"

namespace kestrova::test {
namespace {

// Runs the game against a local HTTP server that lets the profile fetch through and fails the
// saves and sign-ins, so a test can look at the screen twice: while a request is out and after it
// has failed. SetUp registers the routes, starts the server and only then points the game at its
// address. The tests drive the headless screen by taps and run it until the failure text appears.
// Saves go through the editor and the rename dialog, sign-ins through the login canvas and its
// dialogs.
class Waiting : public LoginFixture {
protected:
    // The profile fetch works; saves get `saveStatus` (503: a failed
    // exchange) or an error answer; a guest or e-mail sign-in and a sign-up
    // wait 300 ms, then fail.
    void SetUp() override {
        LoginFixture::SetUp();
        http_.server.Get("/api/v1/users/auth/me", [](const httplib::Request&, httplib::Response& res) {
            // No save in these tests succeeds, so Ada is the name that must still stand after each
            // failure.
            res.set_content(R"({"user":{"id":7,"nick_name":"Ada","avatar":"2","coins":100}})", "application/json");
        });
        http_.server.Put("/api/v1/users/auth/update_profile", [this](const httplib::Request&, httplib::Response& res) {
            if (refuseSaves) {
                // The handler leaves the status alone, so the refusal goes out as a 200 and only
                // the error object in the body marks it. The text expected on screen is its
                // reason, not its message "m".
                res.set_content(R"({"error":{"code":422,"message":"m","reason":"Name refused here"}})",
                                "application/json");
                return;
            }
            res.status = 503;
        });
        const auto slowFailure = [](const httplib::Request&, httplib::Response& res) {
            // Without the wait the failure could arrive before a test has looked at the waiting
            // text or opened a dialog over it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.status = 503;
        };
        for (const char* path : {"social_sign_in", "sign_in", "sign_up"})
            http_.server.Post(std::string("/api/v1/users/auth/") + path, slowFailure);
        // One request per connection, so stop() has no idle kept-alive connection to wait out.
        http_.server.set_keep_alive_max_count(1);
        http_.start();
        pointAt(http_.url() + "/api/v1/");
    }
    void TearDown() override {
        // The game goes first, while the server still runs, so that no request of its own meets a
        // stopped server.
        headless.reset();
        http_.stop();
        LoginFixture::TearDown();
    }
    // Atomic because the test sets it on its own thread and a server thread reads it in the PUT
    // handler.
    std::atomic<bool> refuseSaves{false};
    LocalHttpServer http_;
};

TEST_F(Waiting, ASaveSaysItIsUnderWayThenWhyItFailedInTheEditorAndTheRenameDialog) {
    startWithToken("a-token");
    struct Case {
        bool refused;
        const char* shows;
    };
    // Each case goes through both windows in one session. With refused false the handler answers
    // 503, shown as the time-out text; with true it sends the 422 body, shown by its reason.
    for (const Case c : {Case{false, "Server time out!!"}, Case{true, "Name refused here"}}) {
        SCOPED_TRACE(c.shows);
        refuseSaves = c.refused;

        ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
        ASSERT_TRUE(tapAndWait("EditProfileButton"));
        // This tells most on the second pass, when the first has left its time-out text behind.
        EXPECT_FALSE(shown("SaveStatusText")) << "the editor opens without the last save's message";
        find("ChangeName")->get<InputField>()->setText("Grace");
        ASSERT_TRUE(tap("SaveButton"));
        EXPECT_TRUE(shown("SaveStatusText"));
        EXPECT_EQ(text("SaveStatusText"), EditProfileController::kSavingMessage);
        ASSERT_TRUE(headless->runUntil([&] { return text("SaveStatusText") == c.shows; }, 30));
        EXPECT_TRUE(shown("SaveStatusText"));
        EXPECT_TRUE(shown("EditProfileWindow")) << "the editor stays open";
        EXPECT_EQ(GameManager::Instance().nameMy, "Ada");
        // Both windows hold a node named CloseButton, so the search starts from the window that is
        // meant.
        ASSERT_TRUE(headless->tap(*find("EditProfileWindow")->find("CloseButton")));
        headless->advance(0.5);

        ASSERT_TRUE(tapAndWait("PlayerNameButton"));
        EXPECT_FALSE(shown("RenameStatusText"));
        find("InputNewName")->get<InputField>()->setText("Grace");
        ASSERT_TRUE(headless->tap(*find("ChangeNameDialog")->find("ConfirmButton")));
        EXPECT_EQ(text("RenameStatusText"), EditProfileController::kSavingMessage);
        ASSERT_TRUE(headless->runUntil([&] { return text("RenameStatusText") == c.shows; }, 30));
        EXPECT_TRUE(shown("ChangeNameDialog"));
        EXPECT_EQ(text("PlayerName"), "Ada");
        ASSERT_TRUE(headless->tap(*find("ChangeNameDialog")->find("CloseButton")));
        headless->advance(0.5);
    }
}

TEST_F(Waiting, AGuestSignInSaysItIsUnderWayAndAFailureKeepsADialogOpenedMeanwhile) {
    for (const bool openDialog : {false, true}) {
        SCOPED_TRACE(openDialog ? "e-mail dialog opened meanwhile" : "waiting on the canvas");
        start();
        settleScreen();
        ASSERT_TRUE(tap("GuestLoginButton"));
        EXPECT_TRUE(shown("SigningInText"));
        EXPECT_FALSE(interactable("GuestLoginButton"));
        // The dialog opens within the server's 300 ms wait, so the failure arrives with it already
        // up.
        if (openDialog) {
            ASSERT_TRUE(tap("IDLoginButton"));
        }
        ASSERT_TRUE(headless->runUntil(
            [this] {
                return !find("SigningInText")->active() && text("LoginMessage") == StaticStrings::ServerTimeOutMessage;
            },
            30));
        if (openDialog) {
            EXPECT_TRUE(shown("IdLoginDialog")) << "a late failure leaves the dialog the player opened";
            // Closing the dialog lets both rounds end in the same checks on the canvas: the
            // message is there and the guest button, disabled by the tap, can be used again.
            ASSERT_TRUE(tap("LoginCloseButton"));
        }
        EXPECT_TRUE(shown("LoginCanvas"));
        EXPECT_TRUE(shown("LoginMessage"));
        EXPECT_TRUE(interactable("GuestLoginButton"));
    }
}

TEST_F(Waiting, AnEmailSignInOrSignUpSaysItIsUnderWayInItsDialog) {
    struct Dialog {
        // Tapped in order; the sign-up form is reached through the sign-in dialog, hence its two
        // buttons.
        std::vector<const char*> open;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* send;
        const char* waiting;
        const char* error;
    };
    const Dialog dialogs[] = {
        {{"IDLoginButton"},
         {{"LoginEmail", "ann@example.org"}, {"LoginPassword", "secret123"}},
         "LoginButton",
         "LoginWaitingText",
         "LoginInvalidEmailorPassword"},
        {{"IDLoginButton", "ShowRegisterButton"},
         {{"RegisterEmail", "ann@example.org"}, {"RegisterPassword", "secret123"}, {"RegisterNickname", "Ann"}},
         "SignUpButton",
         "RegisterWaitingText",
         "RegisterInvalidInput"},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.send);
        start();
        settleScreen();
        for (const char* b : d.open) ASSERT_TRUE(tap(b)) << b;
        // Inside this loop text is the typed value and hides the fixture's text(), which the
        // checks below call again.
        for (const auto& [field, text] : d.typed) type(field, text);
        ASSERT_TRUE(tap(d.send));
        EXPECT_TRUE(shown(d.waiting));
        // The error has to be off here, because its appearing is what the run below takes as the
        // end of the exchange.
        EXPECT_FALSE(shown(d.error));
        ASSERT_TRUE(headless->runUntil([&] { return shown(d.error); }, 30));
        EXPECT_EQ(text(d.error), StaticStrings::ServerTimeOutMessage);
        EXPECT_FALSE(shown(d.waiting));
    }
}

}  // namespace
}  // namespace kestrova::test

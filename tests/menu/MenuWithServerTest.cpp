// The menu's saves against the real reference server: the player signs up at
// the backend, the game starts signed in and lands in the menu.
#include <gtest/gtest.h>

#include "account/ApiController.h"
#include "account/EditProfileController.h"
#include "account/LoginFixture.h"

using namespace kestrova;

namespace {

// Adds a signed-in start to the login fixture. Calling start() again within a test plays the next
// launch of the game, which shows what outlasts the session.
class MenuWithServer : public test::LoginFixture {
protected:
    // A stored sign-in of a new account; the game started with it, in the menu.
    void startSignedIn(const std::string& email, const std::string& nick) { startWithToken(signUp(email, nick)); }
    // Both names have to exist, as the results are followed directly. The parent is needed for
    // names such as "ConfirmButton" that say nothing of their dialog.
    Node& under(const std::string& parent, const std::string& name) { return *find(parent)->find(name); }
    GameManager& session() { return GameManager::Instance(); }
};

TEST_F(MenuWithServer, ChangeNameDialogRenamesOnTheBackendAndTheNextStartKeepsIt) {
    startSignedIn("rename@example.org", "Ada");
    ASSERT_EQ(text("PlayerName"), "Ada");
    ASSERT_TRUE(tapAndWait("PlayerNameButton"));
    // The spaces around the name are dropped and the one inside stays: "  Grace Hopper " becomes
    // "Grace Hopper".
    find("InputNewName")->get<InputField>()->setText("  Grace Hopper ");
    headless->tap(under("ChangeNameDialog", "ConfirmButton"));
    ASSERT_TRUE(headless->runUntil([this] { return session().nameMy == "Grace Hopper"; }, 30));
    headless->advance(0.5);
    EXPECT_EQ(text("PlayerName"), "Grace Hopper");
    EXPECT_FALSE(shown("ChangeNameDialog")) << "the dialog closes once the backend has confirmed";

    // A second start has to bring the new name back by itself, which a change made only in the
    // running session wouldn't do.
    start();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
    EXPECT_EQ(session().nameMy, "Grace Hopper");
    EXPECT_EQ(text("PlayerName"), "Grace Hopper");
}

TEST_F(MenuWithServer, EditorSaveWithAnEmptyNameKeepsTheNameAndStoresThePicture) {
    startSignedIn("picture@example.org", "Ada");
    ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
    ASSERT_TRUE(tapAndWait("EditProfileButton"));
    // An empty name means "no change" here, unlike in the rename dialog, which refuses it; the
    // picture is saved all the same.
    find("ChangeName")->get<InputField>()->setText("");
    ASSERT_TRUE(tapAndWait("AvatarButton_6"));
    ASSERT_TRUE(tap("SaveButton"));
    ASSERT_TRUE(headless->runUntil([this] { return session().avatarMy == "avatar_6"; }, 30));
    headless->advance(0.5);
    EXPECT_EQ(session().nameMy, "Ada");
    EXPECT_EQ(text("PlayerName"), "Ada");
    EXPECT_EQ(find("PlayerAvatar")->get<Image>()->sprite, "avatar_6");
    EXPECT_FALSE(shown("EditProfileWindow"));

    start();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
    EXPECT_EQ(session().nameMy, "Ada");
    // Without a Facebook picture the number of the cell is the index in the avatar table:
    // AvatarButton_6 gives index 6 and "avatar_6".
    EXPECT_EQ(session().playerAvatarIndex, 6);
    EXPECT_EQ(find("PlayerAvatar")->get<Image>()->sprite, "avatar_6");
}

TEST_F(MenuWithServer, RenamingAfterPickingAPictureKeepsThePicture) {
    startSignedIn("keeppicture@example.org", "Ada");
    ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
    ASSERT_TRUE(tapAndWait("EditProfileButton"));
    ASSERT_TRUE(tapAndWait("AvatarButton_3"));
    ASSERT_TRUE(tap("SaveButton"));
    ASSERT_TRUE(headless->runUntil([this] { return session().avatarMy == "avatar_3"; }, 30));
    headless->advance(0.5);

    ASSERT_TRUE(tapAndWait("PlayerNameButton"));
    find("InputNewName")->get<InputField>()->setText("Grace");
    headless->tap(under("ChangeNameDialog", "ConfirmButton"));
    ASSERT_TRUE(headless->runUntil([this] { return session().nameMy == "Grace"; }, 30));
    headless->advance(0.5);
    // The first of two checks: the running game still shows the picture. The start below then
    // shows that the rename didn't overwrite it on the backend either.
    EXPECT_EQ(find("PlayerAvatar")->get<Image>()->sprite, "avatar_3");

    // What the backend holds, read by a new start.
    start();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
    EXPECT_EQ(session().nameMy, "Grace");
    EXPECT_EQ(session().playerAvatarIndex, 3);
    EXPECT_EQ(find("PlayerAvatar")->get<Image>()->sprite, "avatar_3");
}

// Repeats a whole string, because std::string(n, c) repeats only a single char and the emoji and
// the accent take several bytes. A count of 0 or less gives an empty string.
std::string times(int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// One limit: every name field takes kNickNameLimit characters (an emoji or
// an accent counts once) and the backend takes what the fields hold, while
// one character more is refused by the sign-up check and by the backend.
TEST_F(MenuWithServer, SignUpEditorRenameAndBackendShareOneNameLimit) {
    constexpr int kLimit = static_cast<int>(ApiController::kNickNameLimit);
    // Pins the number itself, so a changed constant stops the test here and not in one of the
    // later steps.
    ASSERT_EQ(kLimit, 20);
    // In UTF-8 the emoji takes 4 bytes and the accent 2, so 20 of them make 80 and 40 bytes. A
    // limit counted in bytes would stop after 5 emoji or 10 accents.
    const std::string emoji = "\xF0\x9F\x98\x80", accent = "\xC3\xA9";
    struct Field {
        const char* what;
        std::string typed;  // one character over the limit
        std::string kept;
    };
    // Each kept name differs from the one before it, so a wait for nameMy can only be met by the
    // save just made.
    const Field fields[] = {{"sign-up", times(kLimit + 1, emoji), times(kLimit, emoji)},
                            {"editor", times(kLimit + 1, accent), times(kLimit, accent)},
                            {"rename", std::string(kLimit + 1, 'W'), std::string(kLimit, 'W')}};

    start();
    settleScreen();
    ASSERT_TRUE(tap("IDLoginButton"));
    ASSERT_TRUE(tap("ShowRegisterButton"));
    find("RegisterEmail")->get<InputField>()->setText("limits@example.org");
    find("RegisterPassword")->get<InputField>()->setText("secret123");
    find("RegisterNickname")->get<InputField>()->setText(fields[0].typed);
    EXPECT_EQ(find("RegisterNickname")->get<InputField>()->text, fields[0].kept) << fields[0].what;
    // The check gets the uncut 21 characters. The same address and password pass below with 20, so
    // the name alone is what it refuses.
    EXPECT_FALSE(ApiController::isValidSignUp("limits@example.org", "secret123", fields[0].typed));
    ASSERT_TRUE(tap("SignUpButton"));
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
    headless->advance(0.5);
    EXPECT_EQ(session().nameMy, fields[0].kept) << "the backend takes the longest name sign-up takes";

    ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
    ASSERT_TRUE(tapAndWait("EditProfileButton"));
    find("ChangeName")->get<InputField>()->setText(fields[1].typed);
    EXPECT_EQ(find("ChangeName")->get<InputField>()->text, fields[1].kept) << fields[1].what;
    ASSERT_TRUE(tap("SaveButton"));
    ASSERT_TRUE(headless->runUntil([&] { return session().nameMy == fields[1].kept; }, 30)) << fields[1].what;
    headless->advance(0.5);

    ASSERT_TRUE(tapAndWait("PlayerNameButton"));
    find("InputNewName")->get<InputField>()->setText(fields[2].typed);
    EXPECT_EQ(find("InputNewName")->get<InputField>()->text, fields[2].kept) << fields[2].what;
    headless->tap(under("ChangeNameDialog", "ConfirmButton"));
    ASSERT_TRUE(headless->runUntil([&] { return session().nameMy == fields[2].kept; }, 30)) << fields[2].what;

    // These requests go to the backend without a field to cut the name first. Each has an address
    // of its own, such as over-editor and at-editor, so an address already in use can't be the
    // cause of a refusal.
    for (const Field& f : fields) {
        const auto answer = signUpAnswer(std::string("over-") + f.what + "@example.org", f.typed);
        EXPECT_TRUE(answer.contains("error")) << f.what << ": the backend refuses one character more";
        const auto fits = signUpAnswer(std::string("at-") + f.what + "@example.org", f.kept);
        EXPECT_EQ(fits.at("user").at("nick_name"), f.kept) << f.what;
    }
}

TEST_F(MenuWithServer, EveryMenuStartRefreshesTheBalanceFromTheBackend) {
    startSignedIn("refresh@example.org", "Ada");
    const std::int64_t backend = session().coinsCount;
    EXPECT_EQ(text("CoinsText"), std::to_string(backend));
    // Any difference would do; the wait below ends only when the backend's figure has replaced
    // this one.
    session().coinsCount = backend + 999;  // a stale copy, as after a match played elsewhere
    session().nameMy = "Stale";
    // Only the scene is loaded again, with no new start or sign-in, so the refresh has to come
    // from the menu itself.
    engine().loadScene("MenuScene");
    ASSERT_TRUE(headless->runUntil([&] { return session().coinsCount == backend; }, 30));
    EXPECT_EQ(session().nameMy, "Ada");
    headless->advance(0.2);
    EXPECT_EQ(text("CoinsText"), std::to_string(backend)) << "the counter follows within 0.2 s";
}

TEST_F(MenuWithServer, AFacebookPlayerGetsTheFacebookPictureBackForItsCellAndForAvatarZero) {
    start();
    settleScreen();
    ASSERT_TRUE(tap("FbLoginButton"));
    // The menu and the picture are both waited for, since the menu being up doesn't yet mean that
    // the address of the picture is known.
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted() && !session().facebookAvatar.empty(); }, 120));
    const std::string facebookPicture = session().facebookAvatar;
    ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
    ASSERT_TRUE(tapAndWait("EditProfileButton"));
    EditProfileController& editor = *session().profileController;
    // One Facebook cell and 16 table entries. The extra cell shifts the numbers by one, so
    // AvatarButton_4 is entry 3, "avatar_3".
    ASSERT_EQ(editor.buttons.size(), 17u) << "the Facebook picture comes first, then the avatar table";
    EXPECT_EQ(editor.buttons[0]->color, EditProfileController::kSelected);

    struct Save {
        const char* cell;
        std::string shown;
    };
    // Entry 3 of the table; then entry 0, which stands for the Facebook
    // picture of a Facebook player; then the Facebook picture's own cell.
    for (const Save& save : {Save{"AvatarButton_4", "avatar_3"}, Save{"AvatarButton_1", facebookPicture},
                             Save{"AvatarButton_0", facebookPicture}}) {
        SCOPED_TRACE(save.cell);
        // The editor is still open in the first round; a save closes it, so later rounds open it
        // again.
        if (!shown("EditProfileWindow")) {
            ASSERT_TRUE(tapAndWait("PlayerAvatarButton"));
            ASSERT_TRUE(tapAndWait("EditProfileButton"));
        }
        ASSERT_TRUE(tapAndWait(save.cell));
        ASSERT_TRUE(tap("SaveButton"));
        // Waiting for the window to close first keeps the next round from finding it half gone and
        // skipping the reopening.
        ASSERT_TRUE(headless->runUntil([&] { return !shown("EditProfileWindow"); }, 30));
        ASSERT_TRUE(headless->runUntil([&] { return session().avatarMy == save.shown; }, 30));
        EXPECT_EQ(find("PlayerAvatar")->get<Image>()->sprite, save.shown);
    }
}

TEST_F(MenuWithServer, SwitchUserLeadsToTheLoginCanvasNowAndAtTheNextStart) {
    startSignedIn("switch@example.org", "Ada");
    ASSERT_TRUE(tapAndWait("SwitchUserButton"));
    ASSERT_TRUE(tap("ConfirmYesButton"));
    settleScreen();
    EXPECT_EQ(engine().sceneName(), "LoginSplash");
    EXPECT_TRUE(shown("LoginCanvas"));
    EXPECT_TRUE(session().token.empty());
    EXPECT_TRUE(session().nameMy.empty());
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));

    // With the token gone from the preferences, the next start has nothing to sign in with and has
    // to stop at the login canvas.
    start();
    settleScreen();
    EXPECT_TRUE(shown("LoginCanvas"));
    EXPECT_FALSE(menuStarted());
}

}  // namespace

// The account flows against the real reference server: what each answer
// writes into the session and the stored preferences, and what the player is
// shown. The menu scene is an empty stand-in here: only that it is loaded
// matters to these flows.
#include <gtest/gtest.h>

#include <memory>

#include "account/ApiController.h"
#include "account/ReferenceServer.h"
#include "app/OfflineMatch.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/net/BeastHttpClient.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

using namespace kestrova;

namespace {

// The login screen as the flows see it: every call recorded in order.
struct RecordingView : Behaviour, AccountView {
    // One list for the sign-in, sign-up and loading calls, so a test can check their order as well
    // as their presence.
    std::vector<std::string> calls;
    void showSignInError(const std::string& text) override { calls.push_back("signInError:" + text); }
    void showSignUpError(const std::string& text) override { calls.push_back("signUpError:" + text); }
    void showSignInWaiting() override { calls.push_back("signInWaiting"); }
    void showSignUpWaiting() override { calls.push_back("signUpWaiting"); }
    void hideSignInDialog() override { calls.push_back("hideSignIn"); }
    void hideSignUpDialog() override { calls.push_back("hideSignUp"); }
    void hideLoginScreen() override { calls.push_back("hideLogin"); }
    void showLoading() override { calls.push_back("loading"); }
    void showLoginAgain(const std::string& text) override { calls.push_back("loginAgain:" + text); }
};

// Shows any narrowing on the way from the answer to the session: read as a signed 32-bit number,
// 3000000000 would become -1294967296.
constexpr std::int64_t kInitialCoins = 3000000000;  // past 2^31 - 1

// The reference server is shared by the whole suite, so each sign-up here uses an e-mail address
// of its own. Engine, session and preferences are new for each test; start() called again inside a
// test renews the first two and keeps the preferences, which plays a restart of the app.
class AccountFlows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test::ReferenceServer({{"INITIAL_COINS", std::to_string(kInitialCoins)}}); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        Log::setLevel(LogLevel::Error);
        Engine::registerScene("MenuScene", [](Engine&, Node&) {});
        // A place other than the menu, so that a test can see a flow load the menu again.
        Engine::registerScene("Elsewhere", [](Engine&, Node&) {});
        start(server_->apiUrl());
    }
    void TearDown() override {
        // The engine and its components go before the session is replaced, the same order as in
        // start().
        headless.reset();
        GameManager::recreate();
        // The empty scenes were registered by a static call, not in one engine, so without this
        // they would still be there for later tests in the same program.
        registerScenes();
        Log::setLevel(LogLevel::Info);
    }

    // A new process on the same stored preferences, its transport pointed at `apiUrl`.
    void start(const std::string& apiUrl) {
        // Reset first, because assigning the new engine below would otherwise build it while the
        // old one still lived.
        headless.reset();
        GameManager::recreate();
        Platform network;
        network.http = std::make_shared<net::BeastHttpClient>();
        headless = std::make_unique<HeadlessEngine>(1, prefs, network);
        headless->device().id = "device-hash-7";
        Engine& e = headless->engine();
        // On the persistent root, so that the scene load at the end of a flow does not destroy the
        // handler and the controller.
        Node& kept = e.persistentRoot().addChild("Account");
        kept.add<ApiHandler>().setEndpoints(Constant::endpoints(apiUrl));
        api = &kept.add<ApiController>();
        // Kept across scenes, so it can be read after the menu has loaded.
        Node& screen = e.persistentRoot().addChild("LoginScreen");
        view = &screen.add<RecordingView>();
        // The same recording serves as both arguments, which keeps all calls in a single order.
        api->setView(*view, *view);
        headless->settle();
    }

    // Frames run until every request sent has been answered and handled.
    void finish() {
        // On a failure ASSERT_TRUE leaves only finish(), and the test goes on with its own checks.
        // The wait ends as soon as no request is in flight, so a flow of several requests must
        // send the next one before the count drops to zero.
        ASSERT_TRUE(headless->runUntil([] { return ApiHandler::apiHandler->inFlight() == 0; }, 60));
        headless->settle();
    }
    bool inMenu() { return headless->engine().sceneName() == "MenuScene"; }
    GameManager& session() { return GameManager::Instance(); }
    std::string stored(const std::string& key) { return prefs->getString(key); }

    // Signs up at the backend through the flow; the account's e-mail.
    std::string signedUp(const std::string& email, const std::string& nick) {
        // Leaves the session signed in, with the token and the route stored. A test that needs a
        // signed-out player clears the preferences and calls start() again.
        api->RegisterNewAccountWithID(email, "secret1", nick);
        finish();
        EXPECT_TRUE(inMenu());
        return email;
    }

    // Handed to every engine that start() makes, so stored values outlive a restart.
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>("");
    std::unique_ptr<HeadlessEngine> headless;
    // These two point into the engine's tree. start() destroys that tree and sets them again, so a
    // copy taken before it must not be used afterwards.
    ApiController* api = nullptr;
    RecordingView* view = nullptr;
    static inline test::ReferenceServer* server_ = nullptr;
};

TEST_F(AccountFlows, SignUpFillsTheSessionStoresTokenAndRouteAndOpensTheMenu) {
    // Marks two fields beforehand, to tell what the sign-up answer fills from what it leaves
    // alone.
    session().avatarMy = "kept";
    session().gamePlayed = 99;
    api->RegisterNewAccountWithID("new@example.com", "secret1", "Newbie");
    EXPECT_FALSE(inMenu()) << "nothing is decided before the answer";
    finish();
    EXPECT_TRUE(inMenu());
    // The whole list is compared, so an extra call, such as an error or a loading sign, fails the
    // test as well.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"signUpWaiting", "hideSignUp"}));
    EXPECT_FALSE(session().token.empty());
    EXPECT_EQ(stored(StaticStrings::TokenKey), session().token);
    EXPECT_EQ(stored(StaticStrings::LoggedTypeKey), StaticStrings::LoggedTypeEmail);
    // The server picks the id, so the test can only rule out an empty one and a zero.
    EXPECT_NE(session().UserID, "");
    EXPECT_NE(session().UserID, "0");
    EXPECT_EQ(session().nameMy, "Newbie");
    EXPECT_EQ(session().coinsCount, kInitialCoins);
    EXPECT_EQ(session().playerAvatarIndex, 0);
    EXPECT_EQ(session().avatarMy, "kept") << "a sign-up leaves the avatar picture";
    EXPECT_EQ(session().gamePlayed, 99) << "a sign-up leaves games played";
}

TEST_F(AccountFlows, ATakenAddressShowsTheReasonAndStoresNothing) {
    signedUp("taken@example.com", "First");
    // The first sign-up stored a token and a route. They are removed before the restart, so a key
    // found below could only come from the refused attempt.
    prefs->deleteAll();
    start(server_->apiUrl());
    api->RegisterNewAccountWithID("taken@example.com", "secret1", "Second");
    finish();
    EXPECT_FALSE(inMenu());
    // No hideSignUp follows the error: the dialog stays for another try.
    EXPECT_EQ(view->calls,
              (std::vector<std::string>{"signUpWaiting", "signUpError:This e-mail address is already registered"}));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
    EXPECT_EQ(session().token, "");
}

TEST_F(AccountFlows, SignInAndAWrongPassword) {
    signedUp("ann@example.com", "Ann");
    const std::string signUpToken = session().token;
    prefs->deleteAll();
    start(server_->apiUrl());

    api->LoginAccountWithID("ann@example.com", "wrong-password");
    finish();
    EXPECT_FALSE(inMenu());
    // A refused password hides the login screen after the error; a time-out, tested further down,
    // shows the error only.
    EXPECT_EQ(view->calls,
              (std::vector<std::string>{"signInWaiting", "signInError:Wrong e-mail or password", "hideLogin"}));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey)) << "the route is stored with a token only";
    EXPECT_EQ(session().UserID, "");

    // No restart here: the second attempt uses the same view, so its list is emptied by hand.
    view->calls.clear();
    session().token = "stale";  // a sign-in sends no token, whatever the session holds
    api->LoginAccountWithID("ann@example.com", "secret1");
    finish();
    EXPECT_TRUE(inMenu());
    EXPECT_EQ(view->calls, (std::vector<std::string>{"signInWaiting", "hideSignIn"}));
    // A sign-in must bring a new token, neither the one from the sign-up nor the one planted
    // above.
    EXPECT_NE(session().token, signUpToken);
    EXPECT_NE(session().token, "stale");
    EXPECT_EQ(stored(StaticStrings::TokenKey), session().token);
    EXPECT_EQ(stored(StaticStrings::LoggedTypeKey), StaticStrings::LoggedTypeEmail);
    EXPECT_EQ(session().nameMy, "Ann");
    // A sign-in sets the avatar name, here for index 0, whereas a sign-up leaves avatarMy as it
    // was.
    EXPECT_EQ(session().avatarMy, "avatar_0");
}

TEST_F(AccountFlows, InputThatFailsTheCheckIsNotSent) {
    // In turn: a capital letter in the address, a domain without a dot, a password of five
    // characters, and both fields empty.
    const std::vector<std::vector<std::string>> cases = {
        {"Ann@example.com", "secret1"}, {"ann@example", "secret1"}, {"ann@example.com", "12345"}, {"", ""}};
    for (const auto& c : cases) {
        api->LoginAccountWithID(c[0], c[1]);
        // Checked right after the call, with no frame in between: the input is judged before a
        // request is made.
        EXPECT_EQ(ApiHandler::apiHandler->inFlight(), 0) << c[0];
    }
    // Address and password have the accepted form, so only the empty nick can be the cause.
    api->RegisterNewAccountWithID("ann@example.com", "secret1", "");
    EXPECT_EQ(ApiHandler::apiHandler->inFlight(), 0);
    // Four sign-ins and one sign-up give five errors and no waiting call, so the waiting state is
    // not shown for input that stays here.
    std::vector<std::string> expected(4, "signInError:" + StaticStrings::InvalidInputMessage);
    expected.push_back("signUpError:" + StaticStrings::InvalidInputMessage);
    EXPECT_EQ(view->calls, expected);
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
}

TEST_F(AccountFlows, AnUnreachableBackendIsATimeOutInTheDialogs) {
    // Counts on nothing listening at this local port. The transport reports a refused connection
    // as a network failure, not as a time-out, yet the flows show the player the time-out text for
    // it.
    start("http://127.0.0.1:9/api/v1/");
    api->LoginAccountWithID("ann@example.com", "secret1");
    finish();
    api->RegisterNewAccountWithID("ann@example.com", "secret1", "Ann");
    finish();
    session().token = "some-token";
    // The start-up fetch belongs to neither dialog, so its failure arrives through showLoginAgain.
    api->onFetchDetails();
    finish();
    EXPECT_EQ(view->calls, (std::vector<std::string>{"signInWaiting", "signInError:" + StaticStrings::ServerTimeOutMessage,
                                                     "signUpWaiting", "signUpError:" + StaticStrings::ServerTimeOutMessage,
                                                     "loginAgain:" + StaticStrings::ServerTimeOutMessage}));
    EXPECT_FALSE(inMenu());
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
}

TEST_F(AccountFlows, TheStartUpFetchWithAStoredTokenAndWithARevokedOne) {
    signedUp("back@example.com", "Back");
    const std::string token = session().token;
    start(server_->apiUrl());  // the next start: the token from the preferences only
    // A value the fetch has to overwrite: it sets games played from the profile, 0 for this
    // account, while a sign-up does not touch them.
    session().gamePlayed = 5;
    // The session is new and holds no token, so the test itself copies the stored one into it
    // before the fetch.
    session().token = stored(StaticStrings::TokenKey);
    api->onFetchDetails();
    finish();
    EXPECT_TRUE(inMenu());
    EXPECT_TRUE(api->infoFetched);
    EXPECT_EQ(session().nameMy, "Back");
    EXPECT_EQ(session().coinsCount, kInitialCoins);
    EXPECT_EQ(session().gamePlayed, 0);
    EXPECT_EQ(session().token, token);
    EXPECT_EQ(session().avatarMy, "avatar_0");

    // Signed out elsewhere: the backend refuses the token, which stays stored.
    net::BeastHttpClient http;
    // Signs out with a separate client and not through the controller, so that neither the session
    // nor the preferences learn of it.
    HttpRequest out;
    out.method = "POST";
    out.url = server_->apiUrl() + "users/auth/sign_out";
    out.headers = {{"Authorization", "Bearer " + token}};
    // The checks below mean something only if the token was really revoked, so a failure here ends
    // the test.
    ASSERT_EQ(http.perform(out).status, 200);
    start(server_->apiUrl());
    session().token = stored(StaticStrings::TokenKey);
    api->onFetchDetails();
    finish();
    EXPECT_FALSE(inMenu());
    EXPECT_FALSE(api->infoFetched);
    // A refused token is reported as a sign-in error with its own text, unlike an unreachable
    // server, which leads to showLoginAgain.
    EXPECT_EQ(view->calls, std::vector<std::string>{"signInError:Your session has expired, please sign in again"});
    EXPECT_EQ(stored(StaticStrings::TokenKey), token);
    EXPECT_EQ(session().nameMy, "");
}

TEST_F(AccountFlows, AProfileUpdateLeavesOutAnEmptyNickAndTheMenuFetchReadsItBack) {
    signedUp("prof@example.com", "Prof");
    bool ok = false;
    // The avatar travels as text: an index such as "3", or "fb" for the Facebook picture. Other
    // text, as in the last case below, is refused.
    api->onUpdateProfile("", "3", [&](bool result) { ok = result; });
    finish();
    EXPECT_TRUE(ok);
    // Fetches the profile again, so that the checks see what the backend stored and not just what
    // the update was given.
    api->onFetchDetailsMenu([&](bool result) { ok = result; });
    finish();
    EXPECT_TRUE(ok);
    EXPECT_EQ(session().nameMy, "Prof");
    EXPECT_EQ(session().playerAvatarIndex, 3);

    api->onUpdateProfile("Professor", "fb", [&](bool result) { ok = result; });
    finish();
    api->onFetchDetailsMenu();
    finish();
    EXPECT_EQ(session().nameMy, "Professor");
    EXPECT_EQ(session().playerAvatarIndex, 0) << "the Facebook picture is entry 0";

    api->onUpdateProfile("", "picture.png", [&](bool result) { ok = result; });
    finish();
    // The accepted update before this set the flag to true, so false means that the callback ran
    // and reported the refusal.
    EXPECT_FALSE(ok) << "the backend refuses it";
}

TEST_F(AccountFlows, APurchaseCountsFromAFreshBalanceAndRefreshesTheSession) {
    signedUp("buyer@example.com", "Buyer");
    session().coinsCount = 5;  // a stale copy: the backend's balance is what counts
    bool ok = false;
    // A negative count is a purchase. Counted from the backend's balance it leaves 3000000000 -
    // 1000 = 2999999000; counted from the stale 5 it would give -995.
    api->addCoinsRequest(-1000, [&](bool result) { ok = result; });
    // The request is already under way here, and the controller lives on the persistent root, so
    // the scene change does not stop it.
    headless->engine().loadScene("Elsewhere");  // leave the menu; the refresh brings it back
    finish();
    EXPECT_TRUE(ok);
    EXPECT_EQ(session().coinsCount, kInitialCoins - 1000);
    EXPECT_TRUE(inMenu());

    // A price the shop does not have, and one the balance does not cover.
    for (const std::int64_t count : std::vector<std::int64_t>{-500, -(kInitialCoins + 1)}) {
        // After the first purchase 2999999000 coins are left, so the second count, -3000000001,
        // asks for more than there is.
        api->addCoinsRequest(count, [&](bool result) { ok = result; });
        finish();
        EXPECT_FALSE(ok) << count;
    }
    // Reads the balance from the backend, to show that the two refused purchases took nothing
    // there either.
    api->onFetchDetailsMenu();
    finish();
    EXPECT_EQ(session().coinsCount, kInitialCoins - 1000);
}

TEST_F(AccountFlows, APurchaseIsRefusedWhenTheBalanceCannotBeFetched) {
    signedUp("offline@example.com", "Offline");
    const std::string token = session().token;
    start("http://127.0.0.1:9/api/v1/");
    // The token and a sufficient balance are put in by hand, so the unreachable backend is the
    // only thing in the way.
    session().token = token;
    session().coinsCount = kInitialCoins;
    // Starts as true, so only a callback that reports a failure can make the check pass.
    bool ok = true;
    api->addCoinsRequest(-1000, [&](bool result) { ok = result; });
    finish();
    EXPECT_FALSE(ok);
    // The copy held here would cover the price, but it neither allows the purchase nor is lowered
    // by it.
    EXPECT_EQ(session().coinsCount, kInitialCoins);
}

TEST_F(AccountFlows, AGuestSignsInToTheSameAccountWithItsSecretOnly) {
    // The id is the same in all three attempts; the second one changes nothing but the secret.
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string secret(64, 'e');
    std::vector<std::string> outcomes;
    auto success = [&] { outcomes.push_back("ok"); };
    auto failure = [&](const std::string& reason) { outcomes.push_back(reason); };

    api->onSocialLogin(ApiController::kSocialGuest, id, secret, "", "", success, failure);
    finish();
    EXPECT_TRUE(inMenu());
    // Remembered to show that the last attempt reaches this very account and not a new one.
    const std::string userId = session().UserID;
    EXPECT_EQ(stored(StaticStrings::LoggedTypeKey), StaticStrings::LoggedTypeGuest);
    EXPECT_EQ(stored(StaticStrings::TokenKey), session().token);
    EXPECT_EQ(session().nameMy, "Guest");

    prefs->deleteAll();
    start(server_->apiUrl());
    api->onSocialLogin(ApiController::kSocialGuest, id, std::string(64, 'f'), "", "", success, failure);
    finish();
    EXPECT_FALSE(inMenu());
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
    EXPECT_EQ(session().UserID, "");

    // Runs without a restart, so it also shows that a refusal does not block a later sign-in with
    // the right secret.
    api->onSocialLogin(ApiController::kSocialGuest, id, secret, "", "", success, failure);
    finish();
    EXPECT_EQ(session().UserID, userId);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "This guest account belongs to another device", "ok"}));
    // The result goes through the two callbacks, so the view may get no call or one to close the
    // dialog; an error shown there would fail.
    EXPECT_TRUE(view->calls.empty() || view->calls == std::vector<std::string>{"hideSignIn"});
}

// The Facebook manager as the flows see it.
struct RecordingFacebook : Behaviour, AccountFacebook {
    bool open = false;
    int logins = 0, pictures = 0;
    bool facebookLoggedIn() const override { return open; }
    void facebookLoginWithoutLink() override { ++logins; }
    void facebookProfilePicture() override { ++pictures; }
};

TEST_F(AccountFlows, AFacebookPlayersPictureAtStartUp) {
    signedUp("face@example.com", "Face");
    const std::string token = session().token;
    // Makes the backend's profile name the Facebook picture, which the start-up fetches below then
    // read.
    api->onUpdateProfile("", "fb");
    finish();
    // The account was made by e-mail, so the stored route is changed by hand to that of a Facebook
    // player.
    prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeFacebook);
    for (const bool open : {true, false}) {
        start(server_->apiUrl());
        // Added anew in each round, because start() destroys the former tree, and handed to the
        // controller before the fetch whose answer needs it.
        auto& fb = headless->engine().persistentRoot().addChild("Facebook").add<RecordingFacebook>();
        fb.open = open;
        api->setFacebook(fb, fb);
        session().token = token;
        session().facebookAvatar = "fb_picture";
        api->onFetchDetails();
        finish();
        EXPECT_TRUE(inMenu());
        // An open session is asked for the picture once; a closed one logs in first.
        EXPECT_EQ(fb.pictures, open ? 1 : 0);
        EXPECT_EQ(fb.logins, open ? 0 : 1);
        EXPECT_EQ(session().playerAvatarIndex, 0);
        // The index is 0, as for avatar_0, but the name comes from the session's Facebook picture.
        EXPECT_EQ(session().avatarMy, "fb_picture");
    }
}

TEST_F(AccountFlows, SwitchUserClearsTheAccountButKeepsTheDevicesGuest) {
    signedUp("switch@example.com", "Switch");
    prefs->setString(StaticStrings::GuestIdKey, "guest-id");
    prefs->setString(StaticStrings::GuestSecretKey, "guest-secret");
    // A setting of the device, not of the account, to show that switching the user clears it too.
    prefs->setInt(StaticStrings::SoundsKey, 1);
    prefs->setString(StaticStrings::FacebookIdKey, "1001");
    // Set by hand, so that the checks below cannot pass on fields that were never filled.
    session().facebookAvatar = "fb_picture";
    session().facebookIDMy = "1001";
    session().LinkFbAccount = true;
    session().gamePlayed = 3;

    api->switchUser();
    // No frame runs between the call and these checks: the clearing is finished when switchUser
    // returns.
    for (const std::string* key : {&StaticStrings::TokenKey, &StaticStrings::LoggedTypeKey, &StaticStrings::SoundsKey,
                                   &StaticStrings::FacebookIdKey})
        EXPECT_FALSE(prefs->hasKey(*key)) << *key;
    EXPECT_EQ(stored(StaticStrings::GuestIdKey), "guest-id");
    EXPECT_EQ(stored(StaticStrings::GuestSecretKey), "guest-secret");
    const GameManager& gm = session();
    EXPECT_EQ(gm.token, "");
    EXPECT_EQ(gm.UserID, "");
    EXPECT_EQ(gm.nameMy, "");
    EXPECT_EQ(gm.avatarMy, "");
    EXPECT_EQ(gm.coinsCount, 0);
    EXPECT_EQ(gm.gamePlayed, 0);
    EXPECT_EQ(gm.facebookAvatar, "");
    EXPECT_EQ(gm.facebookIDMy, "");
    EXPECT_FALSE(gm.LinkFbAccount);
    EXPECT_FALSE(api->infoFetched);
}

TEST_F(AccountFlows, SignOutRevokesTheTokenAndRemovesTheAccountKeys) {
    signedUp("out@example.com", "Out");
    const std::string token = session().token;
    prefs->setString(StaticStrings::GuestIdKey, "guest-id");
    prefs->setString(StaticStrings::GuestSecretKey, "guest-secret");
    const std::vector<const std::string*> accountKeys = {&StaticStrings::EmailKey,    &StaticStrings::TokenKey,
                                                         &StaticStrings::UserIdKey,   &StaticStrings::IdKey,
                                                         &StaticStrings::PasswordKey, &StaticStrings::UserNameKey};
    // Keys the sign-up did not write get a filler, so that their removal can be seen. The stored
    // token is left as it is, since the checks compare it with the real one.
    for (const std::string* key : accountKeys)
        if (!prefs->hasKey(*key)) prefs->setString(*key, "stored");
    std::vector<std::string> outcomes;
    auto success = [&] { outcomes.push_back("ok"); };
    auto failure = [&](const std::string& reason) { outcomes.push_back(reason); };

    // The backend out of reach: the token is still good and everything stays stored.
    start("http://127.0.0.1:9/api/v1/");
    session().token = token;
    api->onSignout(success, failure);
    finish();
    EXPECT_EQ(outcomes, std::vector<std::string>{StaticStrings::ServerTimeOutMessage});
    for (const std::string* key : accountKeys) EXPECT_TRUE(prefs->hasKey(*key)) << *key;
    EXPECT_EQ(stored(StaticStrings::TokenKey), token);

    outcomes.clear();
    start(server_->apiUrl());
    session().token = token;
    api->onSignout(success, failure);
    finish();
    EXPECT_EQ(outcomes, std::vector<std::string>{"ok"});
    for (const std::string* key : accountKeys) EXPECT_FALSE(prefs->hasKey(*key)) << *key;
    EXPECT_EQ(stored(StaticStrings::GuestIdKey), "guest-id");
    EXPECT_EQ(stored(StaticStrings::GuestSecretKey), "guest-secret");
    // The route is not among the removed keys: a sign-out keeps it, while switchUser deletes it.
    EXPECT_EQ(stored(StaticStrings::LoggedTypeKey), StaticStrings::LoggedTypeEmail);

    // The old token is refused now, by the profile fetch and by a second sign-out.
    bool fetched = true;
    // The flag starts as true, so false can only come from the callback.
    api->onFetchDetailsMenu([&](bool ok) { fetched = ok; });
    finish();
    EXPECT_FALSE(fetched);
    outcomes.clear();
    // The successful sign-out removed this key; it is put back to show that a refused one leaves
    // it in place.
    prefs->setString(StaticStrings::TokenKey, token);
    api->onSignout(success, failure);
    finish();
    // Stops the test before outcomes[0] would be read from an empty vector.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_NE(outcomes[0], "ok");
    EXPECT_EQ(stored(StaticStrings::TokenKey), token) << "a refused sign-out removes nothing";
}

}  // namespace

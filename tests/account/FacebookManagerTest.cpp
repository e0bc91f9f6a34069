// The Facebook login of the login canvas, end to end: the device code shown,
// the polls, the backend's social sign-in (which asks the same Graph server
// whether the token is good), the name and the picture.
#include "TestNames.h"
#include "account/LoginFixture.h"

namespace kestrova::test {
namespace {

class FacebookLogin : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        static int users = 0;
        // Each test is a Facebook user of its own, so accounts do not carry over.
        graph().userId = std::to_string(5000 + ++users);
        graph().name = "Graph Name";
    }

    // Taps the Facebook button on the login canvas and waits for the code dialog.
    void tapFacebook() {
        start();
        settleScreen();
        ASSERT_TRUE(tap("FbLoginButton"));
        ASSERT_TRUE(shown("FacebookCodeDialog"));
    }
    // The buttons stay off while a login is under way.
    bool loginEnded() { return menuStarted() || (interactable("FbLoginButton") && !shown("FacebookCodeDialog")); }
    void expectNothingStored() {
        EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
        EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
        EXPECT_FALSE(prefs->hasKey(StaticStrings::FacebookIdKey));
    }
    void expectBothButtonsBack() {
        EXPECT_TRUE(shown("LoginCanvas"));
        EXPECT_TRUE(interactable("FbLoginButton"));
        EXPECT_TRUE(interactable("GuestLoginButton"));
    }
};

TEST_F(FacebookLogin, AGrantedLoginSignsInStoresTheRouteAndFetchesNameAndPicture) {
    graph().pendingPolls = 2;
    tapFacebook();
    // The code to type and where, and the three read permissions in order.
    EXPECT_EQ(text("FacebookUserCode"), GraphServer::kUserCode);
    EXPECT_EQ(text("FacebookAddress"), "https://www.facebook.com/device");
    EXPECT_EQ(graph().scope(), "public_profile,email,user_friends");
    EXPECT_FALSE(interactable("GuestLoginButton"));

    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 120));
    auto& gm = GameManager::Instance();
    EXPECT_EQ(graph().count("/device/login_status"), 3);
    EXPECT_EQ(prefs->getString(StaticStrings::LoggedTypeKey), StaticStrings::LoggedTypeFacebook);
    EXPECT_EQ(prefs->getString(StaticStrings::TokenKey), gm.token);
    EXPECT_FALSE(gm.token.empty());
    EXPECT_EQ(prefs->getString(StaticStrings::FacebookIdKey), graph().userId);
    EXPECT_EQ(gm.facebookIDMy, graph().userId);
    EXPECT_TRUE(facebook().LoggedIn);
    EXPECT_EQ(gm.nameMy, "Graph Name");
    EXPECT_EQ(graph().count("/me?name,email"), 1);
    EXPECT_EQ(gm.avatarMyUrl, graph().url() + "/picture.png");
    // The download made one sprite, shown as the player's and as the Facebook picture.
    EXPECT_EQ(graph().count("/picture.png"), 1);
    EXPECT_FALSE(gm.facebookAvatar.empty());
    EXPECT_EQ(gm.avatarMy, gm.facebookAvatar);
    // The access token stays in memory: it is not among the stored values.
    for (const auto& key : {StaticStrings::TokenKey, StaticStrings::FacebookIdKey, StaticStrings::LoggedTypeKey})
        EXPECT_EQ(prefs->getString(key).find(graph().accessToken()), std::string::npos);
}

TEST_F(FacebookLogin, TheNickNameOfTheProfileWinsOverTheFacebookName) {
    tapFacebook();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 120));
    ASSERT_EQ(GameManager::Instance().nameMy, "Graph Name");

    // The player renamed themselves on Facebook; the game's nick name stays.
    graph().name = "Renamed On Facebook";
    prefs->deleteAll();
    tapFacebook();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 120));
    EXPECT_EQ(graph().count("/me?name,email"), 2);
    EXPECT_EQ(GameManager::Instance().nameMy, "Graph Name");
}

TEST_F(FacebookLogin, APictureAnswerWithoutAPictureChangesNoAvatar) {
    graph().withPicture = false;
    tapFacebook();
    ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 120));
    auto& gm = GameManager::Instance();
    EXPECT_TRUE(gm.avatarMyUrl.empty());
    EXPECT_TRUE(gm.facebookAvatar.empty());
    EXPECT_EQ(graph().count("/picture.png"), 0);
}

// A build without a Facebook app says so and leaves the other ways in open.
TEST_F(LoginFixture, WithoutAFacebookAppTheButtonSaysSoAndTheOtherWaysStayOpen) {
    facebookSettings = {graph().url(), "", ""};
    start();
    settleScreen();
    ASSERT_TRUE(tap("FbLoginButton"));
    EXPECT_FALSE(shown("FacebookCodeDialog"));
    EXPECT_EQ(text("LoginMessage"), StaticStrings::FacebookNotConfiguredMessage);
    EXPECT_TRUE(interactable("FbLoginButton"));
    EXPECT_TRUE(interactable("GuestLoginButton"));
    EXPECT_TRUE(interactable("IDLoginButton"));
    EXPECT_EQ(graph().count("/device/login"), 0);
}

struct Refusal {
    const char* what;
    enum { Cancelled, Denied, Expired, TokenRejected, BackendDown } how;
    const char* message;  // shown on the login canvas; "" for none
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class FacebookRefusal : public FacebookLogin, public ::testing::WithParamInterface<Refusal> {};

// However the login ends without an account, nothing is kept, both buttons
// come back, and no name or picture is asked for.
TEST_P(FacebookRefusal, StopsStoresNothingAndBringsBothButtonsBack) {
    const Refusal& r = GetParam();
    if (r.how == Refusal::Denied) graph().grant = GraphServer::Grant::Denied;
    if (r.how == Refusal::Expired) graph().grant = GraphServer::Grant::Expired;
    if (r.how == Refusal::TokenRejected) graph().tokenValid = false;
    if (r.how == Refusal::BackendDown) pointAt("http://127.0.0.1:1/api/v1/");
    tapFacebook();
    if (r.how == Refusal::Cancelled) {
        ASSERT_TRUE(tap("FacebookCancelButton"));
    }
    ASSERT_TRUE(headless->runUntil([this] { return loginEnded(); }, 120));
    EXPECT_FALSE(menuStarted());
    expectBothButtonsBack();
    expectNothingStored();
    EXPECT_FALSE(facebook().LoggedIn);
    EXPECT_TRUE(GameManager::Instance().token.empty());
    EXPECT_EQ(shown("LoginMessage"), *r.message != '\0');
    if (*r.message) {
        EXPECT_EQ(text("LoginMessage"), r.message);
    }
    EXPECT_EQ(graph().count("/me?name,email"), 0);
    EXPECT_EQ(graph().count("/me?picture.width(200).height(200)"), 0);
}

const Refusal kRefusals[] = {
    {"CancelledOnTheCodeDialog", Refusal::Cancelled, ""},
    {"RefusedOnFacebook", Refusal::Denied, "graph error"},
    {"TheCodeExpired", Refusal::Expired, "graph error"},
    {"TheBackendRefusesTheToken", Refusal::TokenRejected, "Facebook login could not be verified"},
    {"TheBackendCannotBeReached", Refusal::BackendDown, "Server time out!!"},
};

INSTANTIATE_TEST_SUITE_P(Table, FacebookRefusal, ::testing::ValuesIn(kRefusals),
                         caseName<::testing::TestParamInfo<Refusal>>);

}  // namespace
}  // namespace kestrova::test

// The Facebook login of the login canvas, end to end: the device code shown,
// the polls, the backend's social sign-in (which asks the same Graph server
// whether the token is good), the name and the picture.
#include <cctype>
#include <chrono>
#include <thread>

#include "TestNames.h"
#include "account/ApiHandler.h"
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
        ASSERT_TRUE(headless->runUntil([this] { return shown("FacebookCodeDialog"); }, 30));
    }
    // The menu is up and the account worker has nothing left out: the Graph's
    // name and picture, which may come after the menu, are in.
    bool signedInAndSettled() {
        const ApiHandler* handler = ApiHandler::apiHandler.get();
        return menuStarted() && handler && handler->inFlight() == 0;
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

    ASSERT_TRUE(headless->runUntil([this] { return signedInAndSettled(); }, 120));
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
    ASSERT_TRUE(headless->runUntil([this] { return signedInAndSettled(); }, 120));
    ASSERT_EQ(GameManager::Instance().nameMy, "Graph Name");

    // The player renamed themselves on Facebook; the game's nick name stays.
    graph().name = "Renamed On Facebook";
    prefs->deleteAll();
    tapFacebook();
    ASSERT_TRUE(headless->runUntil([this] { return signedInAndSettled(); }, 120));
    EXPECT_EQ(graph().count("/me?name,email"), 2);
    EXPECT_EQ(GameManager::Instance().nameMy, "Graph Name");
}

TEST_F(FacebookLogin, APictureAnswerWithoutAPictureChangesNoAvatar) {
    graph().withPicture = false;
    tapFacebook();
    ASSERT_TRUE(headless->runUntil([this] { return signedInAndSettled(); }, 120));
    auto& gm = GameManager::Instance();
    EXPECT_TRUE(gm.avatarMyUrl.empty());
    EXPECT_TRUE(gm.facebookAvatar.empty());
    EXPECT_EQ(graph().count("/picture.png"), 0);
}

// A slow Graph holds no frame up: whichever exchange it is slow to answer
// (the code, a poll, the player's id, name or picture, the picture's
// download), frames go on while it waits, and the login ends as usual once
// it answers.
class SlowGraph : public FacebookLogin, public ::testing::WithParamInterface<const char*> {};

TEST_P(SlowGraph, FramesGoOnWhileAnExchangeWaits) {
    graph().holdNext(GetParam());
    start();
    settleScreen();
    ASSERT_TRUE(tap("FbLoginButton"));
    // Frames of a sixtieth of a second, as the window runs them, until the Graph holds the request.
    bool held = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!held && std::chrono::steady_clock::now() < giveUp) {
        engine().frame(1.0 / 60);
        held = graph().holding();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(held) << "no frame ran while the Graph held the request";
    const std::uint64_t before = engine().frameCount();
    for (int i = 0; i < 30; ++i) engine().frame(1.0 / 60);
    EXPECT_EQ(engine().frameCount(), before + 30);
    EXPECT_TRUE(graph().holding()) << "the request is still waiting after thirty frames";
    graph().release();
    ASSERT_TRUE(headless->runUntil([this] { return signedInAndSettled(); }, 120));
    auto& gm = GameManager::Instance();
    EXPECT_EQ(gm.facebookIDMy, graph().userId);
    EXPECT_EQ(gm.nameMy, "Graph Name");
    EXPECT_FALSE(gm.facebookAvatar.empty());
    EXPECT_EQ(graph().count(GetParam()), GetParam() == std::string("/device/login_status") ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(EachExchange, SlowGraph,
                         ::testing::Values("/device/login", "/device/login_status", "/me?id", "/me?name,email",
                                           "/me?picture.width(200).height(200)", "/picture.png"),
                         [](const ::testing::TestParamInfo<const char*>& path) {
                             std::string name;
                             for (const char* c = path.param; *c && *c != '('; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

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

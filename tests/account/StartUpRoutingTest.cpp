// Where the start-up scene leads, by what is stored on the device and what
// the backend answers: never a splash that nothing moves on from.
#include <functional>

#include "TestNames.h"
#include "account/LocalHttpServer.h"
#include "account/LoginFixture.h"

namespace kestrova::test {
namespace {

// Up leaves the fixture's own address in place. Down points the client at a loopback port where
// nothing is expected to listen, and Unmappable points it at a second local server that does
// answer.
enum class Backend { Up, Down, Unmappable };
enum class Lands { LoginCanvas, Menu, SignInDialog };

struct RoutingCase {
    const char* what;
    const char* loggedType;  // "" for none
    // The enum is unscoped, so the table reaches its values through RoutingCase. RevokedToken is a
    // token that was really issued and then signed out, not an invented string.
    enum { NoToken, GoodToken, RevokedToken } token;
    Backend backend;
    Lands lands;
    // For LoginCanvas, "" demands that LoginMessage stays hidden. The Menu branch does not look at
    // this field.
    const char* message;  // the text shown with the login canvas or the dialog
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.what; }

// A backend whose profile answers do not map onto the profile record.
class UnmappableBackend {
public:
    UnmappableBackend() {
        // The body is well-formed JSON sent with a success status, so the case gets past
        // connection and parsing and fails on the record's fields: the id is a word.
        http_.server.Get("/api/v1/users/auth/me", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"user":{"id":"seven","nick_name":"Odd"}})", "application/json");
        });
        // One request per connection: stopping never waits for an idle client.
        http_.server.set_keep_alive_max_count(1);
        // The route and the keep-alive limit are set before the server starts to serve.
        http_.start();
    }
    std::string apiUrl() const { return http_.url() + "/api/v1/"; }

private:
    LocalHttpServer http_;
};

const RoutingCase kCases[] = {
    {"NothingStoredShowsTheLoginCanvas", "", RoutingCase::NoToken, Backend::Up, Lands::LoginCanvas, ""},
    {"AnEmailRouteWithoutATokenShowsTheLoginCanvas", "Email", RoutingCase::NoToken, Backend::Up, Lands::LoginCanvas,
     ""},
    {"AGuestRouteWithoutATokenShowsTheLoginCanvas", "Guest", RoutingCase::NoToken, Backend::Up, Lands::LoginCanvas,
     ""},
    {"AFacebookRouteWithoutATokenShowsTheLoginCanvas", "Facebook", RoutingCase::NoToken, Backend::Up,
     Lands::LoginCanvas, ""},
    {"AnAcceptedTokenOpensTheMenu", "Email", RoutingCase::GoodToken, Backend::Up, Lands::Menu, ""},
    {"ATokenWithoutARouteOpensTheMenu", "", RoutingCase::GoodToken, Backend::Up, Lands::Menu, ""},
    {"AGuestTokenOpensTheMenu", "Guest", RoutingCase::GoodToken, Backend::Up, Lands::Menu, ""},
    {"AFacebookTokenOpensTheMenu", "Facebook", RoutingCase::GoodToken, Backend::Up, Lands::Menu, ""},
    {"ARevokedTokenShowsTheBackendsReason", "Email", RoutingCase::RevokedToken, Backend::Up, Lands::SignInDialog,
     "Your session has expired, please sign in again"},
    {"AnUnreachableBackendShowsTheLoginCanvasWithTheTimeOutText", "Email", RoutingCase::GoodToken, Backend::Down,
     Lands::LoginCanvas, "Server time out!!"},
    {"AnAnswerThatDoesNotMapShowsTheLoginCanvasWithTheTimeOutText", "Email", RoutingCase::GoodToken,
     Backend::Unmappable, Lands::LoginCanvas, "Server time out!!"},
};

// LoginFixture is also used directly by a plain TEST_F below, so the parameter is mixed in here
// rather than in the fixture.
class StartUpRouting : public LoginFixture, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(StartUpRouting, LandsWhereThePlayerCanGoOn) {
    const RoutingCase& c = GetParam();
    // Static, so the count runs on across the cases of one process: the first case uses "route1",
    // the second "route2". No sign-up then meets an account made by an earlier case.
    static int accounts = 0;
    const std::string email = "route" + std::to_string(++accounts) + "@example.com";
    // With "" the key is not written at all, which is the state of a device that has no stored
    // route.
    if (*c.loggedType) prefs->setString(StaticStrings::LoggedTypeKey, c.loggedType);
    // Stays empty for NoToken, so the check at the end then expects an empty string to be read
    // back.
    std::string token;
    if (c.token != RoutingCase::NoToken) {
        token = signUp(email, "Router");
        if (c.token == RoutingCase::RevokedToken) signOut(token);
        prefs->setString(StaticStrings::TokenKey, token);
    }
    // Declared outside the if block because the server must still be answering during start() and
    // settleScreen().
    std::unique_ptr<UnmappableBackend> odd;
    // The address changes after signUp and signOut, which need the working backend. Moved earlier,
    // the Down cases could not get a token.
    if (c.backend == Backend::Down) pointAt("http://127.0.0.1:1/api/v1/");
    if (c.backend == Backend::Unmappable) {
        odd = std::make_unique<UnmappableBackend>();
        pointAt(odd->apiUrl());
    }

    // Stored keys and address are complete by now, as the start-up scene chooses its route from
    // them.
    start();
    settleScreen();

    EXPECT_FALSE(shown("SplashCanvas"));
    switch (c.lands) {
        case Lands::Menu:
            ASSERT_TRUE(menuStarted());
            // The name given at sign-up shows that the menu opened with this account's profile.
            EXPECT_EQ(GameManager::Instance().nameMy, "Router");
            if (std::string(c.loggedType) == "Facebook") {
                EXPECT_TRUE(facebook().LoggedIn);
            }
            break;
        case Lands::LoginCanvas:
            ASSERT_TRUE(shown("LoginCanvas"));
            EXPECT_TRUE(interactable("FbLoginButton"));
            EXPECT_TRUE(interactable("GuestLoginButton"));
            EXPECT_TRUE(interactable("OfflinePlayButton"));
            // Compares two truths: with a message the text must be visible, and without one it
            // must be hidden, so a stray message fails as well.
            EXPECT_EQ(shown("LoginMessage"), *c.message != '\0');
            if (*c.message) {
                EXPECT_EQ(text("LoginMessage"), c.message);
            }
            break;
        case Lands::SignInDialog:
            ASSERT_TRUE(shown("IdLoginDialog"));
            EXPECT_EQ(text("LoginInvalidEmailorPassword"), c.message);
            break;
    }
    // The stored token is never dropped at start: the next start tries it again.
    EXPECT_EQ(prefs->getString(StaticStrings::TokenKey), token);
}

INSTANTIATE_TEST_SUITE_P(Table, StartUpRouting, ::testing::ValuesIn(kCases), caseName<::testing::TestParamInfo<RoutingCase>>);

// Offline play stays reachable when the backend is not.
TEST_F(LoginFixture, TheOfflineButtonStartsAMatchWithoutTheBackend) {
    // The menu is not reachable through the backend here, so the offline button has to work from
    // the login canvas, even with a token stored.
    pointAt("http://127.0.0.1:1/api/v1/");
    prefs->setString(StaticStrings::TokenKey, "kept-token");
    start();
    settleScreen();
    ASSERT_TRUE(tap("OfflinePlayButton"));
    ASSERT_TRUE(headless->runUntil([this] { return engine().sceneName() == "GameScene"; }, 60));
    EXPECT_TRUE(GameManager::Instance().isOfflineMode);
}

}  // namespace
}  // namespace kestrova::test

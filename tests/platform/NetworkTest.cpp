/*
 * Checks how addPlatformServices fills a Platform, with and without the network installer.
 * useNetwork sets that installer for the whole program, so a test that takes it away must put it
 * back for the tests that follow.
 */
#include <gtest/gtest.h>

#include "platform/Network.h"
#include "platform/net/BeastHttpClient.h"
#include "platform/net/GraphFacebook.h"
#include "platform/net/HttpPictureLoader.h"
#include "platform/net/NetServices.h"
#include "platform/net/SocketIoFactory.h"

using namespace kestrova;

namespace {

// The tests go online with the real clients, like the game: installed before
// any test makes an engine.
[[maybe_unused]] const bool kNetworkInstalled = (useNetwork(&net::addNetServices), true);

// Puts the tests' installer back however a test ends.
struct OfflineProgram {
    OfflineProgram() { useNetwork(nullptr); }
    ~OfflineProgram() { useNetwork(&net::addNetServices); }
};

// Answers 204 without any connection; the test only needs an object whose pointer it can recognise
// later.
class OwnHttp : public HttpClient {
public:
    HttpResponse perform(const HttpRequest&) override { return {204, ""}; }
};

}  // namespace

TEST(Network, AProgramThatNeverGoesOnlineGetsAnHttpClientThatRefusesAndNoNetworkServices) {
    OfflineProgram offline;
    Platform platform;
    addPlatformServices(platform);
    ASSERT_TRUE(platform.http);
    HttpRequest request;
    // A loopback address, so even a client that did try to connect would stay on this machine.
    request.url = "http://127.0.0.1:1/";
    EXPECT_THROW(platform.http->perform(request), HttpError);
    ASSERT_TRUE(platform.facebook);
    EXPECT_FALSE(platform.facebook->isInitialized());
    std::string error;
    EXPECT_FALSE(platform.facebook->startLogin({"email"}, error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(platform.pictures);
    // Cleared because the login has already filled it; otherwise the check below would pass on the
    // old text.
    error.clear();
    EXPECT_FALSE(platform.pictures->load("http://127.0.0.1:1/a.png", error));
    EXPECT_FALSE(error.empty());
    // Sockets stay null, while the other services checked here get an object that refuses. Code
    // that uses sockets has to test the pointer first.
    EXPECT_FALSE(platform.sockets);
    ASSERT_TRUE(platform.screenshots);
    EXPECT_FALSE(platform.screenshots->capture("/tmp/never-written.png"));
}

TEST(Network, TheInstalledClientsFillOnlyWhatThePlatformLeftEmpty) {
    Platform platform;
    auto own = std::make_shared<OwnHttp>();
    platform.http = own;
    addPlatformServices(platform);
    EXPECT_EQ(platform.http, own);
    EXPECT_TRUE(std::dynamic_pointer_cast<net::GraphFacebook>(platform.facebook));
    EXPECT_TRUE(std::dynamic_pointer_cast<net::HttpPictureLoader>(platform.pictures));

    // A second platform with nothing set shows that the HTTP client is installed when its place is
    // free.
    Platform empty;
    addPlatformServices(empty);
    EXPECT_TRUE(std::dynamic_pointer_cast<net::BeastHttpClient>(empty.http));
    EXPECT_TRUE(std::dynamic_pointer_cast<net::SocketIoFactory>(empty.sockets));
}

// The account records on the wire: request bodies as written, answers as
// mapped, the e-mail check and the avatar rule.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>

#include "TestNames.h"
#include "account/ApiController.h"
#include "account/ApiRecords.h"

using namespace kestrova;

namespace {

// Bodies are compared as whole strings, so member order, explicit nulls and the absence of spaces
// all count. A test that parsed the body again would miss a change of order.
TEST(ApiRequestBodies, MembersInOrderWithNullForTextNeverSet) {
    // A record straight from its constructor has no text set, and unset text is written as null
    // instead of being left out or sent as an empty string.
    apirequest::Login login;
    EXPECT_EQ(apirequest::body(login), R"({"user":{"email":null,"password":null}})");
    login.user.email = "ann@example.com";
    login.user.password = "secret1";
    EXPECT_EQ(apirequest::body(login), R"({"user":{"email":"ann@example.com","password":"secret1"}})");

    apirequest::Signup signup;
    // The nick name is assigned first but expected last: the order in the body comes from the
    // record, not from the order of assignment.
    signup.user.nick_name = "Ann";
    signup.user.email = "ann@example.com";
    // An empty string is a value that was set, so it goes out as "" and not as null. The social
    // login below has both kinds side by side.
    signup.user.password = "";
    EXPECT_EQ(apirequest::body(signup), R"({"user":{"email":"ann@example.com","password":"","nick_name":"Ann"}})");

    apirequest::SocialLogin social;
    social.user.nick_name = "N";
    social.user.social_type = "facebook";
    social.user.email = "";
    EXPECT_EQ(apirequest::body(social),
              R"({"user":{"social_type":"facebook","access_token":null,"social_id":null,"devise_id":null,)"
              R"("devise_type":null,"email":"","nick_name":"N"}})");

    apirequest::UpdateProfile profile;
    profile.user.avatar = "3";
    EXPECT_EQ(apirequest::body(profile), R"({"user":{"nick_name":null,"avatar":"3"}})");

    apirequest::UpdateCoins coins;
    coins.user.coins = "4000";
    EXPECT_EQ(apirequest::body(coins), R"({"user":{"coins":"4000"}})");
}

TEST(ApiRequestBodies, TextStaysUtf8AndTextThatIsNotIsRefused) {
    apirequest::UpdateProfile profile;
    profile.user.nick_name = "Zoë \"Z\"";
    EXPECT_EQ(apirequest::body(profile), "{\"user\":{\"nick_name\":\"Zoë \\\"Z\\\"\",\"avatar\":null}}");
    // The byte 0xFF cannot occur in UTF-8. Building the body throws the JSON library's own
    // exception here, not the MappingError used for answers, so a caller that writes bodies has to
    // expect that type.
    profile.user.nick_name = "bad \xff byte";
    EXPECT_THROW(apirequest::body(profile), nlohmann::json::exception);
}

// The counters are picked to expose narrow types: 3000000000 is above 2147483647, the largest
// 32-bit signed value, and 9007199254740993 is 2^53 + 1, which a double cannot hold. The members
// something_new and extra have no place in the record and must not make the mapping fail.
constexpr const char* kProfileAnswer = R"({"token":"tok","user":{"id":7,"email":"ann@example.com","devise_id":"d",
  "devise_type":"android","image":{"url":null},"nick_name":"Ann","admin":false,"notification_toogle":true,
  "lat":null,"lng":null,"is_delete":false,"created_at":"2026-12-23T21:00:00.000Z","updated_at":"2026-12-23T21:00:01.000Z",
  "coins":3000000000,"total_earning":9007199254740993,"avatar":"fb","game_played":12,"two_player_wins":3,
  "four_player_wins":2,"something_new":[1,2,3]},"extra":{"x":1}})";

TEST(ApiAnswers, AProfileMapsWith64BitCountersAndUnknownMembersIgnored) {
    const auto data = apiresponse::parseSignupData(kProfileAnswer);
    EXPECT_EQ(data.token, "tok");
    EXPECT_EQ(data.user.id, 7);
    EXPECT_EQ(data.user.email, "ann@example.com");
    EXPECT_EQ(data.user.nick_name, "Ann");
    EXPECT_TRUE(data.user.notification_toogle);
    EXPECT_EQ(data.user.created_at, "2026-12-23T21:00:00.000Z");
    EXPECT_EQ(data.user.coins, 3000000000LL);
    // A detour through a double would round this to 9007199254740992, so the exact match shows
    // that the number stays an integer all the way.
    EXPECT_EQ(data.user.total_earning, 9007199254740993LL);
    EXPECT_EQ(data.user.avatar, "fb");
    EXPECT_EQ(data.user.game_played, 12);
    EXPECT_EQ(data.user.two_player_wins, 3);
    EXPECT_EQ(data.user.four_player_wins, 2);
    // The url is held as a JSON value, so null stays null here instead of turning into empty text.
    EXPECT_TRUE(data.user.image.url.is_null());
    EXPECT_EQ(apiresponse::parseProfileDetails(kProfileAnswer).user.coins, 3000000000LL);
}

TEST(ApiAnswers, NullAndMissingMembersKeepTheirDefaults) {
    // Three ways for a value to be absent: the member is missing, token and user themselves are
    // null, or the members inside user are null. All three must end in the same defaults, without
    // a MappingError.
    for (const char* text : {R"({})", R"({"token":null,"user":null})",
                             R"({"user":{"id":null,"nick_name":null,"coins":null,"image":null,"admin":null,"avatar":null}})"}) {
        const auto data = apiresponse::parseSignupData(text);
        EXPECT_EQ(data.token, "") << text;
        EXPECT_EQ(data.user.id, 0) << text;
        EXPECT_EQ(data.user.nick_name, "") << text;
        EXPECT_EQ(data.user.coins, 0) << text;
        EXPECT_FALSE(data.user.admin) << text;
        EXPECT_EQ(data.user.avatar, "") << text;
    }
}

// These members are kept as JSON values, so a number, a text and a nested object all map, unlike
// the typed members in the mismatch table below. The url given here is an object whose member a is
// a list, hence the lookup by key and then by position.
TEST(ApiAnswers, MembersOfAnyTypeTakeWhatComes) {
    const auto data = apiresponse::parseSignupData(R"({"user":{"lat":1.5,"lng":"north","image":{"url":{"a":[1]}}}})");
    EXPECT_EQ(data.user.lat, 1.5);
    EXPECT_EQ(data.user.lng, "north");
    EXPECT_EQ(data.user.image.url["a"][0], 1);
}

struct MismatchCase {
    std::string what;
    std::string text;
};

class ApiAnswerMismatch : public ::testing::TestWithParam<MismatchCase> {};

// A plain EXPECT_THROW would check the type but not the message, so the exception is caught by
// hand. Any type other than MappingError passes the handler and fails the test as well.
TEST_P(ApiAnswerMismatch, FailsWithoutQuotingTheAnswer) {
    try {
        apiresponse::parseSignupData(GetParam().text);
        FAIL() << "mapped: " << GetParam().text;
    } catch (const apiresponse::MappingError& e) {
        // The marker text is planted in CoinsText, UserText, NotJson and Truncated, where a
        // message that echoed the value or the raw answer would carry it along. In the other cases
        // this check has nothing to find, and they test the refusal alone.
        EXPECT_EQ(std::string(e.what()).find("secret-value"), std::string::npos) << e.what();
    }
}

// Three kinds of failure share one exception type: a member of the wrong type, a root that is not
// an object, and text that is not valid JSON at all. Nothing is converted on the way: "7" is no
// id, 1 is no bool and 1.5 is no coin count. 18446744073709551615 is 2^64 - 1, which fits an
// unsigned 64-bit integer but not a signed one. A bare null is refused although {} and a null user
// are accepted.
INSTANTIATE_TEST_SUITE_P(
    Answers, ApiAnswerMismatch,
    ::testing::Values(MismatchCase{"TokenNumber", R"({"token":5})"},
                      MismatchCase{"CoinsText", R"({"user":{"coins":"secret-value"}})"},
                      MismatchCase{"CoinsFraction", R"({"user":{"coins":1.5}})"},
                      MismatchCase{"CoinsPast64Bits", R"({"user":{"coins":18446744073709551615}})"},
                      MismatchCase{"IdText", R"({"user":{"id":"7"}})"},
                      MismatchCase{"NickNumber", R"({"user":{"nick_name":3}})"},
                      MismatchCase{"AvatarNumber", R"({"user":{"avatar":3}})"},
                      MismatchCase{"AdminNumber", R"({"user":{"admin":1}})"},
                      MismatchCase{"CreatedAtNumber", R"({"user":{"created_at":20261223}})"},
                      MismatchCase{"UserText", R"({"token":"secret-value","user":"x"})"},
                      MismatchCase{"UserArray", R"({"user":[1]})"},
                      MismatchCase{"ImageText", R"({"user":{"image":"u"}})"},
                      MismatchCase{"Array", R"([{"token":"t"}])"},
                      MismatchCase{"NullAnswer", "null"},
                      MismatchCase{"Number", "5"},
                      MismatchCase{"Empty", ""},
                      MismatchCase{"NotJson", "<html>secret-value</html>"},
                      MismatchCase{"Truncated", R"({"token":"secret-value)"},
                      MismatchCase{"NotUtf8", "{\"token\":\"\xff\"}"}),
    caseName<::testing::TestParamInfo<MismatchCase>>);

TEST(ApiAnswers, ASignOutAnswerMapsStrictly) {
    const auto d = apiresponse::parseSignoutData(
        R"({"statusCode":200,"success":true,"result":true,"message":"Signed out","data":0,"extra":[1]})");
    EXPECT_EQ(d.statusCode, 200);
    EXPECT_TRUE(d.success);
    EXPECT_TRUE(d.result);
    EXPECT_EQ(d.message, "Signed out");
    EXPECT_EQ(d.data, 0);
    EXPECT_FALSE(apiresponse::parseSignoutData(R"({"statusCode":200})").success) << "a missing success is false";
    // Text and numbers do not stand in for a bool, nor text for a number. The last two entries
    // fail earlier: [] is valid JSON with the wrong root, and the bare words are not JSON.
    for (const char* bad : {R"({"success":"true"})", R"({"success":1})", R"({"statusCode":"200"})",
                            R"({"message":5})", R"({"data":0.5})", "[]", "Signed out"})
        EXPECT_THROW(apiresponse::parseSignoutData(bad), apiresponse::MappingError) << bad;
}

// The sector is a zero-based index into the wheel's own list, so with two sectors 0 and 1 are on
// the wheel, and sector 1 here is the one labelled "250".
TEST(ApiAnswers, AWheelAnswerMapsItsSectorsAndRefusesASectorOffTheWheel) {
    const auto d = apiresponse::parseWheelData(
        R"({"spin":{"sector":1,"reward":250},"wheel":{"sectors":[{"label":"100","reward":100},{"label":"250","reward":250}],)"
        R"("turn_cost":300,"next_free_turn_in":10},"user":{"coins":10250}})");
    EXPECT_EQ(d.spin.sector, 1);
    EXPECT_EQ(d.spin.reward, 250);
    ASSERT_EQ(d.wheel.sectors.size(), 2u);
    EXPECT_EQ(d.wheel.sectors[1].label, "250");
    EXPECT_EQ(d.wheel.turn_cost, 300);
    EXPECT_EQ(d.wheel.next_free_turn_in, 10);
    EXPECT_EQ(d.user.coins, 10250);
    // The default has to be -1 because 0 is a real sector: with 0, an answer without a spin would
    // look like one that landed on the first sector.
    EXPECT_EQ(apiresponse::parseWheelData(R"({"wheel":{"sectors":[]}})").spin.sector, -1) << "no spin in a state answer";
    // The first entry has one sector, so index 2 lies past its end, and -2 is below the -1 that
    // marks no spin. The others are wrong types, including a sector that is a number instead of an
    // object.
    for (const char* bad : {R"({"spin":{"sector":2},"wheel":{"sectors":[{"label":"1"}]}})",
                            R"({"spin":{"sector":-2}})", R"({"wheel":{"sectors":{}}})", R"({"wheel":{"sectors":[3]}})",
                            R"({"wheel":{"turn_cost":"300"}})", R"({"spin":{"reward":0.5}})"})
        EXPECT_THROW(apiresponse::parseWheelData(bad), apiresponse::MappingError) << bad;
}

TEST(ApiAnswers, AShopAnswerMapsTheOwnedPacks) {
    const auto d = apiresponse::parseShopData(R"({"owned":{"chat":[0,3],"emoji":[2]},"user":{"coins":40}})");
    EXPECT_EQ(d.owned.chat, (std::vector<std::int64_t>{0, 3}));
    EXPECT_EQ(d.owned.emoji, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(d.user.coins, 40);
    // A list missing from owned means no packs of that kind, not a broken answer.
    EXPECT_TRUE(apiresponse::parseShopData(R"({"owned":{}})").owned.chat.empty());
    // One bad element refuses the whole answer, so a pack number given as text or as a fraction is
    // not dropped in silence.
    for (const char* bad : {R"({"owned":{"chat":{}}})", R"({"owned":{"emoji":["1"]}})", R"({"owned":[]})",
                            R"({"owned":{"chat":[1.5]}})"})
        EXPECT_THROW(apiresponse::parseShopData(bad), apiresponse::MappingError) << bad;
}

TEST(ApiAnswers, AnErrorAnswerGivesItsReason) {
    const auto e = apiresponse::parseErrorMsg(R"({"error":{"code":401,"message":"invalid_credentials","reason":"Wrong e-mail or password"}})");
    EXPECT_EQ(e.error.code, 401);
    EXPECT_EQ(e.error.message, "invalid_credentials");
    EXPECT_EQ(e.error.reason, "Wrong e-mail or password");
    EXPECT_THROW(apiresponse::parseErrorMsg(R"({"error":{"code":"401"}})"), apiresponse::MappingError);
    EXPECT_THROW(apiresponse::parseErrorMsg(R"({"error":"text"})"), apiresponse::MappingError);
    // The presence of the error member decides, not its content, so an empty object counts too.
    EXPECT_TRUE(apiresponse::isErrorAnswer(R"({"error":{}})"));
    EXPECT_FALSE(apiresponse::isErrorAnswer(R"({"user":{"nick_name":"\u0065rror"}})"));
}

struct EmailCase {
    std::string what;
    std::string email;
    bool valid;
};

class EmailCheck : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailCheck, FollowsThePattern) {
    EXPECT_EQ(ApiController::isValidEmail(GetParam().email), GetParam().valid) << GetParam().email;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailCheck,
    ::testing::Values(EmailCase{"Plain", "ann@example.com", true},
                      EmailCase{"CapitalFirst", "Ann@example.com", false},
                      EmailCase{"CapitalInside", "aNNa@example.com", true},
                      EmailCase{"CapitalLast", "anN@example.com", false},
                      EmailCase{"CapitalDomain", "ann@Example.com", false},
                      EmailCase{"CapitalTopLevel", "ann@example.COM", false},
                      EmailCase{"DotInside", "a.b@example.com", true},
                      EmailCase{"TwoDots", "a..b@example.com", false},
                      EmailCase{"DotBeforeAt", "ann.@example.com", false},
                      EmailCase{"PlusAndSigns", "a+b!c#d$e%f&g'h*i/j=k?l^m`n{o|p}q~r@example.com", true},
                      EmailCase{"Quoted", "\"ann smith\"@example.com", true},
                      EmailCase{"IpAddress", "ann@[192.168.0.1]", true},
                      EmailCase{"IpTooLong", "ann@[1921.168.0.1]", false},
                      EmailCase{"NoDotInDomain", "ann@example", false},
                      EmailCase{"OneLetterTopLevel", "a@b.c", false},
                      EmailCase{"TwoLetterTopLevel", "a@b.co", true},
                      EmailCase{"SubDomains", "ann@mail.example.co.uk", true},
                      EmailCase{"UnicodeLetterInside", "zoëa@example.com", true},
                      EmailCase{"UnicodeLetterLast", "zoë@example.com", false},
                      EmailCase{"UnicodeDomain", "ann@exämple.com", true},
                      EmailCase{"NoAt", "ann.example.com", false},
                      EmailCase{"Empty", "", false},
                      EmailCase{"TrailingNewline", "ann@example.com\n", false},
                      EmailCase{"Space", "ann @example.com", false},
                      EmailCase{"NotUtf8", "ann\xff@example.com", false},
                      EmailCase{"TooLong", std::string(250, 'a') + "@example.com", false},
                      EmailCase{"Backtracking", "a@" + std::string(60, 'a') + "!", false},
                      EmailCase{"BacktrackingLabels", "a@" + std::string(120, 'a') + "." + std::string(60, '-') + "!", false}),
    caseName<::testing::TestParamInfo<EmailCase>>);

// A password needs at least six characters and a nick name at least one, and both sign-in and
// sign-up also apply the e-mail pattern. The calls that expect false have one input at fault, so
// the cause of a refusal is clear.
TEST(SignInInput, PasswordAndNickNameCountCharacters) {
    EXPECT_TRUE(ApiController::isValidSignIn("ann@example.com", "123456"));
    EXPECT_FALSE(ApiController::isValidSignIn("ann@example.com", "12345"));
    // Six characters but twelve bytes; together with the next line it separates counting
    // characters from counting bytes.
    EXPECT_TRUE(ApiController::isValidSignIn("ann@example.com", "ääääää"));
    EXPECT_FALSE(ApiController::isValidSignIn("ann@example.com", "äää"));  // six bytes, three characters
    EXPECT_FALSE(ApiController::isValidSignIn("Ann@example.com", "123456"));
    EXPECT_TRUE(ApiController::isValidSignUp("ann@example.com", "123456", "Z"));
    EXPECT_FALSE(ApiController::isValidSignUp("ann@example.com", "123456", ""));
    EXPECT_FALSE(ApiController::isValidSignUp("ann@example.com", "12345", "Ann"));
}

// The whole text must be a plain decimal number within the table, so a sign, a space on either
// side or a fraction gives 0, as does "fb". 99999999999 does not fit a 32-bit int and must also
// give 0, not a wrapped or clamped index.
TEST(AvatarRule, AnIndexOutsideTheTableOrNoNumberIsTheFirstEntry) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"3", 3}, {"0", 0}, {"15", 15}, {"fb", 0}, {"16", 0}, {"-1", 0}, {"x", 0},
        {"", 0},  {" 3", 0}, {"3 ", 0}, {"+3", 0}, {"99999999999", 0}, {"3.0", 0},
    };
    // With a table of 16 entries the last valid index is 15, which is why "15" is kept and "16"
    // falls back to 0.
    for (const auto& [avatar, index] : cases) EXPECT_EQ(ApiController::avatarIndexOf(avatar, 16), index) << avatar;
}

}  // namespace

namespace {

// The environment and the loaded settings belong to the whole process, so the steps depend on
// their order: a good override, then a refused one, then none. Ending with the variable unset and
// a fresh load leaves the default in place for tests that run afterwards.
TEST(ApiSettings, EndpointsFollowTheRootAndTheEnvironmentOverridesTheDefault) {
    // Paths are appended directly to the root, which therefore has to end in a slash. The sixth
    // entry is empty: it has no path, and the root is not put there either.
    EXPECT_EQ(Constant::endpoints("http://h:1/api/v1/"),
              (Endpoints{"http://h:1/api/v1/users/auth/sign_in", "http://h:1/api/v1/users/auth/sign_up",
                         "http://h:1/api/v1/users/auth/update_profile", "http://h:1/api/v1/users/auth/me",
                         "http://h:1/api/v1/users/auth/social_sign_in", "", "http://h:1/api/v1/users/auth/sign_out",
                         "http://h:1/api/v1/users/wheel", "http://h:1/api/v1/users/wheel/spin",
                         "http://h:1/api/v1/users/shop", "http://h:1/api/v1/users/shop/buy",
                         "http://h:1/api/v1/users/auth/reset_password"}));
    // In turn: a scheme that is not http, another API version, no closing slash, no host, no
    // scheme, and a space in the host. A returned value reports a problem, so an accepted address
    // gives an empty optional.
    for (const char* bad : {"ftp://h/api/v1/", "http://h/api/v2/", "http://h/api/v1", "http:///api/v1/", "h/api/v1/",
                            "http://h /api/v1/"})
        EXPECT_TRUE(Constant::checkApiUrl(bad).has_value()) << bad;
    EXPECT_FALSE(Constant::checkApiUrl("https://play.example.com:8443/api/v1/").has_value());

    ::setenv("KESTROVA_API_URL", "http://10.0.0.2:9000/api/v1/", 1);
    EXPECT_FALSE(Constant::load().has_value());
    EXPECT_EQ(Constant::BASE_API_URL(), "http://10.0.0.2:9000/api/v1/");
    // The enumerator is used as a position in the table, so the order of RequestType and the order
    // of the endpoints must change together.
    EXPECT_EQ(Constant::API()[static_cast<int>(RequestType::me)], "http://10.0.0.2:9000/api/v1/users/auth/me");
    ::setenv("KESTROVA_API_URL", "http://10.0.0.2:9000/", 1);
    // This address lacks the api/v1/ path and is refused. The check that follows also shows that
    // the override accepted a moment ago does not linger: the base goes back to the default, not
    // to the previous address.
    EXPECT_TRUE(Constant::load().has_value());
    EXPECT_EQ(Constant::BASE_API_URL(), KESTROVA_DEFAULT_API_URL) << "a refused setting leaves the default";
    ::unsetenv("KESTROVA_API_URL");
    // A variable that is not set is no error, unlike one with a bad value; load reports nothing
    // and takes the default.
    EXPECT_FALSE(Constant::load().has_value());
    EXPECT_EQ(Constant::BASE_API_URL(), KESTROVA_DEFAULT_API_URL);
}

}  // namespace

#include "match/GameFinishWindowController.h"
#include "rules/FairDice.h"
#include "match/MatchFixture.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {
// The result window as a person reads it: each shown row's name, and whether its badge shows.
std::vector<std::string> windowRows(Engine& e) {
    std::vector<std::string> rows;
    Node* window = e.find("GameFinishWindow")->child("Window");
    if (!window->active()) return rows;
    for (int i = 0; i < 4; ++i) {
        Node* row = window->child("Row_" + std::to_string(i));
        if (!row->active()) continue;
        rows.push_back(row->child("Name")->get<Text>()->text + (row->child("Place")->active() ? "" : " (no place)"));
    }
    return rows;
}
}  // namespace

TEST_F(MatchFixture, FourPeopleFinishingOneAfterAnotherOnTheLastOnesClient) {
    start({.me = "4", .opponents = {"1", "2", "3"}});
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(current(), s);
        relayFinish(s);
        gui().OnEvent("172", std::to_string(s));
    }
    EXPECT_TRUE(gui().FinishWindowActive);
    EXPECT_EQ(windowRows(h.engine()), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    EXPECT_TRUE(seat(0).AvatarObject->Crown->active());
    EXPECT_FALSE(seat(1).AvatarObject->Crown->active());
    EXPECT_EQ(seat(3).AvatarObject->Position->sprite, "place_4");
    // My own finish was reported, even as last.
    EXPECT_EQ(sent->events.back(), (std::pair<std::string, std::string>{"178", "4"}));
    EXPECT_EQ(sent->results, (std::vector<std::string>{"4"}));
    // Only my own row is highlighted.
    Node* window = h.engine().find("GameFinishWindow")->child("Window");
    EXPECT_TRUE(window->child("Row_3")->child("Background")->active());
    EXPECT_FALSE(window->child("Row_0")->child("Background")->active());
    // No turn passes any more.
    gui().OnEvent("172", "0");
    EXPECT_EQ(recorded("end").size(), 1u);
}

TEST_F(MatchFixture, TheFirstFinisherWatchesUntilTheLastOneReports) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    ASSERT_EQ(current(), 0);
    finishHere(0);  // my last pawn is home
    EXPECT_EQ(sent->codes(), (std::vector<std::string>{"51", "178", "179", "172"}));
    EXPECT_EQ(sent->results, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(node("TIPButton").active());
    EXPECT_EQ(h.audio().count("win"), 1u);
    EXPECT_FALSE(node("Dice_0").active());
    EXPECT_EQ(current(), 1);
    gui().OnEvent("178", "2");  // not finished yet: refused
    EXPECT_EQ(gui().playersFinished.size(), 1u);
    relayFinish(1);
    gui().OnEvent("172", "1");
    relayFinish(2);
    gui().OnEvent("172", "2");
    gui().OnEvent("178", "3");  // reported twice: the second one is refused
    EXPECT_EQ(gui().playersFinished.size(), 3u);
    EXPECT_FALSE(gui().FinishWindowActive);  // the last one is a person on another client
    gui().OnEvent("178", "4");
    EXPECT_TRUE(gui().FinishWindowActive);
    EXPECT_EQ(windowRows(h.engine()), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    gui().OnEvent("178", "99");  // not in this match: nothing
    EXPECT_EQ(gui().playersFinished.size(), 4u);
}

TEST_F(MatchFixture, TwoPeopleTheLoserIsPlacedAtOnce) {
    start({.me = "2", .opponents = {"1"}});
    relayFinish(0);
    EXPECT_TRUE(gui().FinishWindowActive);
    EXPECT_EQ(windowRows(h.engine()), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(node("Window").get<Animator>()->state(), "ShowScreen");
    // Two seats: the second prize is hidden and the first stands in the middle.
    Node* window = h.engine().find("GameFinishWindow")->child("Window");
    EXPECT_FALSE(window->child("Prize_1")->active());
    EXPECT_FLOAT_EQ(window->child("Prize_0")->position.x, 0);
    EXPECT_EQ(h.engine().find("GameFinishWindow")->child("Window")->child("Prize_0")->child("Amount")->get<Text>()->text,
              "1000");
}

TEST_F(MatchFixture, APersonWithThreeBotsFinishesFirstAndTheLastBotIsPlacedLast) {
    start({.me = "1", .opponents = {"_BOT0", "_BOT1", "_BOT2"}, .online = false});
    gui().FinishedGame();
    EXPECT_TRUE(node("TIPButton").active());
    EXPECT_FALSE(gui().FinishWindowActive);
    // Two bots finish, each on its own turn (the bot seat is taken by index, not id).
    for (int bot : {3, 1}) {
        gui().currentPlayerIndex = bot;
        GameManager::Instance().currentPlayer = GameManager::Instance().playerObjects[static_cast<std::size_t>(bot)];
        gui().FinishedGame();
    }
    EXPECT_TRUE(gui().FinishWindowActive);
    ASSERT_EQ(gui().playersFinished.size(), 4u);
    EXPECT_EQ(gui().playersFinished[1], GameManager::Instance().playerObjects[3]);
    EXPECT_EQ(gui().playersFinished[2], GameManager::Instance().playerObjects[1]);
    EXPECT_EQ(gui().playersFinished[3], GameManager::Instance().playerObjects[2]);
    EXPECT_EQ(recorded("finish").size(), 4u);
    EXPECT_EQ(recorded("end").front(), R"({"t":"end","places":[0,3,1,2],"hash":")" +
                                           rules::hashText(rules::boardHash(rules().board, rules().canEnterHome(), 1)) +
                                           "\"}");
}

TEST_F(MatchFixture, LeavingEarlyShowsTheOthersWithoutPlaces) {
    start({.me = "1", .opponents = {"_BOT0", "_BOT1", "_BOT2"}, .online = false});
    gui().FinishedGame();
    gui().ShowGameFinishWindow();  // what leaving the match does once the player has finished
    EXPECT_EQ(windowRows(h.engine()),
              (std::vector<std::string>{"P1", seat(1).name + " (no place)", seat(2).name + " (no place)",
                                        seat(3).name + " (no place)"}));
}

TEST_F(MatchFixture, ASingleSeatEndsTheMatchAtOnceWithNoPrize) {
    start({.me = "1", .opponents = {}});
    EXPECT_TRUE(gui().FinishWindowActive);
    EXPECT_EQ(windowRows(h.engine()), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(h.engine().find("GameFinishWindow")->child("Window")->child("Prize_0")->child("Amount")->get<Text>()->text,
              "0");
}

TEST_F(MatchFixture, TheTipButtonTogglesTheTip) {
    start({.me = "1", .opponents = {"2", "3"}});
    gui().FinishedGame();
    ASSERT_TRUE(node("TIPButton").active());
    EXPECT_FALSE(node("TipPanel").active());
    h.tap("TIPButton");
    EXPECT_TRUE(node("TipPanel").active());
    h.tap("TIPButton");
    EXPECT_FALSE(node("TipPanel").active());
}

TEST_F(MatchFixture, TheResultWindowSharesTheStoreLink) {
    start({.me = "2", .opponents = {"1"}});
    relayFinish(0);
    ASSERT_TRUE(h.tap("ShareButton"));
    ASSERT_EQ(h.share().shared.size(), 1u);
    const auto& [title, text] = h.share().shared[0];
    EXPECT_EQ(title, std::string(KESTROVA_DEFAULT_STORE_LINK_PREFIX) + "com.olvarin.kestrova");
    EXPECT_EQ(text, "I finished game in Kestrova. Join me and download Kestrova : " + title);
}

// Online the result window checks every die the server drew against the seed
// it reveals at the end: verified when each value is the seed's, not when one
// is not (a server that chose a die).
TEST_F(MatchFixture, TheResultWindowChecksTheServersDiceAgainstTheRevealedSeed) {
    namespace fd = rules::fairdice;
    for (const bool honest : {true, false}) {
        GameManager::recreate();
        trace.str("");
        start({.me = "2", .opponents = {"1"}});
        SCOPED_TRACE(honest);
        // A seed whose roll 0 is a 1 (honest), or is not (the server lies about it).
        std::vector<std::uint8_t> seed(32, 0);
        while ((fd::draw(seed, 0) == 1) != honest) ++seed[0];
        auto& gm = GameManager::Instance();
        gm.playfabManager->OnEvent("180", fd::commitment(seed));
        EXPECT_EQ(recorded("dice").size(), 1u);
        relayFinish(0);  // the server's die 0 is a 1, which brings seat 0 home
        ASSERT_TRUE(gui().FinishWindowActive);
        Node* window = h.engine().find("GameFinishWindow")->child("Window");
        const Text& line = *window->child("FairDice")->get<Text>();
        const Text& details = *window->child("FairDiceDetails")->get<Text>();
        EXPECT_TRUE(line.node().active());
        EXPECT_EQ(line.text, "fair dice: waiting for the server's seed");
        gm.playfabManager->OnEvent("181", fd::toHex(seed));
        gm.playfabManager->OnEvent("181", std::string(64, '0'));  // a second seed is ignored
        EXPECT_EQ(recorded("seed").size(), 1u);
        if (honest) {
            EXPECT_EQ(line.text, "fair dice: verified, 1 roll");
            EXPECT_EQ(details.text, "seed " + fd::toHex(seed));
        } else {
            EXPECT_EQ(line.text, "fair dice: NOT verified");
            EXPECT_NE(details.text.find("roll 0 showed 1"), std::string::npos) << details.text;
        }
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, OfflineTheResultWindowHasNoFairDiceLine) {
    start({.me = "1", .opponents = {"_BOT0"}, .online = false});
    finishHere(0);
    ASSERT_TRUE(gui().FinishWindowActive);
    EXPECT_FALSE(h.engine().find("GameFinishWindow")->child("Window")->child("FairDice")->active());
}

/*
 * Checks the screen where a match is set up: the bid, the mode, and the start at a random table,
 * in a new private room, by room code or offline against bots. Each test opens the menu with its
 * session objects, opens the screen, taps its controls, and then compares the widgets, the session
 * fields and, for online starts, the messages the fake socket has recorded. Tests that look at
 * messages call connect() before they open the screen. The chosen bid and mode live in the session
 * and outlast the screen, while opening it sets them back to the first bid and Classic.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "menu/InitMenuScript.h"
#include "menu/TableFixture.h"
#include "online/GameConfigrationController.h"
#include "session/StaticStrings.h"

using namespace kestrova;
using kestrova::testing::TableFixture;
using json = nlohmann::json;

namespace {

// The helpers look a node up by name and dereference its component on each call, so they need the
// menu to be open and the named node to carry that component.
class TableScreen : public TableFixture {
protected:
    Button& button(const std::string& name) { return *node(name).get<Button>(); }
    Toggle& toggle(const std::string& name) { return *node(name).get<Toggle>(); }
    InputField& codeInput() { return *node("RoomCodeInput").get<InputField>(); }
};

TEST_F(TableScreen, EachTypeOpensOnTheFirstBidInClassicWithItsOwnControls) {
    struct Case {
        const char* menuButton;
        MyGameType type;
        const char* title;
        bool isPrivate;
    };
    openTables();
    connect();
    for (const Case& c : {Case{"TwoPlayerMenuButton", MyGameType::TwoPlayer, "Two Players", false},
                          Case{"FourPlayerMenuButton", MyGameType::FourPlayer, "Four Players", false},
                          Case{"PrivateRoomMenuButton", MyGameType::Private, "Private Room", true}}) {
        SCOPED_TRACE(c.title);
        // What an earlier visit left: another bid, another mode, a join by code.
        session().payoutCoins = 50000;
        session().mode = MyGameMode::Master;
        session().JoinedByID = true;
        openTableScreen(c.menuButton);
        EXPECT_EQ(session().type, c.type);
        EXPECT_EQ(node("GameConfigurationScreen", "Title").get<Text>()->text, c.title);
        EXPECT_EQ(text("BidText").text, "500");
        EXPECT_EQ(session().payoutCoins, 500);
        EXPECT_EQ(session().mode, MyGameMode::Classic);
        EXPECT_FALSE(session().JoinedByID) << "only a join by code on this visit sets it";
        EXPECT_TRUE(toggle("ClassicToggle").isOn);
        EXPECT_FALSE(toggle("QuickToggle").isOn);
        EXPECT_FALSE(toggle("MasterToggle").isOn);
        // The first bid is the lowest, so there is nothing to step down to.
        EXPECT_FALSE(button("MinusButton").interactable);
        EXPECT_TRUE(button("PlusButton").interactable);
        // The two kinds of start exclude each other: a private room offers joining and creating,
        // the other types offer online and offline play.
        EXPECT_EQ(shown("PrivateRoomJoin"), c.isPrivate);
        EXPECT_EQ(shown("CreateRoomButton"), c.isPrivate);
        EXPECT_EQ(shown("PlayOnlineButton"), !c.isPrivate);
        EXPECT_EQ(shown("ConfigPlayOfflineButton"), !c.isPrivate);
        tap(node("GameConfigurationScreen", "CloseButton"));
        EXPECT_FALSE(shown("GameConfigurationScreen"));
    }
}

TEST_F(TableScreen, ATypeChosenWhileTheScreenIsStillClosingOpensItAnew) {
    openTables();
    openTableScreen("TwoPlayerMenuButton");
    tap("PlusButton");
    // The plain headless tap and the short advance keep the moment in the test's hands: the screen
    // must still be on its way out when it is opened again.
    headless->tap(node("GameConfigurationScreen", "CloseButton"));
    headless->advance(0.1);  // the hide animation has begun
    session().JoinedByID = true;
    // The argument 2 selects the private room, as the title below shows.
    session().initMenuScript->ShowGameConfiguration(2);
    // Long enough for the earlier hide to run out. If its end still took effect, it would close
    // the screen that was just reopened.
    headless->advance(0.5);
    EXPECT_TRUE(shown("GameConfigurationScreen"));
    EXPECT_EQ(node("GameConfigurationScreen", "Title").get<Text>()->text, "Private Room");
    EXPECT_TRUE(shown("PrivateRoomJoin"));
    EXPECT_EQ(text("BidText").text, "500");
    EXPECT_FALSE(session().JoinedByID);
}

TEST_F(TableScreen, TheBidWalksTheBidTableAndClosingKeepsTheChoice) {
    openTables();
    openTableScreen("FourPlayerMenuButton");
    // The labels after the first bid of 500, so step i belongs to bidValues[i + 1]. The first tap
    // gives bidValues[1], shown as "2000"; the seventh gives bidValues[7], 5000000, shown as "5M".
    // Shortening starts at 10k.
    const char* shownBids[] = {"2000", "10k", "50k", "250k", "1M", "2M", "5M"};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(tap("PlusButton")) << i;
        EXPECT_EQ(text("BidText").text, shownBids[i]);
        EXPECT_EQ(session().payoutCoins, StaticStrings::bidValues[static_cast<std::size_t>(i + 1)]);
        EXPECT_TRUE(button("MinusButton").interactable);
    }
    EXPECT_EQ(session().payoutCoins, 5000000);
    EXPECT_FALSE(button("PlusButton").interactable);
    // tap() reports false for a button that cannot be pressed.
    EXPECT_FALSE(tap("PlusButton")) << "the last bid is the highest";
    // Called past the disabled button to show that the method keeps the limit itself and does not
    // step beyond the end of the bid table.
    session().initMenuScript->GameConfigurationScreen->get<GameConfigrationController>()->IncreaseBid();
    EXPECT_EQ(text("BidText").text, "5M");
    EXPECT_EQ(session().payoutCoins, 5000000);
    ASSERT_TRUE(tap("MinusButton"));
    EXPECT_EQ(text("BidText").text, "2M");
    EXPECT_EQ(session().payoutCoins, 2000000);

    tap("QuickToggle");
    tap(node("GameConfigurationScreen", "CloseButton"));
    // Closing resets the widgets but must not write to the session. If the reset ran the handlers
    // of the bid and the toggles, it would put 500 and Classic there, and the match would start
    // with the wrong bid and mode.
    EXPECT_EQ(text("BidText").text, "500") << "the screen shows the first bid again";
    EXPECT_EQ(session().payoutCoins, 2000000) << "but the chosen bid stays";
    EXPECT_EQ(session().mode, MyGameMode::Quick) << "and so does the mode";
    EXPECT_TRUE(toggle("ClassicToggle").isOn);
}

TEST_F(TableScreen, ModeTogglesChooseOneModeAtATime) {
    openTables();
    openTableScreen("TwoPlayerMenuButton");
    struct Case {
        const char* toggle;
        MyGameMode mode;
    };
    // Master comes twice in a row: a tap on the toggle that is already on must leave it on, or no
    // mode would be chosen at all.
    for (const Case& c : {Case{"QuickToggle", MyGameMode::Quick}, Case{"MasterToggle", MyGameMode::Master},
                          Case{"MasterToggle", MyGameMode::Master}, Case{"ClassicToggle", MyGameMode::Classic}}) {
        tap(c.toggle);
        EXPECT_EQ(session().mode, c.mode) << c.toggle;
        for (const char* other : {"ClassicToggle", "QuickToggle", "MasterToggle"})
            EXPECT_EQ(toggle(other).isOn, std::string(other) == c.toggle) << other;
    }
}

TEST_F(TableScreen, TooFewCoinsShowTheDialogAndSendNothing) {
    // Below the lowest bid of 500, so neither kind of online start can be paid.
    session().coinsCount = 400;
    openTables();
    connect();
    for (const char* type : {"TwoPlayerMenuButton", "PrivateRoomMenuButton"}) {
        SCOPED_TRACE(type);
        openTableScreen(type);
        tap(std::string(type) == "TwoPlayerMenuButton" ? "PlayOnlineButton" : "CreateRoomButton");
        EXPECT_TRUE(shown("NotEnoughCoinsDialog"));
        EXPECT_TRUE(shown("GameConfigurationScreen")) << "the screen stays for another bid";
        EXPECT_FALSE(shown("MatchPlayersCanvas"));
        // The dialog is answered first and the screen closed after it, so that the next type
        // begins from the plain menu.
        tap(node("NotEnoughCoinsDialog", "OkButton"));
        tap(node("GameConfigurationScreen", "CloseButton"));
    }
    // The socket is connected, so empty lists mean that nothing was sent, not that there was no
    // connection.
    EXPECT_TRUE(socket().sentAs("makeGame").empty());
    EXPECT_TRUE(socket().sentAs("privateRoom").empty());
}

TEST_F(TableScreen, ARandomTableSearchesAtTheChosenBidAndSeatsFromTheLobby) {
    openTables();
    connect();
    openTableScreen("FourPlayerMenuButton");
    // One step up, from 500 to 2000, so the request has to carry the chosen bid and not the first
    // one.
    tap("PlusButton");
    tap("PlayOnlineButton");
    EXPECT_FALSE(shown("GameConfigurationScreen"));
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    EXPECT_FALSE(session().isOfflineMode);
    const auto sent = socket().sentAs("makeGame");
    ASSERT_EQ(sent.size(), 1u);
    const json request = json::parse(sent[0]);
    // Both values travel as text. JSON numbers 2000 and 4 would not compare equal to these
    // strings.
    EXPECT_EQ(request["bid_amount"], "2000");
    EXPECT_EQ(request["game_type"], "4");
}

TEST_F(TableScreen, TheJoinButtonWaitsForAFullCodeAndAPastedCodeIsTrimmed) {
    openTables();
    connect();
    openTableScreen("PrivateRoomMenuButton");
    EXPECT_EQ(codeInput().text, "");
    // The hint stays hidden while the field is untouched, although an empty code is not usable; it
    // appears with the first unusable input.
    EXPECT_FALSE(shown("ConfirmationText"));
    EXPECT_FALSE(button("JoinRoomButton").interactable);
    struct Case {
        const char* typed;
        bool usable;
    };
    // A code is usable when eight characters remain after trimming. "  ABCD123 \n" has eleven
    // characters but seven after trimming, so a check of the raw length would let it pass. The
    // last case has to be a usable one, because the tap below joins with what it leaves in the
    // field.
    for (const Case& c : {Case{"ABCD123", false}, Case{"ABCD1234", true}, Case{"  ABCD123 \n", false},
                          Case{"   ", false}, Case{"\tABCD1234  \r\n", true}}) {
        codeInput().setText(c.typed);
        EXPECT_EQ(button("JoinRoomButton").interactable, c.usable) << '"' << c.typed << '"';
        EXPECT_EQ(shown("ConfirmationText"), !c.usable) << '"' << c.typed << '"';
    }
    tap("JoinRoomButton");
    const auto sent = socket().sentAs("joinRoom");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::parse(sent[0])["game_id"], "ABCD1234");
    EXPECT_EQ(session().roomID, "ABCD1234");
    EXPECT_TRUE(session().JoinedByID);
    EXPECT_TRUE(socket().sentAs("privateRoom").empty()) << "a joiner opens no room of its own";
    // The joiner's lobby: no code of its own, no invitations, no early start.
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    // The room's code, the invitations and the early start belong to the player who created the
    // room.
    EXPECT_FALSE(shown("RoomIDObject"));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shown("InviteToJoinButton_" + std::to_string(i)));
    EXPECT_FALSE(shown("StartPrivateButton"));
    EXPECT_TRUE(shown("BackButtonMatchPlayers")) << "a code that names no room needs a way back";
}

TEST_F(TableScreen, AJoinTheCoinsDoNotCoverLeavesTheScreenCreatingARoom) {
    // Covers the first bid of 500 but not the second of 2000, so one step of the bid decides
    // whether the start can be paid.
    session().coinsCount = 1000;
    openTables();
    connect();
    openTableScreen("PrivateRoomMenuButton");
    tap("PlusButton");  // 2000
    codeInput().setText("ABCD1234");
    tap("JoinRoomButton");
    EXPECT_TRUE(shown("JoinNoCoinsDialog"));
    // The flag must stay false after a refused join. Left true, it would make the later tap on
    // Create start as a joiner, and no room would be opened. The typed code is still in the field
    // at that point and must not matter either.
    EXPECT_FALSE(session().JoinedByID);
    EXPECT_TRUE(socket().sentAs("joinRoom").empty());
    tap(node("JoinNoCoinsDialog", "OkButton"));
    tap("MinusButton");  // 500
    tap("CreateRoomButton");
    EXPECT_EQ(socket().sentAs("privateRoom").size(), 1u) << "the start creates a room, as no join was sent";
    EXPECT_TRUE(shown("RoomIDObject"));
    // The fake socket has not answered yet, so the lobby has no code to show.
    EXPECT_EQ(text("RoomIDText").text, "Fetching...");
}

TEST_F(TableScreen, OfflineFromTheTableScreenIsFreeAndFillsTheTableWithBots) {
    session().coinsCount = 0;
    openTables();
    openTableScreen("FourPlayerMenuButton");
    tap("MasterToggle");
    tap("ConfigPlayOfflineButton");
    // The bid is cleared to 0, so an empty purse passes and the dialog stays away.
    EXPECT_EQ(session().payoutCoins, 0);
    EXPECT_TRUE(session().isOfflineMode);
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    EXPECT_FALSE(shown("NotEnoughCoinsDialog"));
    // The lobby changes to the match after some time of its own, so the test waits for the scene
    // and counts the seats afterwards: the player and three bots.
    ASSERT_TRUE(headless->runUntil([&] { return engine().sceneName() == "GameScene"; }, 30));
    headless->settle();
    EXPECT_EQ(session().playerObjects.size(), 4u);
    EXPECT_EQ(session().mode, MyGameMode::Master);
}

// ---- The menu's offline table cards ----

TEST_F(TableScreen, OfflineCardsSayWhomYouPlayAndCostNothing) {
    session().coinsCount = 0;
    openTables();
    tap("PlayOfflineButton");
    // One seat is the player's own, so the card names one bot fewer than the table has seats.
    EXPECT_EQ(node("Table_2", "Fee").get<Text>()->text, "Free: you against 1 bot");
    EXPECT_EQ(node("Table_4", "Fee").get<Text>()->text, "Free: you against 3 bots");
    tap("Table_2");
    EXPECT_FALSE(shown("NotEnoughCoinsDialog"));
    EXPECT_EQ(session().payoutCoins, 0);
    EXPECT_EQ(session().tableNumber, 2);
    EXPECT_EQ(session().type, MyGameType::TwoPlayer);
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    // Bots sit down after the lobby has appeared, so the first seat is waited for. A table of two
    // has a single opponent, so the second place must stay hidden.
    ASSERT_TRUE(headless->runUntil([&] { return shown("OppoAvatar_0"); }, 5)) << "the bot takes its seat";
    EXPECT_FALSE(shown("OppoAvatar_1"));
    ASSERT_TRUE(headless->runUntil([&] { return engine().sceneName() == "GameScene"; }, 10));
    headless->settle();
    EXPECT_EQ(session().playerObjects.size(), 2u);
}

}  // namespace

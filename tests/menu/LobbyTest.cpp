/*
 * Drives the lobby, where players gather before a match, by feeding it server messages and
 * checking what it shows, what the session holds and what is sent back. The local player is member
 * "17", Ada, and the other members of a room list fill up to three opponent positions in list
 * order. Tests reach the lobby through the menu, then let messages such as gameCreated, gameJoined
 * and privateRoomLeave change it. Starting and leaving are delayed by about three seconds, so many
 * checks come in pairs, just before and just after that moment. A match counts as started once the
 * scene is GameScene.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "menu/InitMenuScript.h"
#include "menu/TableFixture.h"
#include "online/ControlAvatars.h"
#include "session/Avatars.h"

using namespace kestrova;
using kestrova::testing::roomList;
using kestrova::testing::TableFixture;
using json = nlohmann::json;

namespace {

// Serves both as the code a player types in and as the room id in the server's messages.
const std::string kCode = "K7QX2M9A";

// Opens the tables menu and connects the socket before each test, so a test can begin by choosing
// a table.
class Lobby : public TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        openTables();
        connect();
    }
    Button& startButton() { return *node("StartPrivateButton").get<Button>(); }
    // Scene nodes of an opponent position carry its index as a suffix: position(0, "OppoAvatar")
    // is "OppoAvatar_0".
    std::string position(int i, const std::string& part) { return part + "_" + std::to_string(i); }
    // An occupied position is one whose avatar is shown; a free one shows a spinner, an invitation
    // or nothing in its place.
    bool seated(int i) { return shown(position(i, "OppoAvatar")); }
    std::string seatName(int i) { return text(position(i, "OppoAvatarName")).text; }

    // This device opens a private room and the server answers with its code.
    void createRoom() {
        // The answer lists only this player, which leaves the room with three free positions and
        // the start button disabled.
        openTableScreen("PrivateRoomMenuButton");
        tap("CreateRoomButton");
        serverSays("gameCreated", roomList(kCode, {{"17", "Ada", "4"}}));
    }
    // This device joins the room of owner "31" by its code.
    void joinRoom(std::initializer_list<kestrova::testing::Member> members) {
        // The order of the members matters: those other than "17" take the positions in the order
        // given. The list should include "17" itself, as the server's lists do.
        openTableScreen("PrivateRoomMenuButton");
        node("RoomCodeInput").get<InputField>()->setText(kCode);
        tap("JoinRoomButton");
        serverSays("gameJoined", roomList(kCode, members));
    }
    // Returns as soon as the match scene is up, or false once the time has run out. Expecting
    // false therefore lets the whole span pass and shows that no delayed start was still pending.
    bool inMatchScene(double seconds) {
        return headless->runUntil([&] { return engine().sceneName() == "GameScene"; }, seconds);
    }
};

TEST_F(Lobby, OpensWithThePositionsOfItsTable) {
    struct Case {
        const char* menuButton;
        const char* start;
        int waiting;       // positions with a spinner
        bool creating;     // the room code and the invitations
        const char* status;
        const char* title;
    };
    const char* searching = "Looking for players...";
    for (const Case& c : {Case{"TwoPlayerMenuButton", "PlayOnlineButton", 1, false, searching, "2 PLAYERS"},
                          Case{"FourPlayerMenuButton", "PlayOnlineButton", 3, false, searching, "4 PLAYERS"},
                          Case{"PrivateRoomMenuButton", "CreateRoomButton", 3, true, "Share the code with your friends",
                               "PRIVATE ROOM"}}) {
        SCOPED_TRACE(c.menuButton);
        openTableScreen(c.menuButton);
        tap(c.start);
        ASSERT_TRUE(shown("MatchPlayersCanvas"));
        EXPECT_EQ(text("MyName").text, "Ada");
        EXPECT_EQ(node("MyAvatar").get<Image>()->sprite, "avatar_4");
        // Counts this player as well: one awaited opponent makes a table of two, and three make a
        // table of four. A private room also opens as a table of four.
        EXPECT_EQ(session().requiredPlayers, c.waiting == 1 ? 2 : 4);
        // In a private room a free position has both the spinner and the invitation; at the
        // two-player table positions 1 and 2 have neither.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(shown(position(i, "OppoProgressBar")), i < c.waiting) << i;
            EXPECT_EQ(shown(position(i, "InviteToJoinButton")), c.creating) << i;
            EXPECT_FALSE(seated(i)) << i;
        }
        EXPECT_EQ(shown("RoomIDObject"), c.creating);
        if (c.creating) {
            EXPECT_EQ(text("RoomIDText").text, "Fetching...");
        }
        EXPECT_EQ(shown("StartPrivateButton"), c.creating);
        EXPECT_FALSE(startButton().interactable);
        EXPECT_EQ(shown("CancelGameButton"), !c.creating);
        EXPECT_FALSE(shown("CancelPrivateButton"));
        EXPECT_EQ(text("StatusText").text, c.status);
        EXPECT_EQ(node("MatchPlayer", "Title").get<Text>()->text, c.title);
        tap("BackButtonMatchPlayers");
        // Leaving takes a few seconds, and the next case needs the lobby gone before it can open
        // its table from the menu.
        headless->advance(3);
        EXPECT_FALSE(shown("MatchPlayersCanvas"));
    }
}

TEST_F(Lobby, APrivateRoomShowsAndSharesItsCodeAndMembersComeAndGo) {
    openTableScreen("PrivateRoomMenuButton");
    tap("CreateRoomButton");
    tap("InviteToJoinButton_0");
    EXPECT_TRUE(headless->share().shared.empty()) << "no code to share before the server names the room";
    serverSays("gameCreated", roomList(kCode, {{"17", "Ada", "4"}}));
    EXPECT_EQ(text("RoomIDText").text, kCode);
    EXPECT_EQ(session().privateRoomID, kCode);
    EXPECT_TRUE(shown("CancelPrivateButton"));

    tap("ShareCodeButton");
    ASSERT_EQ(headless->share().shared.size(), 1u);
    const auto& [title, shared] = headless->share().shared[0];
    EXPECT_EQ(shared, "Join me in Kestrova. My PRIVATE ROOM CODE is: " + kCode + "\n\nDownload Kestrova from: " +
                          KESTROVA_DEFAULT_STORE_LINK_PREFIX + "com.olvarin.kestrova");
    EXPECT_EQ(title, shared);
    tap("InviteToJoinButton_2");
    EXPECT_EQ(headless->share().shared.size(), 2u) << "an invitation placeholder shares the code too";

    // The list names this player too, but only the other two are seated and announced: Bea takes
    // position 0, Cy position 1, and the joining sound plays twice. The count of 3 does include
    // this player.
    serverSays("gameJoined", roomList(kCode, {{"17", "Ada", "4"}, {"21", "Bea", "5"}, {"22", "Cy", "9"}}));
    EXPECT_EQ(session().currentPlayersCount, 3);
    ASSERT_TRUE(seated(0));
    ASSERT_TRUE(seated(1));
    EXPECT_FALSE(seated(2));
    EXPECT_EQ(seatName(0), "Bea");
    EXPECT_EQ(node("OppoAvatarImage_0").get<Image>()->sprite, avatarSprite(5));
    EXPECT_EQ(seatName(1), "Cy");
    EXPECT_FALSE(shown("InviteToJoinButton_0"));
    EXPECT_FALSE(shown("InviteToJoinButton_1"));
    EXPECT_TRUE(shown("InviteToJoinButton_2"));
    EXPECT_TRUE(startButton().interactable);
    EXPECT_EQ(headless->audio().count("player_joined"), 2u);
    EXPECT_EQ(engine().sceneName(), "MenuScene") << "3 of 4: the room waits";

    // Bea's position is emptied without moving Cy up, so position 1 keeps its player and position
    // 0 offers its invitation again.
    serverSays("privateRoomLeave", R"({"user_id":"21"})");
    EXPECT_FALSE(seated(0));
    EXPECT_EQ(seatName(0), "");
    EXPECT_TRUE(shown("InviteToJoinButton_0"));
    EXPECT_TRUE(session().opponentsIDs[0].empty());
    EXPECT_EQ(session().currentPlayersCount, 2);
    // One other member is enough to start; the button goes off only when the creator is alone.
    EXPECT_TRUE(startButton().interactable);
    EXPECT_EQ(headless->audio().count("player_left"), 1u);

    serverSays("privateRoomLeave", R"({"user_id":"99"})");
    EXPECT_EQ(session().currentPlayersCount, 2) << "nobody seated left";
    // The id arrives here as a number instead of a string and must still match Cy's "22".
    serverSays("privateRoomLeave", R"({"user_id":22})");
    EXPECT_EQ(session().currentPlayersCount, 1);
    EXPECT_FALSE(startButton().interactable);
    EXPECT_TRUE(shown("MatchPlayersCanvas")) << "the creator keeps the room open";
}

TEST_F(Lobby, TheCreatorStartsWithTheMembersPresent) {
    createRoom();
    serverSays("gameJoined", roomList(kCode, {{"17", "Ada", "4"}, {"21", "Bea", "5"}}));
    ASSERT_TRUE(tap("StartPrivateButton"));
    const auto started = socket().sentAs("StartPrivateGame");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(json::parse(started[0])["game_id"], kCode);
    // The table shrinks from four seats to the two members present, so the match does not wait for
    // players who never came.
    EXPECT_EQ(session().requiredPlayers, 2);
    EXPECT_FALSE(startButton().interactable) << "one start only";
    // Together with the 0.3 s below, this brackets the three-second delay: no match at 2.8 s, a
    // match by 3.1 s.
    headless->advance(2.3);  // 2.8 s after the tap
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    ASSERT_TRUE(inMatchScene(0.3));
    bool begun = false;
    // The socket may have sent other events as well, so the whole list is searched for the start
    // code.
    for (const auto& e : socket().sentAs("eventData")) begun = begun || json::parse(e)["eventCode"] == "171";
    EXPECT_TRUE(begun) << "the members are told to load the match";
}

TEST_F(Lobby, APrivateStartWithoutAConnectionStartsNothing) {
    createRoom();
    serverSays("gameJoined", roomList(kCode, {{"17", "Ada", "4"}, {"21", "Bea", "5"}}));
    socket().drop();
    headless->settle();
    ASSERT_TRUE(shown("MatchPlayersCanvas")) << "a private room's lobby waits for the connection";
    // Losing the connection may already have raised this dialog. It is closed first, so that
    // finding it open after the tap can only be due to the refused start.
    Node& noConnection = *session().initMenuScript->disDialog;
    if (noConnection.active()) tap(*noConnection.child("OkButton"));
    ASSERT_FALSE(noConnection.active());
    ASSERT_TRUE(tap("StartPrivateButton"));
    EXPECT_TRUE(noConnection.active());
    EXPECT_EQ(session().requiredPlayers, 4) << "the table is not cut to the members present";
    // Six seconds is well past the usual three-second delay, so a start that was merely postponed
    // would show up here.
    EXPECT_FALSE(inMatchScene(6)) << "this device must not play alone while the others wait";
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    EXPECT_TRUE(socket().sentAs("StartPrivateGame").empty());
    // Back online, the room the server let go of is given up, still without a match.
    connect();
    headless->advance(3.5);
    EXPECT_FALSE(shown("MatchPlayersCanvas"));
    EXPECT_FALSE(inMatchScene(5));
}

// Two departures are told apart by who leaves: Dee only frees a position, while "31", who owns the
// room, ends it for this device with a message and a cleared session.
TEST_F(Lobby, TheOwnerLeavingClosesTheRoomForTheOthers) {
    // The owner sits at position 0 and Dee at position 1, since "17" between them is this player
    // and takes no position.
    joinRoom({{"31", "Owner", "2"}, {"17", "Ada", "4"}, {"40", "Dee", "3"}});
    ASSERT_FALSE(session().roomOwner);
    ASSERT_TRUE(seated(0));
    ASSERT_TRUE(seated(1));
    serverSays("privateRoomLeave", R"({"user_id":"40"})");
    EXPECT_TRUE(shown("MatchPlayersCanvas")) << "another member leaving keeps the room";
    EXPECT_FALSE(seated(1));

    serverSays("privateRoomLeave", R"({"user_id":"31"})");
    headless->advance(0.5);
    EXPECT_FALSE(shown("MatchPlayersCanvas"));
    EXPECT_TRUE(shown("RoomClosedDialog"));
    EXPECT_EQ(node("RoomClosedDialog", "Message").get<Text>()->text, ControlAvatars::kRoomClosedText);
    EXPECT_FALSE(session().roomOwner);
    EXPECT_FALSE(session().JoinedByID);
    for (const auto& id : session().opponentsIDs) EXPECT_TRUE(id.empty()) << id;
    EXPECT_FALSE(inMatchScene(5));
}

// PlayerJoined() gets a position and a member id, and must ignore a pair that does not fit the
// session's seats instead of falling back to the first position.
TEST_F(Lobby, AMemberWithoutAFreeSlotIsNotShownOverSlotZero) {
    openTableScreen("FourPlayerMenuButton");
    tap("PlayOnlineButton");
    serverSays("gameJoined",
               roomList("R1", {{"21", "Bea", "5"}, {"17", "Ada", "4"}, {"22", "Cy", "6"}, {"23", "Dee", "7"}}));
    ASSERT_EQ(seatName(0), "Bea");
    auto& lobby = *session().controlAvatars;
    lobby.PlayerJoined(0, "24");  // told of a member the session did not seat
    // Position 3 lies past the last opponent position, 2; the next call pairs a seated member's id
    // with an index below zero.
    lobby.PlayerJoined(3, "24");
    lobby.PlayerJoined(-1, "21");
    EXPECT_EQ(seatName(0), "Bea");
    EXPECT_EQ(session().opponentsIDs[0], "21");
    EXPECT_EQ(headless->audio().count("player_joined"), 3u) << "only the three seated members were announced";
}

TEST_F(Lobby, TheOwnersTwoSeatTableStartsThreeSecondsAfterTheOpponent) {
    openTableScreen("TwoPlayerMenuButton");
    tap("PlayOnlineButton");
    serverSays("gameCreated", roomList("R2", {{"17", "Ada", "4"}}));
    EXPECT_FALSE(shown("RoomIDObject")) << "a random table has no code to show";
    serverSays("gameJoined", roomList("R2", {{"17", "Ada", "4"}, {"21", "Bea", "5"}}));
    EXPECT_TRUE(seated(0));
    EXPECT_EQ(text("StatusText").text, ControlAvatars::kStartingText);
    EXPECT_FALSE(shown("CancelGameButton")) << "the start is on its way";
    // The start is due at three seconds: 2.9 s is still the menu, and 0.2 s more must bring the
    // match.
    headless->advance(2.9);
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    ASSERT_TRUE(inMatchScene(0.2));
    bool started = false;
    // A random table announces its start with code 174, where a private room sends 171.
    for (const auto& e : socket().sentAs("eventData")) started = started || json::parse(e)["eventCode"] == "174";
    EXPECT_TRUE(started);
}

TEST_F(Lobby, CancelEndsTheSearchAtOnceAndTheLobbyGoesThreeSecondsLater) {
    openTableScreen("FourPlayerMenuButton");
    tap("PlayOnlineButton");
    serverSays("gameCreated", roomList("R3", {{"17", "Ada", "4"}}));
    serverSays("gameJoined", roomList("R3", {{"17", "Ada", "4"}, {"21", "Bea", "5"}}));
    ASSERT_TRUE(tap("CancelGameButton"));
    EXPECT_FALSE(shown("CancelGameButton"));
    EXPECT_EQ(text("StatusText").text, ControlAvatars::kLeavingText);
    // The server is told at once, and only the closing of the window waits; the session has
    // already given up its room and opponents by then.
    const auto left = socket().sentAs("leaveGame");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(json::parse(left[0])["game_id"], "R3");
    EXPECT_FALSE(session().roomOwner);
    EXPECT_TRUE(session().opponentsIDs[0].empty());
    // A room list already on its way seats nobody in the lobby and starts nothing.
    serverSays("gameJoined",
               roomList("R3", {{"17", "Ada", "4"}, {"21", "Bea", "5"}, {"22", "Cy", "6"}, {"23", "Dee", "7"}}));
    EXPECT_FALSE(seated(1));
    // With the half second a tap takes, this is about 2.9 s after the cancel, and the next step
    // passes the three-second mark.
    headless->advance(2.4);
    EXPECT_TRUE(shown("MatchPlayersCanvas"));
    headless->advance(0.2);
    EXPECT_FALSE(shown("MatchPlayersCanvas"));
    EXPECT_FALSE(inMatchScene(5));
}

// On a random table each gameJoined list replaces the previous one as a whole: a member missing
// from it loses the position even though no leaving message came.
TEST_F(Lobby, ARandomTablesPositionsFollowTheServersMemberList) {
    openTableScreen("FourPlayerMenuButton");
    tap("PlayOnlineButton");
    serverSays("gameJoined", roomList("R4", {{"21", "Bea", "5"}, {"17", "Ada", "4"}, {"22", "Cy", "6"}}));
    ASSERT_EQ(seatName(0), "Bea");
    ASSERT_EQ(seatName(1), "Cy");
    // Cy's place went to Dee: the list no longer names Cy.
    serverSays("gameJoined", roomList("R4", {{"21", "Bea", "5"}, {"17", "Ada", "4"}, {"23", "Dee", "7"}}));
    EXPECT_EQ(seatName(0), "Bea");
    EXPECT_EQ(seatName(1), "Dee");
    EXPECT_EQ(session().currentPlayersCount, 3);
    // A member who leaves the lobby frees the position, counted once.
    serverSays("playerDisconnected", R"({"user_id":"21"})");
    EXPECT_FALSE(seated(0));
    // At a random table the spinner returns, not an invitation, because the server finds the next
    // player.
    EXPECT_TRUE(shown("OppoProgressBar_0")) << "the position waits again";
    EXPECT_EQ(session().currentPlayersCount, 2);
    EXPECT_TRUE(seated(1));
}

// Offline the opponents are bots that sit down one after another, so a cancel must also stop those
// not yet seated; otherwise they would fill the table and start a match nobody wants.
TEST_F(Lobby, CancellingAnOfflineTableStopsTheBotsStillToCome) {
    tap("PlayOfflineButton");
    tap("Table_4");
    ASSERT_TRUE(headless->runUntil([&] { return seated(0); }, 2));
    ASSERT_TRUE(tap("CancelGameButton"));
    // Counted after the tap, because a tap takes time in which another bot may sit down. If all
    // three were already seated, the test would show nothing about the bots still to come, hence
    // the check below that fewer than three were.
    const int seatedWhenCancelled = static_cast<int>(seated(0)) + seated(1) + seated(2);
    headless->advance(3);
    EXPECT_FALSE(shown("MatchPlayersCanvas"));
    EXPECT_FALSE(inMatchScene(10)) << "no bot completes the table after the cancel";
    EXPECT_LT(seatedWhenCancelled, 3);
    for (const auto& id : session().opponentsIDs) EXPECT_TRUE(id.empty()) << id;
    EXPECT_TRUE(socket().sentAs("leaveGame").empty()) << "offline, nothing goes to the server";
}

}  // namespace

/*
 * Runs the game-server client inside the menu against a fake socket. A test feeds server messages
 * in as JSON text, then checks the seats and room fields of the shared GameManager, the dialogs on
 * screen and the records the client sent. The user id and token are set before the menu opens,
 * because the client connects with them at once. Much depends on the connection: some requests are
 * held until it is up, others are dropped, and losing it ends a table that is still being formed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/Constant.h"
#include "account/FacebookManager.h"
#include "menu/InitMenuScript.h"
#include "menu/TableFixture.h"
#include "online/PlayFabManager.h"
#include "online/SocketController.h"
#include "session/GameManager.h"

using namespace kestrova;
using json = nlohmann::json;

namespace {

// One member of a room list as the server writes it.
json member(const std::string& id, const std::string& nick = "", json avatar = "1") {
    // nlohmann::json turns a braced list of key and value pairs into an object, so player_detail
    // needs json::array to become a list with one record. Without a nick the id supplies one:
    // "300" becomes "N300". The avatar is a json value, so tests can pass a number as well as
    // text.
    return {{"id", id},
            {"turn", false},
            {"data_added", true},
            {"player_detail", json::array({{{"id", 1}, {"nick_name", nick.empty() ? "N" + id : nick}, {"avatar", avatar}}})}};
}

// The order of members matters: in "gameJoined" the first one listed owns the room. With an empty
// mode the game_mode field is left out altogether, not written as empty text.
std::string room(const std::string& roomId, const std::vector<json>& members, const std::string& mode = "") {
    json r = {{"roomId", roomId}, {"bid_amount", "500"}, {"players", members}, {"gameStarted", false}};
    if (!mode.empty()) r["game_mode"] = mode;
    return json{{"gameObject", r}}.dump();
}

// The game-server client in the menu, signed in as user "7".
class SocketClient : public kestrova::testing::TableFixture {
protected:
    void SetUp() override {
        TableFixture::SetUp();
        session().UserID = "7";
        session().token = "secret-token";
        // Opens the connection with the token set above, so both session fields have to be filled
        // in first.
        openTables();
    }

    static GameManager& gm() { return GameManager::Instance(); }
    static SocketController& client() { return *SocketController::socketController; }
    // A random table being searched for, its lobby open.
    void searching(MyGameType type = MyGameType::FourPlayer) {
        // The room request is sent during startRandomGame if the connection is already up;
        // otherwise it would be held back. The type, seats and offline flag below also have to be
        // set before that call.
        connect();
        gm().type = type;
        gm().requiredPlayers = type == MyGameType::TwoPlayer ? 2 : 4;
        gm().isOfflineMode = false;
        gm().facebookManager->startRandomGame();
        headless->settle();
    }
};

TEST_F(SocketClient, ConnectsToTheSettingWithTheTokenAndRegistersEveryHandlerInOrder) {
    ASSERT_EQ(sockets->made(), 1u);
    EXPECT_EQ(sockets->urls[0], Constant::SOCKET_URL());
    EXPECT_EQ(json::parse(sockets->options[0].authJson), (json{{"token", "secret-token"}}));
    EXPECT_TRUE(sockets->options[0].reconnection);
    EXPECT_EQ(sockets->options[0].timeoutMs, 20000);
    // Compared as a whole list, so a missing handler, an extra one or another order fails.
    EXPECT_EQ(socket().registered,
              (std::vector<std::string>{"noUserFound", "gameCreated", "gameCompleted", "gameJoined", "playerDisconnected",
                                        "eventData_lisner", "privateRoomLeave", "errorRaised", "matchResumed"}));
    EXPECT_EQ(socket().opened, 1);
    // Opening the socket isn't enough; the flag turns true once the connection is reported.
    EXPECT_FALSE(client().isScoketConnected);
}

TEST_F(SocketClient, ALaterMenuLeavesOneInstanceThatConnectsAgain) {
    connect();
    SocketController* first = &client();
    openMenu();
    headless->settle();
    EXPECT_EQ(&client(), first);
    int instances = 0;
    // Both roots are searched because the client outlives the menu scene: a second copy made by
    // the new menu could sit under the scene root beside the persistent one.
    for (Node* n : {engine().sceneRoot().find("SocketController"), engine().persistentRoot().find("SocketController")})
        if (n && n->get<SocketController>()) ++instances;
    EXPECT_EQ(instances, 1);
    ASSERT_EQ(sockets->made(), 2u);
    EXPECT_EQ(*sockets->closes[0], 1) << "the previous open connection is closed";
    // The newer socket, opened once for itself; the count of the first isn't carried over.
    EXPECT_EQ(socket().opened, 1);
    EXPECT_FALSE(shown("NoConnectionDialog")) << "closing on purpose tells nobody";
}

TEST_F(SocketClient, EveryConnectionRegistersTheUserAgain) {
    connect();
    EXPECT_TRUE(client().isScoketConnected);
    socket().drop();
    headless->settle();
    EXPECT_FALSE(client().isScoketConnected);
    EXPECT_TRUE(shown("NoConnectionDialog"));
    connect();  // the client's own reconnection
    // Both records are on the same socket: a drop followed by a connect doesn't make a new one,
    // and the user has to be announced again each time.
    const auto sent = socket().sentAs("afterConnect");
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) EXPECT_EQ(s, R"({"user_id":"7"})");
}

TEST_F(SocketClient, AConnectionTheServerEndedIsOpenedAgain) {
    connect();
    // With this reason Socket.IO doesn't reconnect by itself, so the client has to open the socket
    // again. It does so after a pause: still one opening right after the drop, two after 1.1 s.
    socket().drop("io server disconnect");
    headless->settle();
    EXPECT_EQ(socket().opened, 1);
    headless->advance(1.1);
    EXPECT_EQ(socket().opened, 2);
    connect();
    EXPECT_EQ(socket().sentAs("afterConnect").size(), 2u);
    socket().drop("transport close");  // the client's own reconnection takes this one
    headless->advance(5);
    EXPECT_EQ(socket().opened, 2);
}

TEST_F(SocketClient, ALostConnectionClosesTheLobbyOfATableBeingFormed) {
    searching();
    serverSays("gameCreated", room("R1", {member("7")}));
    ASSERT_TRUE(shown("MatchPlayersCanvas"));
    socket().drop();
    // Runs past the 15 s wait for players, so a wait left running after the drop would have
    // brought in bots by now.
    headless->advance(20);
    EXPECT_FALSE(shown("MatchPlayersCanvas"));
    EXPECT_TRUE(shown("NoConnectionDialog"));
    EXPECT_FALSE(gm().roomOwner);
    EXPECT_FALSE(gm().startedWithBots) << "no bots for a table the server let go of";
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""}));
}

// Unlike a random table, a private lobby stays open while the connection is down and closes when
// it returns, because the room no longer exists on the server.
TEST_F(SocketClient, APrivateLobbyClosesOnceTheConnectionIsBack) {
    connect();
    gm().coinsCount = 10000;
    ASSERT_TRUE(headless->tap("PrivateRoomMenuButton"));
    headless->advance(0.5);
    ASSERT_TRUE(headless->tap("CreateRoomButton"));
    headless->advance(0.5);
    ASSERT_EQ(socket().sentAs("privateRoom").size(), 1u);
    serverSays("gameCreated", room("ABCDEFGH", {member("7")}));
    serverSays("gameJoined", room("ABCDEFGH", {member("7"), member("300")}));
    ASSERT_TRUE(shown("MatchPlayersCanvas"));
    socket().drop();
    headless->advance(5);
    EXPECT_TRUE(shown("MatchPlayersCanvas")) << "the room's start waits for the connection";
    connect();
    headless->advance(5);
    EXPECT_FALSE(shown("MatchPlayersCanvas")) << "the server let go of the room on the drop";
    EXPECT_FALSE(gm().roomOwner);
}

// Numbers and modes travel as text: 2000 becomes "2000", four seats game_type "4", Quick "2". The
// records are compared as text, so the order of the fields counts too.
TEST_F(SocketClient, RequestsCarryTheirRecordsAsJsonText) {
    connect();
    gm().payoutCoins = 2000;
    gm().requiredPlayers = 4;
    gm().mode = MyGameMode::Quick;
    gm().roomID = "ROOM1234";
    client().startMatchMaking();
    client().createPrivateRoom();
    client().startPrivateGame();
    client().sendEvent("50", "6;2");
    client().OnLeaveGame();
    client().sendGameResult("7");
    client().onDiceThrow("4");
    // Comes last because it replaces roomID; the records before it must carry ROOM1234.
    client().joinRoom("ABCDEFGH");
    EXPECT_EQ(gm().roomID, "ABCDEFGH");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"afterConnect", R"({"user_id":"7"})"},
        {"makeGame", R"({"user_id":"7","bid_amount":"2000","game_type":"4","game_mode":"2"})"},
        {"privateRoom", R"({"user_id":"7","bid_amount":"2000","game_mode":"2"})"},
        {"StartPrivateGame", R"({"user_id":"7","game_id":"ROOM1234"})"},
        {"eventData", R"({"eventCode":"50","data":"6;2","game_id":"ROOM1234"})"},
        {"leaveGame", R"({"game_id":"ROOM1234","user_id":"7"})"},
        {"onGameWins", R"({"game_id":"ROOM1234","user_id":"7"})"},
        {"throwDice", R"({"user_id":"7","game_id":"ROOM1234","dice_number":"4"})"},
        {"joinRoom", R"({"user_id":"7","game_id":"ABCDEFGH"})"},
    };
    EXPECT_EQ(socket().sent, expected);
}

// The user is registered when the connection comes up, whatever the mode, so that one record
// remains. What belongs to the match is dropped, not kept for later.
TEST_F(SocketClient, OfflineNothingOfTheMatchIsSent) {
    connect();
    gm().isOfflineMode = true;
    client().sendEvent("50", "6;2");
    client().OnLeaveGame();
    client().sendGameResult("7");
    EXPECT_EQ(socket().sent.size(), 1u) << "only afterConnect";
    socket().drop();
    headless->settle();
    EXPECT_FALSE(shown("NoConnectionDialog")) << "offline, a lost connection shows nothing";
}

TEST_F(SocketClient, ARoomRequestWaitsForTheConnectionUpToItsTimeOut) {
    // Made before any connection, so the request is held and goes out 5 s later, when the
    // connection comes up.
    client().startMatchMaking();
    headless->advance(5);
    EXPECT_TRUE(socket().sent.empty());
    connect();
    EXPECT_EQ(socket().sentAs("makeGame").size(), 1u) << "sent once the connection is up";

    socket().drop();
    headless->settle();
    // The drop itself opened this dialog. It is hidden so that the check below sees the one from
    // the time-out.
    gm().initMenuScript->disDialog->setActive(false);
    client().joinRoom("ABCDEFGH");
    // 19.5 s and then 1 s more bracket the 20 s limit, counted from joinRoom.
    headless->advance(19.5);
    EXPECT_FALSE(shown("NoConnectionDialog"));
    headless->advance(1);
    EXPECT_TRUE(shown("NoConnectionDialog")) << "20 s without a connection";
    connect();
    EXPECT_TRUE(socket().sentAs("joinRoom").empty()) << "a request given up is not sent later";
}

// A private start isn't held for the connection as makeGame and joinRoom are: it fails at once and
// has to be asked for again.
TEST_F(SocketClient, APrivateStartWithoutAConnectionShowsTheDialogAndSendsNothing) {
    client().startPrivateGame();
    headless->settle();
    EXPECT_TRUE(shown("NoConnectionDialog"));
    connect();
    EXPECT_TRUE(socket().sentAs("StartPrivateGame").empty());
}

TEST_F(SocketClient, GameCreatedMakesThisDeviceTheOwner) {
    searching();
    serverSays("gameCreated", room("R1", {member("7")}, "1"));
    EXPECT_EQ(gm().roomID, "R1");
    EXPECT_TRUE(gm().roomOwner);
    EXPECT_EQ(gm().currentPlayersCount, 1);
    EXPECT_EQ(gm().firstPlayerInGame, 0);
    EXPECT_EQ(gm().mode, MyGameMode::Master) << "the room's mode";
}

// A message is checked as a whole before anything is stored. The texts name R2 while the client is
// in R1, so even a partly applied one would show. One list holds a valid member and one with an
// empty id, and the valid one must not be taken either.
TEST_F(SocketClient, MalformedRoomsAndNoticesChangeNothing) {
    searching();
    serverSays("gameJoined", room("R1", {member("300"), member("7")}));
    const auto ids = gm().opponentsIDs;
    const std::string malformed[] = {
        "",
        "[]",
        R"({"gameObject":null})",
        R"({})",
        room("R2", {}),
        R"({"gameObject":{"roomId":"R2","players":[{"turn":false}]}})",
        room("R2", {member("7"), json{{"id", ""}}}),
        R"({"gameObject":{"roomId":"R2","players":"7"}})",
        "not json",
    };
    for (const std::string& m : malformed) {
        // "gameCreated" would also make this device the owner, which is why roomOwner is checked
        // for both events.
        for (const char* event : {"gameCreated", "gameJoined"}) {
            serverSays(event, m);
            EXPECT_EQ(gm().roomID, "R1") << event << " " << m;
            EXPECT_EQ(gm().currentPlayersCount, 2) << event << " " << m;
            EXPECT_FALSE(gm().roomOwner) << event << " " << m;
            EXPECT_EQ(gm().opponentsIDs, ids) << event << " " << m;
        }
    }
    for (const char* notice : {"{}", R"({"user_id":null})", R"({"user_id":""})", "7"}) {
        serverSays("playerDisconnected", notice);
        serverSays("privateRoomLeave", notice);
        serverSays("errorRaised", notice);
        EXPECT_EQ(gm().currentPlayersCount, 2) << notice;
        EXPECT_EQ(gm().opponentsIDs, ids) << notice;
    }
    // Has data but no eventCode, so there is nothing to pass on.
    serverSays("eventData_lisner", R"({"data":"6;2"})");
    EXPECT_FALSE(gm().gameSceneStarted);
}

// Each list describes the whole room. The count and the owner come from it, new members take free
// slots, and members already seated stay where they are. The local user "7" takes no slot.
TEST_F(SocketClient, GameJoinedSeatsEachOtherMemberInItsOwnSlot) {
    searching();
    serverSays("gameJoined", room("R1", {member("300", "Bea", "4"), member("7")}));
    EXPECT_FALSE(gm().roomOwner) << "the first listed member owns the room";
    EXPECT_EQ(gm().currentPlayersCount, 2);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"300", "", ""}));
    EXPECT_EQ(gm().opponentsNames[0], "Bea");
    EXPECT_EQ(gm().opponentsAvatars[0], gm().playfabManager->avatarSprites[4]);
    EXPECT_FALSE(shown("BackButtonMatchPlayers"));

    // The list again, longer: the seated keep their slots.
    serverSays("gameJoined", room("R1", {member("300"), member("7"), member("12", "Cy"), member("40", "Di")}));
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"300", "12", "40"}));
    EXPECT_EQ(gm().currentPlayersCount, 4);

    // "7" is now the first one listed, so ownership passes to this device.
    serverSays("gameJoined", room("R1", {member("7")}));
    EXPECT_EQ(gm().currentPlayersCount, 1);
    EXPECT_TRUE(gm().roomOwner);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""})) << "members no longer listed are unseated";
}

TEST_F(SocketClient, AJoinerByCodePlaysTheRoomsModeAndBid) {
    connect();
    gm().type = MyGameType::Private;
    // Set to differ from the room's values, so the checks below show that the room's mode and bid
    // replace the joiner's own.
    gm().mode = MyGameMode::Classic;
    gm().payoutCoins = 500;
    client().joinRoom("ABCDEFGH");
    json r = json::parse(room("ABCDEFGH", {member("300"), member("7")}, "2"));
    r["gameObject"]["bid_amount"] = "250000";
    serverSays("gameJoined", r.dump());
    EXPECT_EQ(gm().mode, MyGameMode::Quick);
    EXPECT_TRUE(gm().needToKillOpponentToEnterHome);
    EXPECT_EQ(gm().payoutCoins, 250000);
    // Both values must be numbers in text form. "Quick" names the mode but isn't its number, so
    // the earlier mode and bid stay.
    r["gameObject"]["bid_amount"] = "lots";
    r["gameObject"]["game_mode"] = "Quick";
    serverSays("gameJoined", r.dump());
    EXPECT_EQ(gm().mode, MyGameMode::Quick) << "a mode it cannot read changes nothing";
    EXPECT_EQ(gm().payoutCoins, 250000);
}

// Four others for three slots. GetFirstFreeSlot returns 0 when the table is full, so seating "4"
// without checking that slot would overwrite "1".
TEST_F(SocketClient, AMemberWithNoFreeSlotIsNotSeated) {
    searching();
    serverSays("gameJoined", room("R1", {member("7"), member("1"), member("2"), member("3"), member("4")}));
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"1", "2", "3"})) << "slot 0 keeps its member";
}

// Text that is no number, an index past the end, a negative one, an empty text and a JSON number
// instead of text all fall back to entry 0. The member is still seated: a bad avatar doesn't make
// the list malformed.
TEST_F(SocketClient, AnAvatarOutsideTheTableShowsTheFirstEntry) {
    const json avatars[] = {"fb", "x", "99", "-1", "", 2.5};
    for (const json& avatar : avatars) {
        gm().resetAllData();
        searching();
        serverSays("gameJoined", room("R1", {member("7"), member("300", "Bea", avatar)}));
        EXPECT_EQ(gm().opponentsIDs[0], "300") << avatar;
        EXPECT_EQ(gm().opponentsAvatars[0], gm().playfabManager->avatarSprites[0]) << avatar;
    }
}

TEST_F(SocketClient, AMemberLeavingARandomLobbyFreesItsSlotOnce) {
    searching();
    serverSays("gameJoined", room("R1", {member("7"), member("300"), member("12")}));
    ASSERT_EQ(gm().currentPlayersCount, 3);
    // Slot 0 becomes empty and "12" stays in slot 1; the others aren't moved up.
    serverSays("playerDisconnected", R"({"user_id":"300"})");
    EXPECT_EQ(gm().currentPlayersCount, 2);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "12", ""}));
    // The repeat carries the id as a number instead of text, and the count must stay at 2 either
    // way.
    serverSays("playerDisconnected", R"({"user_id":300})");
    EXPECT_EQ(gm().currentPlayersCount, 2) << "the same departure counts once";
    serverSays("playerDisconnected", R"({"user_id":"7"})");
    EXPECT_EQ(gm().currentPlayersCount, 2) << "the local user's own departure is not counted";
    // The count is taken from the list again, "12" keeps slot 1 and "55" gets the first free one,
    // slot 0.
    serverSays("gameJoined", room("R1", {member("7"), member("12"), member("55")}));
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"55", "12", ""})) << "the freed slot seats the next";
}

TEST_F(SocketClient, AfterTheOwnerSeatedBotsNobodyNewIsSeated) {
    searching();
    serverSays("gameCreated", room("R1", {member("7")}));
    // Half a second past the 15 s wait. The bots of slots 1 and 2 join 1 s and 2 s after it at the
    // earliest, so both slots are still empty when "300" is listed. The start with bots keeps that
    // player out, not a full table.
    headless->advance(15.5);  // the wait for players is over
    ASSERT_EQ(socket().sentAs("eventData").size(), 1u);
    EXPECT_EQ(json::parse(socket().sentAs("eventData")[0])["eventCode"], "173");
    serverSays("gameJoined", room("R1", {member("7"), member("300")}));
    headless->advance(4);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
    EXPECT_EQ(gm().currentPlayersCount, 4);
}

TEST_F(SocketClient, CancellingBeforeTheConnectionSendsNoRequestLater) {
    searching();
    socket().drop();
    headless->settle();
    gm().initMenuScript->disDialog->setActive(false);
    // Without a connection this leaves a request waiting, which CancelSearch has to drop;
    // otherwise the connect below would send a second makeGame.
    gm().playfabManager->JoinRoomAndStartGame();
    gm().playfabManager->CancelSearch();
    connect();
    EXPECT_EQ(socket().sentAs("makeGame").size(), 1u) << "only the search made while connected";
}

// Follows an event from the socket to the manager. The flag is set as soon as the event is
// handled, without advancing the clock.
TEST_F(SocketClient, AStartEventInTheMenuReachesTheMatchStart) {
    searching();
    serverSays("gameJoined", room("R1", {member("300"), member("7")}));
    serverSays("eventData_lisner", R"({"eventCode":"174","data":""})");
    EXPECT_TRUE(gm().gameSceneStarted);
}

TEST_F(SocketClient, ErrorTagsAndUnknownUsers) {
    connect();
    // A tag the client doesn't know shows no dialog.
    serverSays("errorRaised", R"({"tag":"something_else"})");
    EXPECT_FALSE(shown("NoRoomFoundDialog"));
    serverSays("errorRaised", R"({"tag":"no_game_found"})");
    EXPECT_TRUE(shown("NoRoomFoundDialog"));

    // Seated by hand so that clearing the table on "noUserFound" can be seen.
    gm().opponentsIDs = {"300", "", ""};
    serverSays("noUserFound", R"({"user_id":"7"})");
    EXPECT_TRUE(shown("NoUserDialog"));
    EXPECT_FALSE(client().isScoketConnected);
    EXPECT_EQ(socket().closed, 1);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""}));
}

// The dialog appears at once, while the lobby is given up to 4 s to close. Ownership has to be
// gone right away, since the owner is the one who would bring in bots.
TEST_F(SocketClient, ASecondConnectionRefusedATableIsTold) {
    searching();
    ASSERT_TRUE(shown("MatchPlayersCanvas"));
    serverSays("errorRaised", R"({"tag":"already_playing"})");
    EXPECT_TRUE(shown("PlayingElsewhereDialog"));
    EXPECT_FALSE(gm().roomOwner);
    headless->advance(4);
    EXPECT_FALSE(shown("MatchPlayersCanvas")) << "no table here: the lobby closes";
    EXPECT_FALSE(gm().startedWithBots);
}

}  // namespace

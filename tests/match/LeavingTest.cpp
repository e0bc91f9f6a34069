#include "LogCapture.h"
#include "match/ConnectionLostController.h"
#include "match/MatchFixture.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {
// What the panel of a seat that has left shows.
void expectLeftMarker(const PlayerObject& s) {
    const PlayerAvatarController& p = *s.AvatarObject;
    EXPECT_FALSE(p.Active);
    EXPECT_TRUE(p.leftRoomObject->active());
    EXPECT_TRUE(p.Name->text.empty());
    EXPECT_FLOAT_EQ(p.MainObject->scale.x, 0.8f);
    EXPECT_FLOAT_EQ(p.MainObject->scale.y, 0.8f);
    EXPECT_FALSE(s.dice->node().active());
}
}  // namespace

TEST_F(MatchFixture, TheOpponentDroppingInItsTurnPlacesTheLocalPlayerFirst) {
    start({.me = "1", .opponents = {"2"}});
    place(1, 0, 10);
    place(1, 1, 11);
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    gui().OnPhotonPlayerDisconnected("2");
    expectLeftMarker(seat(1));
    EXPECT_EQ(h.audio().count("player_left"), 1u);
    EXPECT_TRUE(gui().FinishWindowActive);
    ASSERT_EQ(gui().playersFinished.size(), 1u);
    EXPECT_EQ(gui().playersFinished[0]->id, "1");
    // The opponent's pawns leave the board for their yard, drawn and refereed.
    h.advance(1);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(rules().board.position[1][p], BoardState::kYard);
        EXPECT_EQ(pawn(1, p).node().position, pawn(1, p).initPosition);
    }
    EXPECT_EQ(rules().board.squares[static_cast<std::size_t>(rules().board.squareAt(1, 10))].count, 0);
    EXPECT_TRUE(rules().referee.hasLeft(1));
}

// The winner's last move arrived, then it dropped before its "178": it is
// placed first all the same, as the referee placed it.
TEST_F(MatchFixture, ASeatThatCameHomeAndLeftBeforeReportingIsPlacedAsTheRefereePlacedIt) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    nearlyHome(1);
    relayRollAndMove(1, 1, 0);
    h.advance(0.3);
    ASSERT_EQ(rules().referee.placeOf(1), 1);
    gui().OnPhotonPlayerDisconnected("2");
    ASSERT_TRUE(gui().FinishWindowActive);
    ASSERT_EQ(gui().playersFinished.size(), 2u);
    EXPECT_EQ(gui().playersFinished[0]->id, "2");
    EXPECT_EQ(gui().playersFinished[1]->id, "1");
    gui().OnEvent("178", "2");  // a late report changes nothing
    EXPECT_EQ(gui().playersFinished.size(), 2u);
}

TEST_F(MatchFixture, ASeatLeavingInItsTurnPassesTheTurnOnEveryDeviceAlike) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    sent->events.clear();
    gui().OnPhotonPlayerDisconnected("3");
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(rules().referee.currentSeat(), 3);
    EXPECT_EQ(gui().ActivePlayersInRoom, 3);
    EXPECT_TRUE(sent->events.empty());  // every device passes it by itself
    expectLeftMarker(seat(2));
    // Turn passing skips the seat from now on; its events are refused.
    gui().OnEvent("172", "3");
    EXPECT_EQ(current(), 0);
    gui().SendFinishTurn();
    EXPECT_EQ(current(), 1);
    gui().OnEvent("172", "1");
    EXPECT_EQ(current(), 3);
    serverRoll(6, 2);
    EXPECT_EQ(rules().referee.phase(), rules::Phase::Roll);
    EXPECT_FALSE(gui().FinishWindowActive);
}

// Reports that must change nothing: a seat that left already (reported
// again), a seat that has finished, this device's own player, a bot, nobody.
TEST_F(MatchFixture, DeparturesThatChangeNothing) {
    start({.me = "1", .opponents = {"2", "3", "_BOT0"}});
    // Seats: "1" (me), "2", "3", "_BOT".
    gui().SendFinishTurn();
    relayFinish(1);
    gui().OnEvent("172", "1");
    ASSERT_EQ(gui().ActivePlayersInRoom, 3);
    ASSERT_EQ(current(), 2);
    const int turns = rules().referee.turnNumber();

    gui().OnPhotonPlayerDisconnected("2");  // finished 1st already
    EXPECT_EQ(gui().ActivePlayersInRoom, 3);
    EXPECT_FALSE(seat(1).AvatarObject->leftRoomObject->active());
    EXPECT_TRUE(seat(1).AvatarObject->Position->node().active());
    EXPECT_EQ(h.audio().count("player_left"), 0u);

    gui().OnPhotonPlayerDisconnected("3");
    ASSERT_EQ(gui().ActivePlayersInRoom, 2);
    const int after = current();
    for (const char* id : {"3", "1", "_BOT", "nobody", ""}) {
        gui().OnPhotonPlayerDisconnected(id);
        EXPECT_EQ(gui().ActivePlayersInRoom, 2) << id;
        EXPECT_EQ(current(), after) << id;
        EXPECT_FALSE(gui().FinishWindowActive) << id;
    }
    EXPECT_TRUE(seat(0).AvatarObject->Active);
    EXPECT_TRUE(seat(3).AvatarObject->Active);
    EXPECT_EQ(h.audio().count("player_left"), 1u);
    EXPECT_EQ(rules().referee.turnNumber(), turns + 1);  // the one pass of the seat that left in its turn
}

TEST_F(MatchFixture, AFinishReportForThisDeviceOrAFinishedOrDepartedSeatIsIgnored) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    relayFinish(1);
    gui().OnEvent("172", "1");
    gui().OnPhotonPlayerDisconnected("3");
    ASSERT_EQ(gui().ActivePlayersInRoom, 2);
    for (const char* id : {"1", "2", "3"}) {
        gui().OnEvent("178", id);
        EXPECT_EQ(gui().playersFinished.size(), 1u) << id;
        EXPECT_EQ(gui().ActivePlayersInRoom, 2) << id;
        EXPECT_FALSE(gui().iFinished) << id;
    }
}

TEST_F(MatchFixture, AReportAfterTheMatchIsOverIsIgnored) {
    start({.me = "1", .opponents = {"2"}});
    gui().OnPhotonPlayerDisconnected("2");
    ASSERT_TRUE(gui().FinishWindowActive);
    const int active = gui().ActivePlayersInRoom;
    gui().setPlayerDisconnected(1);
    gui().setPlayerDisconnected(0);
    EXPECT_EQ(gui().ActivePlayersInRoom, active);
    EXPECT_FALSE(seat(0).AvatarObject->leftRoomObject->active());
}

// A departure that arrives while the seat's last relayed move still walks
// here: the walk ends with the pawn in its yard, and the next moves show.
TEST_F(MatchFixture, ASeatLeavingWhileItsPawnWalksLeavesTheBoardSettled) {
    start({.me = "1", .opponents = {"2", "3"}});
    gui().SendFinishTurn();
    place(1, 0, 3);
    serverRoll(5, 1);
    h.advance(0.7);
    rules().OnEvent("51", "0;1;5");
    h.advance(0.2);
    ASSERT_TRUE(pawn(1, 0).moving());
    gui().OnPhotonPlayerDisconnected("2");
    ASSERT_EQ(current(), 2);
    h.advance(1);
    EXPECT_FALSE(pawn(1, 0).moving());
    EXPECT_EQ(pawn(1, 0).node().position, pawn(1, 0).initPosition);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
    // The next seat's relayed move walks and arrives as usual.
    place(2, 0, 3);
    relayRollAndMove(2, 2, 0);
    h.advance(1);
    EXPECT_EQ(rules().board.position[2][0], 5);
    EXPECT_EQ(pawn(2, 0).node().position, pawn(2, 0).path[5]->node().position);
    EXPECT_EQ(recorded("board").size(), recorded("move").size());
}

TEST_F(MatchFixture, TheLeaveButtonAsksAndThenLeavesForTheMenu) {
    for (bool online : {true, false}) {
        GameManager::recreate();
        sent = std::make_shared<SentEvents>();
        start({.me = "1", .opponents = {"2"}, .online = online});
        SCOPED_TRACE(online ? "online" : "offline");
        auto& gm = GameManager::Instance();
        gm.roomOwner = true;
        ASSERT_TRUE(h.tap("LeaveMatchButton"));
        ASSERT_TRUE(node("LeaveConfirmation").active());
        ASSERT_TRUE(h.tap("LeaveNoButton"));  // stays
        EXPECT_FALSE(node("LeaveConfirmation").active());
        EXPECT_EQ(sent->leaves + sent->disconnects, 0);
        ASSERT_TRUE(h.tap("LeaveMatchButton"));
        ASSERT_TRUE(h.tap("LeaveYesButton"));
        h.settle();
        EXPECT_EQ(h.engine().sceneName(), "MenuScene");
        EXPECT_EQ(sent->leaves, online ? 1 : 0);  // "leaveGame" goes out online only
        EXPECT_EQ(sent->disconnects, 1);
        EXPECT_FALSE(gm.roomOwner);
        EXPECT_FALSE(gm.gameSceneStarted);
        EXPECT_EQ(gm.opponentsIDs, std::vector<std::string>(3));
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, AfterFinishingTheLeaveButtonShowsTheResultAndItsLeaveButtonLeaves) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    finishHere(0);
    ASSERT_TRUE(gui().iFinished);
    ASSERT_FALSE(gui().FinishWindowActive);
    ASSERT_TRUE(h.tap("LeaveMatchButton"));
    ASSERT_TRUE(h.tap("LeaveYesButton"));
    h.settle();
    EXPECT_EQ(h.engine().sceneName(), "GameScene");
    EXPECT_TRUE(gui().FinishWindowActive);
    EXPECT_TRUE(node("GameFinishWindow").child("Window")->active());
    EXPECT_FALSE(node("Timer_1").active());  // the match is over here: no clock runs
    EXPECT_EQ(sent->leaves, 0);
    ASSERT_TRUE(h.tap("LeaveButton"));
    h.settle();
    EXPECT_EQ(h.engine().sceneName(), "MenuScene");
    EXPECT_EQ(sent->leaves, 1);
}

TEST_F(MatchFixture, WithTheResultUpTheLeaveButtonLeavesAtOnce) {
    start({.me = "1", .opponents = {"2"}});
    gui().OnPhotonPlayerDisconnected("2");
    ASSERT_TRUE(gui().FinishWindowActive);
    ASSERT_TRUE(h.tap("LeaveMatchButton"));  // no question: straight to the menu
    h.settle();
    EXPECT_EQ(h.engine().sceneName(), "MenuScene");
    EXPECT_EQ(sent->leaves, 1);
}

// Lost the game server: the panel's button goes to the menu with the match
// cleared up, and tells the server nothing.
TEST_F(MatchFixture, TheDisconnectedPanelLeavesWithoutTellingTheServer) {
    start({.me = "1", .opponents = {"2"}});
    auto& gm = GameManager::Instance();
    gm.roomOwner = true;
    ASSERT_FALSE(node("DisconnectedPanel").active());
    gui().disconnectedPanel->setActive(true);  // as the game-server client shows it
    ASSERT_TRUE(h.tap("DisconnectedOkButton"));
    h.settle();
    EXPECT_EQ(h.engine().sceneName(), "MenuScene");
    EXPECT_EQ(sent->leaves, 0);
    EXPECT_EQ(sent->disconnects, 1);
    EXPECT_FALSE(gm.roomOwner);
    EXPECT_EQ(gm.opponentsIDs, std::vector<std::string>(3));
}

// The menu makes the no-internet dialog; an offline match from the login
// screen, which needs no internet, does not.
TEST_F(MatchFixture, TheNoInternetDialogShowsWithTheMenuWithoutInternetAndQuits) {
    for (bool reachable : {true, false}) {
        GameManager::recreate();
        HeadlessEngine fresh(3);
        fresh.device().reachable = reachable;
        registerScenes();
        startOfflineMatch(fresh.engine(), 2, MyGameMode::Classic);
        fresh.advance(5);
        ASSERT_EQ(fresh.engine().sceneName(), "GameScene");
        auto& gm = GameManager::Instance();
        EXPECT_FALSE(gm.connectionLost);

        fresh.engine().loadScene("MenuScene");
        fresh.settle();
        ASSERT_TRUE(gm.connectionLost);
        ASSERT_TRUE(gm.reconnectingWindow);
        EXPECT_FALSE(gm.reconnectingWindow->active());
        Node* dialog = fresh.engine().find("NoInternetDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->activeInHierarchy(), !reachable);
        // One of each, kept across scenes.
        ConnectionLostController* first = gm.connectionLost.get();
        fresh.engine().loadScene("MenuScene");
        fresh.settle();
        EXPECT_EQ(gm.connectionLost.get(), first);
        int holders = 0;
        for (const auto& c : fresh.engine().persistentRoot().children()) holders += c->name() == "ConnectionLost";
        EXPECT_EQ(holders, 1);
        if (!reachable) {
            ASSERT_TRUE(fresh.tap("CloseAppButton"));
            EXPECT_TRUE(fresh.device().quitRequested);
        }
        gm.connectionLost->destroy();
        fresh.settle();
        EXPECT_FALSE(gm.connectionLost);
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, ABoardHashOfAnotherDeviceIsComparedWithThisOne) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayRollAndMove(1, 6, 0);
    h.advance(1);
    const auto& referee = rules().referee;
    const BoardHashReport same{referee.turnNumber(), 1, referee.hash()};
    LogCapture log;
    gui().OnEvent("179", boardHashContent(same));
    EXPECT_EQ(log.text().find("Boards differ"), std::string::npos) << log.text();
    gui().OnEvent("179", boardHashContent({same.turn, 1, same.hash ^ 1}));
    const std::string text = log.text();
    EXPECT_NE(text.find("Boards differ: at the end of turn " + std::to_string(same.turn) + " of seat 1"), std::string::npos) << text;
    EXPECT_NE(text.find(rules::hashText(same.hash ^ 1)), std::string::npos);
    EXPECT_NE(text.find(rules::hashText(same.hash)), std::string::npos);
    gui().OnEvent("179", "not a report");
    EXPECT_NE(log.text().find("malformed"), std::string::npos);
    // Nothing else follows from it.
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(referee.turnNumber(), same.turn);
}

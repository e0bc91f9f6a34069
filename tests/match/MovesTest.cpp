#include "match/MatchFixture.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {
// The index on seat `s`'s path of a square, or -1.
int indexOn(int s, int square) {
    for (int i = 0; i < board::kPathLength; ++i)
        if (GameManager::Instance().ludoGameController->board.squareAt(s, i) == square) return i;
    return -1;
}

bool anyHighlighted() {
    for (const auto& seat : GameManager::Instance().playerObjects)
        for (const auto& p : seat->pawns)
            if (p->highlight->active()) return true;
    return false;
}
}  // namespace

TEST_F(MatchFixture, ARemoteRollAnimatesThatSeatsDieOnlyAndOffersNothing) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    serverRoll(4, 2);
    Node& rolling = *node("Dice_2").child("Rolling");
    EXPECT_TRUE(rolling.active());
    EXPECT_FALSE(node("Dice_1").child("Rolling")->active());
    h.advance(0.7);
    EXPECT_FALSE(rolling.active());
    EXPECT_EQ(node("Dice_2").child("Value")->get<Image>()->sprite, "dice_4");
    EXPECT_FALSE(anyHighlighted());
    // Recorded with the server's number of the die; nothing offered here.
    ASSERT_EQ(recorded("roll").size(), 1u);
    EXPECT_NE(recorded("roll")[0].find(R"("n":0)"), std::string::npos);
}

TEST_F(MatchFixture, MalformedRemoteEventsAreIgnoredAndLeaveTheBoardAsItWas) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    const BoardState before = rules().board;
    const struct {
        const char* code;
        const char* content;
    } bad[] = {{"50", "7;2"}, {"50", "0;2"}, {"50", "4;9"}, {"50", "4"}, {"50", "a;b"}, {"50", "4;2;1"}, {"50", "4;2;-1"},
               {"50", ""},    {"51", "4;2;3"}, {"51", "0;4;3"}, {"51", "0;2;7"}, {"51", "0;2"}, {"51", "-1;2;3"},
               {"51", "0;2;0"}, {"52", "9;0"}, {"52", "2;4"}, {"52", "2"}, {"52", ";"},
               // This client's own seat: no other client speaks for it.
               {"50", "4;0;0"}, {"51", "0;0;6"}, {"52", "0;0"}};
    for (const auto& e : bad) {
        rules().OnEvent(e.code, e.content);
        h.advance(1);
        EXPECT_FALSE(node("Dice_2").child("Rolling")->active()) << e.code << " " << e.content;
        EXPECT_EQ(rules::boardHash(rules().board, {}, 0), rules::boardHash(before, {}, 0)) << e.code << " " << e.content;
    }
    EXPECT_TRUE(recorded("move").empty());
}

TEST_F(MatchFixture, ARemoteActionIsShownOnlyWhenTheRefereeAcceptsIt) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    const struct {
        const char* code;
        const char* content;
        bool shown;
    } steps[] = {
        {"51", "0;2;6", false},  // no roll yet
        {"50", "3;3;0", false},  // not seat 3's turn
        {"50", "6;2;1", false},  // the server has drawn no die 0 yet
        {"50", "6;2;0", true},
        {"50", "6;2;0", false},  // the same die again is no second roll
        {"50", "6;2;1", false},  // a pawn must move first
        {"51", "0;2;5", false},  // the roll was a 6
        {"51", "0;2;6", true},
        {"50", "5;2;1", true},   // the six earned another roll
        {"51", "1;2;5", false},  // a yard pawn does not move with a 5
        {"51", "0;2;5", true},
        {"172", "3", false},     // seat 3 cannot end seat 2's turn
        {"172", "2", true},
    };
    std::size_t moves = 0;
    for (const auto& e : steps) {
        const int turnBefore = current();
        if (std::string(e.code) == "172")
            gui().OnEvent(e.code, e.content);
        else
            rules().OnEvent(e.code, e.content);
        const bool rolling = node("Dice_2").child("Rolling")->active();
        h.advance(1);
        const std::string code = e.code;
        if (code == "50") {
            EXPECT_EQ(rolling, e.shown) << code << " " << e.content;
        } else if (code == "51") {
            moves += e.shown;
            EXPECT_EQ(recorded("move").size(), moves) << code << " " << e.content;
        } else {
            EXPECT_EQ(current() != turnBefore, e.shown) << code << " " << e.content;
        }
    }
    EXPECT_EQ(rules().board.position[2][0], 5);
    EXPECT_EQ(rules().board.position[2][1], BoardState::kYard);
    EXPECT_EQ(current(), 3);
    // No rule sends a pawn home on request.
    rules().OnEvent("52", "2;0");
    h.advance(0.3);
    EXPECT_EQ(rules().board.position[2][0], 5);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
}

TEST_F(MatchFixture, ARelayedMoveOfAJointByAnOddValueIsRefused) {
    start({.me = "1", .opponents = {"2"}, .mode = MyGameMode::Master});
    place(1, 0, 10);
    place(1, 1, 10);
    BoardState& b = rules().board;
    b.partner[1][0] = 1;
    b.partner[1][1] = 0;
    b.mainInJoint[1][1] = true;
    sync();
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayRollAndMove(1, 3, 0);  // a joint walks half the value: an odd one moves it nowhere
    h.advance(1);
    EXPECT_TRUE(recorded("move").empty());
    EXPECT_EQ(b.position[1][0], 10);
    EXPECT_EQ(pawn(1, 0).node().position.x, pawn(1, 0).path[10]->node().position.x);
    EXPECT_FALSE(pawn(1, 0).moving());
}

TEST_F(MatchFixture, PawnsSharingASquareAreSpreadAndScaled) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayRollAndMove(1, 6, 0);
    h.advance(0.5);
    relayRollAndMove(1, 6, 1);
    h.advance(0.5);
    const Vec2 point = pawn(1, 0).path[0]->node().position;
    // Another seat's pawns: the later arrival on the left.
    EXPECT_FLOAT_EQ(pawn(1, 1).node().position.x, point.x - 5);
    EXPECT_FLOAT_EQ(pawn(1, 0).node().position.x, point.x + 5);
    EXPECT_FLOAT_EQ(pawn(1, 0).node().scale.x, pawn(1, 0).initScale.x * 0.95f);
    relayRollAndMove(1, 3, 0);
    h.advance(0.5);
    EXPECT_FLOAT_EQ(pawn(1, 1).node().position.x, point.x);
    EXPECT_FLOAT_EQ(pawn(1, 1).node().scale.x, pawn(1, 1).initScale.x);
}

TEST_F(MatchFixture, ACaptureSendsThePawnHomeAndOpensTheWayHome) {
    start({.me = "1", .opponents = {"2"}, .mode = MyGameMode::Quick});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    // Seat 1's pawn lands three squares on, where seat 0's pawn stands alone.
    place(1, 0, 9);
    const int target = rules().board.squareAt(1, 12);
    const int index0 = indexOn(0, target);
    ASSERT_GE(index0, 0);
    place(0, 2, index0);
    ASSERT_TRUE(seat(1).homeLockObjects->active());
    relayRollAndMove(1, 3, 0);
    h.advance(1);
    EXPECT_EQ(rules().board.position[0][2], BoardState::kYard);
    EXPECT_EQ(pawn(0, 2).node().position.x, pawn(0, 2).initPosition.x);
    EXPECT_FALSE(pawn(0, 2).isOnBoard);
    EXPECT_TRUE(seat(1).canEnterHome);
    EXPECT_FALSE(seat(0).canEnterHome);
    EXPECT_FALSE(seat(1).homeLockObjects->active());
    EXPECT_TRUE(seat(0).homeLockObjects->active());
    EXPECT_EQ(h.audio().count("capture"), 1u);
    EXPECT_TRUE(rules().nextShotPossible);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
}

// Another device's turn end comes while its last move still walks here, and
// the local player's move, taken meanwhile, captures that walking pawn where
// it is going: the walk still ends as its own move says, then the capture.
TEST_F(MatchFixture, AWalkArrivesByItsOwnMoveWhenALaterOneIsTakenMeanwhile) {
    start({.me = "1", .opponents = {"2"}, .mode = MyGameMode::Quick});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    place(1, 0, 9);
    const int index0 = indexOn(0, rules().board.squareAt(1, 12));
    ASSERT_GE(index0, 2);
    place(0, 2, index0 - 2);
    relayRollAndMove(1, 3, 0);
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 0);
    h.advance(0.2);  // three steps of 0.13 s: two squares to go, as many as the capture's
    ASSERT_TRUE(pawn(1, 0).moving()) << "still walking here";
    rules().HighlightPawnsToMove(2);  // the only pawn that can move goes at once
    ASSERT_TRUE(pawn(0, 2).moving());
    ASSERT_TRUE(h.runUntil([this] { return !pawn(1, 0).moving(); }, 5));
    ASSERT_TRUE(pawn(0, 2).moving()) << "the capture is still on its way";
    EXPECT_EQ(rules().board.position[1][0], 12) << "arrived where its own move took it";
    EXPECT_EQ(pawn(1, 0).node().position.x, pawn(1, 0).path[12]->node().position.x);
    h.advance(2);
    EXPECT_EQ(rules().board.position[1][0], BoardState::kYard) << "captured after its arrival";
    EXPECT_EQ(rules().board.position[0][2], index0);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
    EXPECT_EQ(rules().board.position, rules().referee.board().position) << "the shown board is the referee's";
}

TEST_F(MatchFixture, ThreeSixesEndTheTurnWithNothingOffered) {
    // The bot rolls 6, 6, 6: two moves, then nothing, and the turn passes on.
    start({.me = "1", .opponents = {"_BOT0"}, .online = false, .botTable = "6,6,6,6,6,6;2,2,2,2,2,2"});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    h.runUntil([] { return current() == 0; }, 60);
    const auto rolls = recorded("roll");
    ASSERT_EQ(rolls.size(), 3u);
    EXPECT_EQ(rolls[0], R"({"t":"roll","seat":1,"value":6,"movable":[0,1,2,3]})");
    EXPECT_EQ(rolls[2], R"({"t":"roll","seat":1,"value":6,"movable":[]})");
    EXPECT_EQ(recorded("move").size(), 2u);
}

TEST_F(MatchFixture, OnlyAJointCanMoveSoItMovesAtOnceThroughItsOtherPawn) {
    start({.me = "1", .opponents = {"_BOT0"}, .mode = MyGameMode::Master, .online = false,
           .botTable = "4,4,4,4;2,2,2,2"});
    // Seat 1 (the bot) has a joint of pawns 0 and 1 on an unprotected square.
    place(1, 0, 10);
    place(1, 1, 10);
    BoardState& b = rules().board;
    b.partner[1][0] = 1;
    b.partner[1][1] = 0;
    b.mainInJoint[1][1] = true;
    sync();
    ASSERT_EQ(rules::checkInvariants(b), "");
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    const int counter = rules().botCounter;
    // Roll after the bot's pause, then the 0.6 s animation; the joint walks 4 / 2 squares.
    h.advance(2 + 0.6 + 0.01);
    EXPECT_EQ(recorded("move"), (std::vector<std::string>{R"({"t":"move","seat":1,"pawn":0,"steps":4})"}));
    EXPECT_EQ(rules().botCounter, counter);  // no choice among pawns, so no further pause was read
    h.advance(0.3);
    EXPECT_EQ(b.position[1][0], 12);
    EXPECT_EQ(b.position[1][1], 12);
    EXPECT_EQ(b.partner[1][0], 1);
}

TEST_F(MatchFixture, AnUnreadableBotTableArrivingWhileABotPausesKeepsTheTableHeld) {
    start({.me = "1", .opponents = {"_BOT0"}, .online = false});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    const auto delays = GameManager::Instance().botDelays;
    const auto values = GameManager::Instance().botDiceValues;
    ASSERT_FALSE(delays.empty());
    GameManager::Instance().playfabManager->OnEvent("173", "not a table");
    EXPECT_EQ(GameManager::Instance().botDelays, delays);
    EXPECT_EQ(GameManager::Instance().botDiceValues, values);
    h.advance(2.6);  // the bot rolls from the table it holds, after its pause
    EXPECT_EQ(recorded("roll").size(), 1u);
}

TEST_F(MatchFixture, NoEventSpeaksForABotSeat) {
    // Bots are played on every client alike; their rolls, moves and turn ends are never sent.
    start({.me = "1", .opponents = {"_BOT0", "2"}, .online = false});
    ASSERT_TRUE(seat(2).isBot);
    serverRoll(6, 2);
    rules().OnEvent("51", "0;2;6");
    gui().OnEvent("172", "2");
    h.advance(1);
    EXPECT_FALSE(node("Dice_" + std::to_string(rules().board.slotOfSeat[2])).child("Rolling")->active());
    EXPECT_EQ(rules().board.position[2][0], BoardState::kYard);
    EXPECT_EQ(current(), 0);
}

TEST_F(MatchFixture, RelayedActionsOutOfTurnDoNotTouchABotsTurn) {
    // Seats: "1" (me), "2" (another client), "_BOT". The bot rolls 6 then 3.
    start({.me = "1", .opponents = {"_BOT0", "2"}, .botTable = "3,6,6,3;2,2,2,2"});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    ASSERT_TRUE(seat(2).isBot);
    rules().OnEvent("51", "0;1;6");  // seat 1 out of turn, while the bot pauses
    serverRoll(6, 1);
    h.runUntil([] { return current() == 0; }, 30);
    for (const std::string& roll : recorded("roll")) EXPECT_NE(roll.find(R"("seat":2)"), std::string::npos) << roll;
    ASSERT_EQ(recorded("roll").size(), 2u);
    EXPECT_EQ(rules().board.position[1][0], BoardState::kYard);
    EXPECT_EQ(rules().board.position[0][0], BoardState::kYard);
    EXPECT_FALSE(node("Dice_" + std::to_string(rules().board.slotOfSeat[1])).child("Rolling")->active());
    EXPECT_TRUE(GameManager::Instance().isMyTurn);
}

TEST_F(MatchFixture, ARelayedRollWhileThePlayerChoosesIsRefused) {
    start({.me = "1", .opponents = {"2"}});
    rollAChoiceOfTwo();
    ASSERT_EQ(rules().referee.phase(), rules::Phase::Choose);
    serverRoll(3, 1);
    rules().OnEvent("51", "0;1;3");
    h.advance(1);
    EXPECT_FALSE(node("Dice_2").child("Rolling")->active());
    EXPECT_EQ(rules().referee.phase(), rules::Phase::Choose);
    EXPECT_TRUE(pawn(0, 0).highlight->active());
    EXPECT_EQ(rules().board.position[0][0], 10);
    EXPECT_EQ(rules().board.position[1][0], BoardState::kYard);
}

// A roll with a choice lights the pawns the referee offers, and only those,
// tappable; every light goes out with the tap, or with the turn when it passes untapped.
TEST_F(MatchFixture, TheOfferedPawnsAreLitUntilOneIsTappedOrTheTurnPasses) {
    for (const bool tapped : {true, false}) {
        SCOPED_TRACE(tapped ? "a pawn tapped" : "the clock ran out");
        GameManager::recreate();
        start({.me = "1", .opponents = {"2"}});
        rollAChoiceOfTwo();
        ASSERT_EQ(rules().referee.phase(), rules::Phase::Choose);
        const auto lit = [&] {
            std::vector<int> out;
            for (int p = 0; p < 4; ++p) {
                const bool shown = pawn(0, p).highlight->active();
                EXPECT_EQ(shown, pawn(0, p).node().get<Button>()->tappable()) << "pawn " << p;
                if (shown) out.push_back(p);
            }
            for (int p = 0; p < 4; ++p) EXPECT_FALSE(pawn(1, p).highlight->active()) << "the other seat's pawn " << p;
            return out;
        };
        EXPECT_EQ(lit(), (std::vector<int>{0, 1})) << "the pawns in the yard cannot move by a 4";
        if (tapped)
            ASSERT_TRUE(h.tap(pawn(0, 1).node()));
        else
            h.advance(GameManager::Instance().playerTime + 0.5);
        EXPECT_TRUE(lit().empty());
        EXPECT_EQ(rules().board.position[0][1], tapped ? 24 : 20);
    }
}

TEST_F(MatchFixture, ABotsPlannedStepDoesNothingOnceItsTurnHasPassed) {
    struct Case {
        const char* name;
        const char* table;
        double before;  // when the bot's turn is passed by other means
    };
    const Case cases[] = {
        {"roll", "6,6,6;2,2,2", 1.0},               // during the pause before the roll
        {"move", "6,1,6,6;2,2,2,2", 2 + 0.6 + 0.1},  // a 6 with a choice of four pawns: during the pause before the move
        {"turn end", "2,2,2;2,2,2", 2 + 0.6 + 0.5},  // a 2 moves nothing: during the second before the turn ends
    };
    for (const Case& c : cases) {
        GameManager::recreate();
        HeadlessEngine fresh(5);
        sent->events.clear();
        auto& gm = GameManager::Instance();
        gm.UserID = "1";
        gm.opponentsIDs[0] = "_BOT0";
        gm.isOfflineMode = true;
        std::ostringstream record;
        gm.matchObserver = std::make_shared<MatchRecord>(record);
        registerScenes();
        ensureSessionObjects(fresh.engine());
        ASSERT_TRUE(gm.playfabManager->extractBotMoves(c.table));
        fresh.engine().loadScene("GameScene");
        fresh.settle();
        fresh.settle();
        gui().SendFinishTurn();
        ASSERT_EQ(current(), 1) << c.name;
        fresh.advance(c.before);
        const std::string soFar = record.str();
        gui().SendFinishTurn();  // the bot's turn passes
        ASSERT_EQ(current(), 0) << c.name;
        fresh.advance(5);
        EXPECT_EQ(current(), 0) << c.name;
        EXPECT_TRUE(gm.isMyTurn) << c.name;
        const std::string after = record.str().substr(soFar.size());
        EXPECT_EQ(after.find(R"("t":"roll")"), std::string::npos) << c.name << ": " << after;
        EXPECT_EQ(after.find(R"("t":"move")"), std::string::npos) << c.name << ": " << after;
        GameManager::recreate();
    }
}

TEST_F(MatchFixture, AFinishReportForThisPlayerOrABotFromAnotherDeviceIsRefused) {
    start({.me = "1", .opponents = {"2", "_BOT0"}});
    for (const char* id : {"1", "_BOT", "2", "99"}) {
        gui().OnEvent("178", id);
        EXPECT_TRUE(gui().playersFinished.empty()) << id;
    }
    EXPECT_FALSE(gui().iFinished);
    EXPECT_FALSE(gui().FinishWindowActive);
    EXPECT_TRUE(sent->events.empty());
}

TEST_F(MatchFixture, AMatchThatGetsNowhereLiftsTheCaptureRuleForEveryone) {
    // I have never captured and my four pawns stand in two joints on the
    // square before my home column, which nothing can capture; the others
    // have one pawn left each, behind me. Turns pass and nobody gets home.
    start({.me = "1", .opponents = {"2", "3", "4"}, .mode = MyGameMode::Master});
    for (int p = 0; p < 4; ++p) place(0, p, 50);
    BoardState& b = rules().board;
    for (auto [main, other] : {std::pair{1, 0}, std::pair{3, 2}}) {
        b.partner[0][main] = static_cast<std::int8_t>(other);
        b.partner[0][other] = static_cast<std::int8_t>(main);
        b.mainInJoint[0][main] = true;
    }
    for (int s = 1; s < 4; ++s) {
        for (int p = 1; p < 4; ++p) place(s, p, BoardState::kGoal);
        place(s, 0, 10 + s);
    }
    sync();
    ASSERT_TRUE(seat(0).homeLockObjects->active());
    for (int turn = 1; turn < rules::MatchReferee::kQuietTurnsLimit; ++turn) {
        ASSERT_TRUE(gui().setCurrentPlayerIndex(current()));
        ASSERT_TRUE(GameManager::Instance().needToKillOpponentToEnterHome) << turn;
    }
    ASSERT_TRUE(gui().setCurrentPlayerIndex(current()));
    EXPECT_FALSE(GameManager::Instance().needToKillOpponentToEnterHome);
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(seat(s).homeLockObjects->active()) << s;
}

TEST_F(MatchFixture, AnotherClientsMoveArrivingWhileItsLastOneWalksIsShownAfterIt) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayRollAndMove(1, 6, 0);
    // That client was quicker: its next roll and move come while the first move still walks here.
    serverRoll(4, 1);
    rules().OnEvent("51", "0;1;4");
    EXPECT_EQ(recorded("move").size(), 1u);
    h.advance(0.25 + 0.05);
    EXPECT_TRUE(pawn(1, 0).moving());
    h.advance(4 * 0.13 + 0.05);
    EXPECT_FALSE(pawn(1, 0).moving());
    EXPECT_EQ(recorded("move").size(), 2u);
    EXPECT_EQ(rules().board.position[1][0], 4);
    EXPECT_EQ(rules().referee.board().position[1][0], 4);
    EXPECT_EQ(pawn(1, 0).node().position.x, pawn(1, 0).path[4]->node().position.x);
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
}

namespace {
// Once nothing walks, the board the pawns show is the referee's.
void expectShownBoardIsTheReferees() {
    const BoardState& shown = GameManager::Instance().ludoGameController->board;
    const BoardState& decided = GameManager::Instance().ludoGameController->referee.board();
    EXPECT_EQ(shown.position, decided.position);
    EXPECT_EQ(shown.partner, decided.partner);
    EXPECT_EQ(shown.mainInJoint, decided.mainInJoint);
    for (std::size_t q = 0; q < shown.squares.size(); ++q) {
        const auto& a = shown.squares[q];
        const auto& b = decided.squares[q];
        EXPECT_TRUE(a.count == b.count && std::equal(a.pawns.begin(), a.pawns.begin() + a.count, b.pawns.begin()))
            << "square " << q;
    }
}
}  // namespace

TEST_F(MatchFixture, AWalkCapturesWhatTheRefereeDecidedNotWhatThePicturesHold) {
    start({.me = "1", .opponents = {"2"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    place(1, 0, 9);
    const int target = rules().board.squareAt(1, 12);
    const int index0 = indexOn(0, target);
    ASSERT_GE(index0, 0);
    // Seat 0's pawn stands on the landing square in the pictures only: the referee never placed it.
    rules().board.position[0][2] = static_cast<std::int8_t>(index0);
    rules().board.addPawn(target, 0, 2);
    relayRollAndMove(1, 3, 0);
    h.advance(1);
    EXPECT_EQ(rules().board.position[1][0], 12);
    EXPECT_EQ(rules().board.position[0][2], index0);
    EXPECT_EQ(h.audio().count("capture"), 0u);
    EXPECT_FALSE(seat(1).canEnterHome);  // no capture opened its way home
    EXPECT_EQ(rules().referee.board().position[1][0], 12);
}

TEST_F(MatchFixture, JointsFormAndSplitOnTheShownBoardAsTheRefereeDecided) {
    start({.me = "1", .opponents = {"2"}, .mode = MyGameMode::Master});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    // Seat 1: two unprotected squares three apart, and a protected one two squares past the second.
    const auto guarded = [](int i) { return board::isProtected(rules().board.squareAt(1, i)); };
    int from = -1;
    for (int i = 1; i + 5 < BoardState::kGoal - 6 && from < 0; ++i)
        if (!guarded(i) && !guarded(i + 3) && guarded(i + 5)) from = i;
    ASSERT_GE(from, 0);
    place(1, 1, from + 3);
    place(1, 0, from);
    const auto showsJoint = [](int p) {
        return pawn(1, p).node().child("TopMultiple")->active() && !pawn(1, p).node().child("Top")->active();
    };

    relayRollAndMove(1, 3, 0);  // pawn 0 joins pawn 1 and leads the joint
    h.advance(3 * 0.13 + 0.05);
    EXPECT_EQ(rules().board.partner[1][0], 1);
    EXPECT_TRUE(rules().board.mainInJoint[1][0]);
    EXPECT_TRUE(showsJoint(0));
    EXPECT_TRUE(showsJoint(1));
    expectShownBoardIsTheReferees();

    gui().OnEvent("172", "1");
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayRollAndMove(1, 4, 1);  // the joint walks 2 squares onto the protected square and splits there
    h.advance(2 * 0.13 + 0.05);
    EXPECT_FALSE(pawn(1, 0).moving());
    EXPECT_FALSE(pawn(1, 1).moving());
    EXPECT_EQ(rules().board.position[1][0], from + 5);
    EXPECT_EQ(rules().board.position[1][1], from + 5);
    EXPECT_EQ(rules().board.partner[1][0], -1);
    EXPECT_EQ(rules().board.partner[1][1], -1);
    EXPECT_FALSE(showsJoint(0));
    EXPECT_FALSE(showsJoint(1));
    expectShownBoardIsTheReferees();
    EXPECT_EQ(rules::checkInvariants(rules().board), "");
}

#include "TestNames.h"
#include "match/MatchFixture.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

struct SeatCase {
    const char* what;
    std::string me;
    std::vector<std::string> opponents;
    bool diagonal;
    std::vector<std::string> seatIds;  // expected order of the seats
    int myIndex;
    std::vector<int> slotOfSeat;  // expected screen slot of each seat
};

class Seats : public MatchFixture, public ::testing::WithParamInterface<SeatCase> {};

}  // namespace

TEST_P(Seats, AreSortedByIdAndPlacedFromTheLocalPlayer) {
    const SeatCase& c = GetParam();
    start({.me = c.me, .opponents = c.opponents, .diagonal = c.diagonal});
    auto& gm = GameManager::Instance();
    ASSERT_EQ(gm.playerObjects.size(), c.seatIds.size());
    for (std::size_t i = 0; i < c.seatIds.size(); ++i) {
        const int slot = c.slotOfSeat[i];
        const auto s = static_cast<std::size_t>(slot);
        EXPECT_EQ(seat(static_cast<int>(i)).id, c.seatIds[i].find("_BOT") == 0 ? "_BOT" : c.seatIds[i]) << i;
        EXPECT_EQ(seat(static_cast<int>(i)).dice, gui().PlayersDices[s]) << "seat " << i;
        EXPECT_EQ(seat(static_cast<int>(i)).timer, gui().PlayersTimers[s]) << "seat " << i;
        EXPECT_EQ(rules().board.slotOfSeat[i], slot);
        if (slot != 0) {
            // Another seat's avatar names that seat when tapped.
            EXPECT_TRUE(h.tap("AvatarButton_" + std::to_string(slot))) << "seat " << i;
            EXPECT_EQ(gui().CurrentPlayerID, seat(static_cast<int>(i)).id) << "seat " << i;
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(seat(static_cast<int>(i)).pawns[static_cast<std::size_t>(p)], gui().PlayersPawns[s][static_cast<std::size_t>(p)]);
            EXPECT_EQ(pawn(static_cast<int>(i), p).playerIndex, static_cast<int>(i));
        }
    }
    EXPECT_EQ(gm.myPlayerIndex, c.myIndex);
    // Slots no seat uses are hidden, with their pawns.
    for (int slot = 0; slot < 4; ++slot) {
        const bool used = std::find(c.slotOfSeat.begin(), c.slotOfSeat.end(), slot) != c.slotOfSeat.end();
        EXPECT_EQ(node("Player_" + std::to_string(slot)).active(), used) << slot;
        EXPECT_EQ(node("Pawn_" + std::to_string(slot) + "_0").active(), used) << slot;
    }
    EXPECT_TRUE(h.device().screenAwake);  // for as long as the match scene lives
    // The seat with the lowest id starts.
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(gm.currentPlayer, gm.playerObjects[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Match, Seats,
    ::testing::Values(
        SeatCase{"two, me first, diagonal", "100", {"200"}, true, {"100", "200"}, 0, {0, 2}},
        SeatCase{"two, me second, diagonal", "200", {"100"}, true, {"100", "200"}, 1, {2, 0}},
        // Side by side on the ring (yards 0, 1): the lower id's device has the
        // opponent on its right, the other's on its left, one yard ahead either way.
        SeatCase{"two, side by side", "200", {"100"}, false, {"100", "200"}, 1, {3, 0}},
        // Three seats keep the ring's yards 0, 1, 2, turned for display: yard 3
        // stays empty, here screen slot 2.
        SeatCase{"three", "2", {"1", "3"}, true, {"1", "2", "3"}, 1, {3, 0, 1}},
        SeatCase{"four, me on seat 2", "3", {"4", "1", "2"}, true, {"1", "2", "3", "4"}, 2, {2, 3, 0, 1}},
        // Ids compare as text: "10" sorts before "9".
        SeatCase{"ids as text", "9", {"10"}, true, {"10", "9"}, 1, {2, 0}},
        // Bots share the id "_BOT" and keep the order of the opponent slots.
        SeatCase{"bots", "5", {"_BOT0", "_BOT1", "_BOT2"}, true, {"5", "_BOT0", "_BOT1", "_BOT2"}, 0, {0, 1, 2, 3}},
        // UTF-16 order: a surrogate pair (U+1F600) sorts before U+FF5E, unlike UTF-8 bytes.
        SeatCase{"utf-16 order", "\xEF\xBD\x9E", {"\xF0\x9F\x98\x80"}, true, {"\xF0\x9F\x98\x80", "\xEF\xBD\x9E"}, 1, {2, 0}}),
    caseName<::testing::TestParamInfo<SeatCase>>);

TEST_F(MatchFixture, BotSeatsKeepTheirSlotOrderAndGetGuestNames) {
    start({.me = "5", .opponents = {"_BOT0", "_BOT1", "_BOT2"}});
    for (int s = 1; s < 4; ++s) {
        EXPECT_TRUE(seat(s).isBot);
        EXPECT_EQ(seat(s).name.rfind("Guest", 0), 0u);
        // The avatars follow the opponent slots: the sort kept the bots in order.
        EXPECT_EQ(seat(s).avatar, "avatar_" + std::to_string(s + 1));
    }
}

TEST_F(MatchFixture, TurnPassingSkipsSeatsThatHaveFinished) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    ASSERT_EQ(current(), 1);
    relayFinish(1);
    gui().OnEvent("172", "1");
    EXPECT_EQ(current(), 2);
    gui().OnEvent("172", "2");
    gui().OnEvent("172", "3");
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(GameManager::Instance().currentPlayer, GameManager::Instance().playerObjects[0]);
    gui().SendFinishTurn();
    EXPECT_EQ(current(), 2);
}

TEST_F(MatchFixture, NextTurnEventPassesTheTurnOnAndOthersChangeNothing) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    gui().SendFinishTurn();
    gui().OnEvent("172", "1");
    EXPECT_EQ(current(), 2);
    gui().OnEvent("172", "3");  // seat 3 cannot end seat 2's turn
    EXPECT_EQ(current(), 2);
    gui().OnEvent("172", "2");
    EXPECT_EQ(current(), 3);
    // Not a number, not a seat, a seat no other client plays (this client's own), or not its turn.
    for (const char* bad : {"", "x", "-1", "4", "1;2", " 1", "+1", "99999999999", "0", "1", "2"}) {
        gui().OnEvent("172", bad);
        EXPECT_EQ(current(), 3) << '"' << bad << '"';
    }
    gui().OnEvent("177", "anything");  // no effect in a match
    EXPECT_EQ(current(), 3);
}

TEST_F(MatchFixture, EndingTheLocalTurnSendsItsSeatAndBotTurnsPassLocally) {
    start({.me = "1", .opponents = {"_BOT0", "2"}});
    // Seats: "1" (me), "2", "_BOT". My turn first.
    ASSERT_EQ(current(), 0);
    // Before the turn passes, the board as it leaves it, for the others to compare.
    const std::string report = boardHashContent({rules().referee.turnNumber(), 0, rules().referee.hash()});
    gui().SendFinishTurn();
    EXPECT_EQ(sent->events, (std::vector<std::pair<std::string, std::string>>{{"179", report}, {"172", "0"}}));
    EXPECT_EQ(current(), 1);
    EXPECT_FALSE(GameManager::Instance().isMyTurn);
    gui().OnEvent("172", "1");
    ASSERT_EQ(current(), 2);
    ASSERT_TRUE(seat(2).isBot);
    sent->events.clear();
    gui().SendFinishTurn();  // the bot's turn ends here, on every client alike
    EXPECT_TRUE(sent->events.empty());
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(GameManager::Instance().isMyTurn);
}

TEST_F(MatchFixture, OfflineNothingIsSent) {
    start({.me = "1", .opponents = {"_BOT0"}, .online = false});
    h.advance(120);
    EXPECT_TRUE(sent->events.empty());
    EXPECT_FALSE(recorded("move").empty());  // the match did go on
}

TEST_F(MatchFixture, ColoursFollowTheDrawAndTheBoardTurnsWithThem) {
    start({.me = "1", .opponents = {"2", "3", "4"}});
    const int r = gui().colourTurn;
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 4);
    const char* colours[] = {"yellow", "green", "red", "blue"};
    const Color tints[] = {{255, 163, 0, 255}, {8, 174, 30, 255}, {250, 12, 12, 255}, {0, 86, 255, 255}};
    EXPECT_FLOAT_EQ(node("LudoBoard").rotation, -90.0f * static_cast<float>(r));
    for (int slot = 0; slot < 4; ++slot) {
        const int colour = ((slot - r) % 4 + 4) % 4;
        const std::string s = std::to_string(slot);
        EXPECT_EQ(node("Pawn_" + s + "_2").child("Top")->get<Image>()->sprite, std::string("pawn_") + colours[colour]);
        EXPECT_EQ(node("Pawn_" + s + "_2").child("TopMultiple")->get<Image>()->sprite,
                  std::string("pawn_") + colours[colour] + "_multiple");
        const Color tint = node("Dice_" + s).child("Background")->get<Image>()->color;
        EXPECT_EQ(tint.r, tints[colour].r);
        EXPECT_EQ(tint.b, tints[colour].b);
    }
}

TEST_F(MatchFixture, HomeLocksAndTheCaptureRuleFollowTheMode) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
        GameManager::recreate();
        start({.me = "1", .opponents = {"2"}, .mode = mode});
        const bool locks = mode != MyGameMode::Classic;
        EXPECT_EQ(GameManager::Instance().needToKillOpponentToEnterHome, locks) << toString(mode);
        EXPECT_EQ(node("HomeLock_0").active(), locks) << toString(mode);
        EXPECT_EQ(node("HomeLock_2").active(), locks) << toString(mode);
        EXPECT_EQ(pawn(0, 0).canMakeJoint, mode == MyGameMode::Master);
    }
}

TEST_F(MatchFixture, ChatBubblesShowOnEverySeatOfThatName) {
    start({.me = "1", .opponents = {"2", "3"}});
    seat(2).name = seat(1).name;  // two seats of one name both show it
    gui().OnEvent("175", joinFields({";D", seat(1).name}));
    for (int s : {1, 2}) {
        ASSERT_TRUE(seat(s).ChatBubble->playing());
        EXPECT_EQ(seat(s).ChatBubbleText->get<Text>()->text, ";D");
        EXPECT_TRUE(seat(s).ChatBubbleText->active());
        EXPECT_FALSE(seat(s).ChatbubbleImage->active());
    }
    EXPECT_FALSE(seat(0).ChatBubble->playing());
    // An emoji number past the table shows the last emoji.
    gui().OnEvent("176", "9999;" + seat(1).name);
    EXPECT_EQ(seat(1).ChatbubbleImage->get<Image>()->sprite, gui().emojiSprites.back());
    EXPECT_TRUE(seat(1).ChatbubbleImage->active());
    // The bubble goes away by itself.
    h.advance(3);
    EXPECT_FALSE(seat(1).ChatBubble->node().active());
    for (const char* bad : {"no separator", "-3;P2", "x;P2", ";"}) {
        gui().OnEvent("176", bad);
        EXPECT_FALSE(seat(1).ChatBubble->playing()) << bad;
    }
}

// Three members of a private room: every device turns the same ring, so any
// two pawns meet on a square on one device exactly when they meet on every
// other device and on the server's referee (which uses the ring unturned).
TEST_F(MatchFixture, ThreeSeatsStandOnTheSameRingOnEveryDevice) {
    const BoardState server = rules::MatchReferee(MyGameMode::Classic, 3, {}, {}, false).board();
    for (const std::string me : {"1", "2", "3"}) {
        GameManager::recreate();
        std::vector<std::string> others;
        for (const std::string id : {"1", "2", "3"})
            if (id != me) others.push_back(id);
        start({.me = me, .opponents = others});
        SCOPED_TRACE("device of " + me);
        const BoardState& here = rules().board;
        const BoardState& refereed = rules().referee.board();
        // The empty yard is ring position 3, turned like the rest.
        const int mine = GameManager::Instance().myPlayerIndex;
        const int empty = (3 - mine + 4) % 4;
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(node("Player_" + std::to_string(slot)).active(), slot != empty) << slot;
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                for (int i = 0; i < BoardState::kGoal; ++i)
                    for (int j = 0; j < BoardState::kGoal; ++j) {
                        const bool meet = server.squareAt(a, i) == server.squareAt(b, j);
                        ASSERT_EQ(here.squareAt(a, i) == here.squareAt(b, j), meet) << a << "@" << i << " " << b << "@" << j;
                        ASSERT_EQ(refereed.squareAt(a, i) == refereed.squareAt(b, j), meet);
                    }
    }
}

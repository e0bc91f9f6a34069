/*
 * Checks the values the session object is created with, what its reset clears and what it keeps,
 * and how a seat tells from its id that it is a bot. The GameManager tests share one object, so
 * each starts with recreate() and doesn't depend on the tests run before it.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessEngine.h"
#include "session/GameManager.h"

using namespace kestrova;

TEST(GameManager, IsOneObjectWithItsCreationValues) {
    GameManager::recreate();
    GameManager& a = GameManager::Instance();
    EXPECT_EQ(&a, &GameManager::Instance());
    EXPECT_EQ(a.requiredPlayers, 4);
    EXPECT_FLOAT_EQ(a.playerTime, 20);
    EXPECT_EQ(a.payoutCoins, 15000000);
    EXPECT_EQ(a.opponentsIDs, (std::vector<std::string>(3)));
    EXPECT_EQ(a.opponentsNames.size(), 3u);
    EXPECT_EQ(a.opponentsAvatars.size(), 3u);
    EXPECT_TRUE(a.botMoves.empty());
    EXPECT_TRUE(a.invitationID.empty());
    EXPECT_FALSE(a.isOfflineMode);
}

TEST(GameManager, ResetClearsOnlyTheMatchPart) {
    GameManager::recreate();
    GameManager& gm = GameManager::Instance();
    gm.mode = MyGameMode::Quick;
    gm.type = MyGameType::Private;
    gm.tableNumber = 4;
    gm.isOfflineMode = true;
    gm.offlineMode = true;
    gm.gameSceneStarted = true;
    gm.currentPlayersCount = 3;
    gm.botMoves = "1;2";
    gm.nameMy = "Ann";
    gm.opponentsIDs = {"a", "b", "c"};
    // Makes four names, so the check for three below shows that the reset restores the list's
    // length as well as blanking its entries.
    gm.opponentsNames.insert(gm.opponentsNames.begin(), "me");  // as the match set-up leaves it
    gm.resetAllData();
    EXPECT_EQ(gm.opponentsIDs, (std::vector<std::string>(3)));
    EXPECT_EQ(gm.opponentsNames, (std::vector<std::string>(3)));
    EXPECT_EQ(gm.opponentsAvatars, (std::vector<std::string>(3)));
    EXPECT_EQ(gm.currentPlayersCount, 0);
    EXPECT_FALSE(gm.gameSceneStarted);
    EXPECT_FALSE(gm.offlineMode);
    // Kept: the chosen table, the player's own data, the bot table, offline play.
    EXPECT_EQ(gm.mode, MyGameMode::Quick);
    EXPECT_EQ(gm.type, MyGameType::Private);
    EXPECT_EQ(gm.tableNumber, 4);
    EXPECT_TRUE(gm.isOfflineMode);
    EXPECT_EQ(gm.botMoves, "1;2");
    EXPECT_EQ(gm.nameMy, "Ann");
    // The reset keeps the name, mode and table set here, so the shared object is made anew for
    // whatever runs next.
    GameManager::recreate();
}

// The marker counts anywhere in the id, and its underscore and capitals matter: "x_BOT7" is a bot,
// "BOT" and "_bot0" are not.
TEST(PlayerObject, AnIdWithBotMakesABotSeat) {
    HeadlessEngine h;  // bot names draw from the random service
    const struct {
        const char* id;
        bool bot;
    } cases[] = {{"_BOT0", true}, {"_BOT", true}, {"x_BOT7", true}, {"BOT", false}, {"_bot0", false}, {"", false},
                 {"12345", false}};
    for (const auto& c : cases) {
        PlayerObject seat("Ann", c.id, "avatar_3");
        EXPECT_EQ(seat.isBot, c.bot) << c.id;
        EXPECT_EQ(seat.avatar, "avatar_3");
        EXPECT_FALSE(seat.canEnterHome);
        if (!c.bot) {
            EXPECT_EQ(seat.id, c.id);
            EXPECT_EQ(seat.name, "Ann");
            continue;
        }
        // A bot seat drops the id and name it was given: "x_BOT7" becomes "_BOT" and "Ann" a
        // numbered guest.
        EXPECT_EQ(seat.id, "_BOT");
        // rfind from position 0 tests for a prefix. It must stop the test on failure, since
        // substr(5) throws on a shorter name.
        ASSERT_EQ(seat.name.rfind("Guest", 0), 0u) << seat.name;
        const double number = std::stod(seat.name.substr(5));
        EXPECT_GE(number, 17589);
        EXPECT_LE(number, 56789);
    }
}

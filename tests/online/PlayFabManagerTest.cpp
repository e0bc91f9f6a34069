/*
 * Drives the match-making manager on a headless engine with simulated time and a recording event
 * sender, covering the bot move table, the seating of bots, the load of the match scene and the
 * owner's wait for players. The tests write seats, counts and modes straight into the shared
 * GameManager, call the manager, then advance the clock, because joins and starts come after
 * delays. The base fixture recreates that singleton; derived ones swap the match scene for a load
 * counter or switch to online play. Loops that try several cases in one test reset the shared
 * state and the recorders themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "SentEvents.h"
#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "online/PlayFabManager.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessEngine.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

using namespace kestrova;
using kestrova::testing::LogCapture;
using kestrova::testing::SentEvents;

namespace {

// std::getline yields no last piece when the text ends in the separator, so one is added by hand.
// "1,2," gives three pieces, the last empty, and a stray comma at the end of a generated list
// shows up as 101 entries instead of 100. An empty text gives no pieces.
std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

class PlayFab : public ::testing::Test {
protected:
    HeadlessEngine h{11};
    // Shared with the GameManager from SetUp on, so a test reads here what the manager sends.
    std::shared_ptr<SentEvents> sent = std::make_shared<SentEvents>();

    void SetUp() override {
        // Has to come before the sender is set, which belongs to the instance made here.
        GameManager::recreate();
        GameManager::Instance().eventSender = sent;
        registerScenes();
        ensureSessionObjects(h.engine());
        h.settle();  // started: the avatar table is taken
    }
    void TearDown() override {
        // Scene registration is static and outlasts the fixture. A derived fixture registers a
        // scene that captures its own `this`, so the regular scenes are put back before that
        // object goes away.
        GameManager::recreate();
        registerScenes();
    }

    // Looked up at each call instead of being kept in a member, since SetUp and TearDown recreate
    // the instance.
    static GameManager& gm() { return GameManager::Instance(); }
    static PlayFabManager& manager() { return *GameManager::Instance().playfabManager; }

    // Seconds of game time until `done` holds; -1 when it did not within `limit`.
    double secondsUntil(const std::function<bool()>& done, double limit = 10) {
        const double start = h.engine().time();
        // The -1 lies below the lower bounds the callers check, also where they add it to an
        // earlier time: 0.5 + (-1) is -0.5, which fails a bound of 1.0.
        return h.runUntil(done, limit) ? h.engine().time() - start : -1;
    }
};

// ---- The bot move table ----

struct TableBounds {
    float playerTime;
    // Both limits are inclusive; they may be equal, and then every pause has that one value.
    float lower, upper;
};

class BotTable : public PlayFab, public ::testing::WithParamInterface<TableBounds> {};

TEST_P(BotTable, HasHundredDiceAndHundredPausesWithinBounds) {
    const TableBounds& c = GetParam();
    gm().playerTime = c.playerTime;
    // The table is wire text: the device's decimal comma must not reach it.
    h.locale().mark = ',';
    // Accepts 0, 2 and 2.25. Refuses 02, 2., 2.0, .5, 2,5 and 1e3: a fraction must end in a digit
    // other than 0, so each number has one spelling.
    const std::regex plainReal(R"((0|[1-9]\d*)(\.\d*[1-9])?)");
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        // Reseeding makes each round repeatable, and the trace below prints the table that failed.
        h.engine().random().reseed(seed);
        const std::string table = manager().generateBotMoves();
        SCOPED_TRACE(table);
        const auto halves = splitAt(table, ';');
        ASSERT_EQ(halves.size(), 2u);
        const auto dice = splitAt(halves[0], ',');
        const auto pauses = splitAt(halves[1], ',');
        ASSERT_EQ(dice.size(), 100u);
        ASSERT_EQ(pauses.size(), 100u);
        for (const auto& d : dice) EXPECT_TRUE(d.size() == 1 && d[0] >= '1' && d[0] <= '6') << d;
        std::vector<float> expectedPauses;
        for (const auto& p : pauses) {
            EXPECT_TRUE(std::regex_match(p, plainReal)) << p;
            EXPECT_LE(std::count_if(p.begin(), p.end(), [](char ch) { return ch >= '0' && ch <= '9'; }), 7) << p;
            float v = 0;
            // from_chars ignores the locale and is separate from the manager's own reader, so the
            // expected pauses don't depend on the code under test.
            std::from_chars(p.data(), p.data() + p.size(), v);
            EXPECT_GE(v, c.lower) << p;
            EXPECT_LE(v, c.upper) << p;
            expectedPauses.push_back(v);
        }

        // The round trip runs with the decimal comma still set, so reading must ignore the locale
        // as writing does. Pauses are compared exactly, without a tolerance.
        ASSERT_TRUE(manager().extractBotMoves(table));
        ASSERT_EQ(gm().botDiceValues.size(), 100u);
        ASSERT_EQ(gm().botDelays.size(), 100u);
        for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(gm().botDiceValues[i], dice[i][0] - '0') << i;
        EXPECT_EQ(gm().botDelays, expectedPauses);
    }
}

// A table drawn here stays numbers: each pause exactly what its text would read back as.
TEST_P(BotTable, ADrawnTableHoldsThePausesItsTextWouldCarry) {
    const TableBounds& c = GetParam();
    gm().playerTime = c.playerTime;
    auto& random = h.engine().random();
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        random.reseed(seed);
        // Qualified because the plain name BotTable means the fixture here.
        const rules::BotTable drawn = manager().generateBotTable();
        ASSERT_EQ(drawn.values.size(), 100u);
        ASSERT_EQ(drawn.delays.size(), 100u);
        // The same seed replays the draws, which come from one generator. The order is therefore
        // part of what is checked: 100 dice first, then 100 pauses. Drawing a die and its pause in
        // turn would give other values.
        random.reseed(seed);
        for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(drawn.values[i], random.range(1, 7)) << i;
        for (std::size_t i = 0; i < 100; ++i) {
            float carried = 0;
            // A raw float can hold more digits than its text keeps. Sending the draw through
            // formatReal and readReal gives the value another device would get from the text, and
            // the drawn table must hold that same value.
            ASSERT_TRUE(readReal(formatReal(random.range(c.lower, c.upper)), carried));
            EXPECT_EQ(drawn.delays[i], carried) << seed << " " << i;
        }
    }
}

// The rows fit a lower bound of a tenth of playerTime and an upper bound of an eighth: 20 gives
// 2.0 and 2.5, 40 gives 4.0 and 5.0. For 12 the tenth is 1.2, which is raised to 1.5 and meets the
// eighth, 12 / 8 = 1.5.
INSTANTIATE_TEST_SUITE_P(PlayFab, BotTable,
                         ::testing::Values(TableBounds{20, 2.0f, 2.5f},   // the usual seat clock
                                           TableBounds{40, 4.0f, 5.0f},
                                           TableBounds{12, 1.5f, 1.5f}));  // the lower bound never below 1.5

// Reading does not insist on the 100 entries that drawing produces, and a pause of 0 is valid. The
// cases go from three entries to one and then to six without a reset, so the lists must be
// replaced, not appended to.
TEST_F(PlayFab, ExtractAcceptsAnyEqualNonEmptyLengths) {
    struct Case {
        const char* text;
        std::vector<int> dice;
        std::vector<float> pauses;
    };
    const Case cases[] = {
        {"4,1,6;2.1,2.25,2", {4, 1, 6}, {2.1f, 2.25f, 2.0f}},
        {"6;0.5", {6}, {0.5f}},
        {"1,2,3,4,5,6;0,1,2,3,4,5", {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(manager().extractBotMoves(c.text)) << c.text;
        EXPECT_EQ(gm().botDiceValues, c.dice) << c.text;
        EXPECT_EQ(gm().botDelays, c.pauses) << c.text;
    }
}

// A refusal is all or nothing. "1;x" has a valid die, so storing the dice before the pauses are
// checked would leave {1} beside the old pauses.
TEST_F(PlayFab, ExtractRefusesMalformedTablesAndKeepsTheTableHeld) {
    const char* malformed[] = {
        "",               // empty
        "1,2,3",          // no ";"
        "1;2;3",          // two ";"
        ";",              // both lists empty
        "1,2;",           // empty pause list
        ";2,2",           // empty die list
        "1,2;2",          // unequal lengths
        "1;2,2",
        "0;2",            // die values are 1..6
        "7;2",
        "x;2",
        "1.5;2",
        "+1;2",
        "1;-2",           // a negative pause
        "1;x",            // a pause that is not a number
        "1;nan",
        "1;inf",
        "1;1e3",          // no exponent on the wire
        "1; 2",           // spaces
        " 1;2",
        "1,2 ;2,2",
        "1,;2,",          // trailing comma
        "1,2,;2,2,",
        ",1;,2",          // leading comma
        "1,,2;2,,2",      // empty piece inside
        "1;2,5",          // a decimal comma: two pauses for one die
    };
    for (const char* text : malformed) {
        // Loaded again for each text, so that a change made by one refusal can't carry over to the
        // next.
        ASSERT_TRUE(manager().extractBotMoves("4,1,6;2.1,2.25,2"));
        // Created after the good table is read, so the captured lines come from the refused one.
        LogCapture log;
        EXPECT_FALSE(manager().extractBotMoves(text)) << '"' << text << '"';
        EXPECT_EQ(gm().botDiceValues, (std::vector<int>{4, 1, 6})) << '"' << text << '"';
        EXPECT_EQ(gm().botDelays, (std::vector<float>{2.1f, 2.25f, 2.0f})) << '"' << text << '"';
        const std::string lines = log.text();
        EXPECT_NE(lines.find("[error]"), std::string::npos) << '"' << text << '"';
        EXPECT_NE(lines.find("bot move table"), std::string::npos) << lines;
    }
}

// ---- Bots joining ----

TEST_F(PlayFab, LoadBotsFillsThreeSlotsAboutASecondApart) {
    const auto& avatars = manager().avatarSprites;
    // Bots don't get the last avatar, so at least one other entry is needed.
    ASSERT_GE(avatars.size(), 2u);
    const std::regex guestName(R"(Guest(\d{6}))");
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        h.engine().random().reseed(seed);
        // Empties the slots the previous round filled; without it LoadBots would find no free slot
        // from the second seed on.
        gm().resetAllData();
        gm().requiredPlayers = 4;
        gm().currentPlayersCount = 1;  // the local player
        manager().LoadBots();

        // The bot of slot i joins between i and i + 0.9 seconds after LoadBots. The windows 0 to
        // 0.9, 1 to 1.9 and 2 to 2.9 don't overlap, so the slots fill in order whatever the random
        // part is.
        const double first = secondsUntil([&] { return gm().currentPlayersCount == 2; });
        EXPECT_GE(first, 0.0);
        EXPECT_LE(first, 0.9);
        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "", ""})) << "slot 0 joins first";
        // secondsUntil measures from its own call, so the earlier time is added to get the time
        // since LoadBots.
        const double second = first + secondsUntil([&] { return gm().currentPlayersCount == 3; });
        EXPECT_GE(second, 1.0);
        EXPECT_LE(second, 1.9);
        const double last = second + secondsUntil([&] { return gm().currentPlayersCount == 4; });
        EXPECT_GE(last, 2.0);
        EXPECT_LE(last, 2.9);
        h.advance(5);
        EXPECT_EQ(gm().currentPlayersCount, 4) << "each slot is filled once";

        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
        for (std::size_t i = 0; i < 3; ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(gm().opponentsNames[i], m, guestName)) << gm().opponentsNames[i];
            const int number = std::stoi(m[1]);
            // The pattern would also let 000000 through; the number itself has to start at 100000.
            EXPECT_GE(number, 100000);
            EXPECT_LE(number, 999998);
            const auto at = std::find(avatars.begin(), avatars.end(), gm().opponentsAvatars[i]);
            ASSERT_NE(at, avatars.end()) << gm().opponentsAvatars[i];
            EXPECT_NE(at, avatars.end() - 1) << "a bot never takes the last avatar";
        }
    }
}

struct FillCase {
    const char* what;
    // Includes the local player, so a table of n seats uses slots 0 to n - 2: two seats use slot 0
    // alone, and slots 1 and 2 stay empty.
    int requiredPlayers;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

TEST_F(PlayFab, LoadBotsFillsOnlyEmptySlotsOfTheTable) {
    const FillCase cases[] = {
        {"slot 1 taken", 4, {"", "300", ""}, {"_BOT0", "300", "_BOT2"}},
        {"slots 0 and 2 taken", 4, {"200", "", "400"}, {"200", "_BOT1", "400"}},
        {"full", 4, {"200", "300", "400"}, {"200", "300", "400"}},
        {"two seats", 2, {"", "", ""}, {"_BOT0", "", ""}},
        {"two seats, opponent present", 2, {"200", "", ""}, {"200", "", ""}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        gm().resetAllData();
        gm().requiredPlayers = c.requiredPlayers;
        gm().opponentsIDs = c.before;
        gm().opponentsNames = {"A", "B", "C"};
        // The local player plus the slots already taken: {"", "300", ""} gives 2.
        const int humans = 1 + static_cast<int>(std::count_if(c.before.begin(), c.before.end(),
                                                              [](const std::string& id) { return !id.empty(); }));
        gm().currentPlayersCount = humans;
        manager().LoadBots();
        h.advance(4);
        EXPECT_EQ(gm().opponentsIDs, c.after);
        int bots = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // A slot that went from empty to taken got a bot. With slot 1 taken, slots 0 and 2
            // change, so the count must go from 2 to 4.
            if (c.before[i].empty() != c.after[i].empty()) ++bots;
            if (!c.before[i].empty()) {
                // The names were set to A, B and C by slot, so a slot that was taken must still
                // hold its own letter.
                EXPECT_EQ(gm().opponentsNames[i], std::string(1, static_cast<char>('A' + i)));
            }
        }
        EXPECT_EQ(gm().currentPlayersCount, humans + bots);
    }
}

// Whether a slot is free has to be decided when the bot joins, not when LoadBots is called.
// Otherwise the waiting bot would overwrite the player who came in between, and a second LoadBots
// would count seats twice.
TEST_F(PlayFab, ASlotFilledWhileItsBotWaitsIsKept) {
    gm().requiredPlayers = 4;
    gm().currentPlayersCount = 1;
    manager().LoadBots();
    manager().LoadBots();  // a second start (a repeated "173") while the first bots wait
    // Falls between the latest join of slot 0, at 0.9 s, and the earliest of slot 1, at 1.0 s, so
    // slot 1 is still empty whatever the random part is.
    h.advance(0.95);
    gm().opponentsIDs[1] = "300";  // a player joins before the second bot
    gm().opponentsNames[1] = "Ann";
    ++gm().currentPlayersCount;
    h.advance(4);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "300", "_BOT2"}));
    EXPECT_EQ(gm().opponentsNames[1], "Ann");
    EXPECT_EQ(gm().currentPlayersCount, 4) << "every seat counted once";
}

// The result 0 means either that slot 0 is free or that none is. A caller must check that the slot
// returned is empty before it seats anyone there.
TEST_F(PlayFab, FirstFreeSlot) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"", "", ""}, 0},
        {{"a", "", "b"}, 1},
        {{"a", "b", ""}, 2},
        {{"", "b", "c"}, 0},
        {{"a", "b", "c"}, 0},  // none free
    };
    for (const auto& [ids, slot] : cases) {
        gm().opponentsIDs = ids;
        EXPECT_EQ(manager().GetFirstFreeSlot(), slot) << ids[0] << "," << ids[1] << "," << ids[2];
    }
}

// ---- Loading the match scene ----

// "GameScene" replaced by a scene that counts its loads.
class PlayFabSceneStart : public PlayFab {
protected:
    int loads = 0;
    void SetUp() override {
        // Runs first because it registers the regular scenes and recreates the GameManager; after
        // the lines below it would undo them.
        PlayFab::SetUp();
        Engine::registerScene("GameScene", [this](Engine&, Node&) { ++loads; });
        gm().requiredPlayers = 4;
        gm().type = MyGameType::FourPlayer;
    }
};

// "171" and "174" both start the match. The first to arrive sets gameSceneStarted, and a later
// one, of the same code or the other, must not load the scene again.
TEST_F(PlayFabSceneStart, TwoStartEventsLoadTheSceneOnce) {
    for (const auto& codes : {std::vector<std::string>{"174", "174"}, {"171", "174"}, {"174", "171", "174"}}) {
        gm().resetAllData();
        loads = 0;
        for (const auto& code : codes) {
            manager().OnEvent(code, "");
            h.advance(0.5);
        }
        EXPECT_EQ(loads, 1) << codes.size() << " events";
        EXPECT_EQ(h.engine().sceneName(), "GameScene");
        EXPECT_EQ(gm().GameScene, "GameScene");
        EXPECT_TRUE(gm().gameSceneStarted);
    }
    // The recorder isn't cleared between the lists, so this covers all three.
    EXPECT_TRUE(sent->events.empty()) << "a member that receives a start sends none";
}

// 2.99 s and then 0.02 s more bracket the 3 s delay of StartGame. The start sends its own "174",
// and one received later finds the match already started.
TEST_F(PlayFabSceneStart, LocalStartThenEventLoadsOnce) {
    gm().currentPlayersCount = 4;
    manager().StartGame();
    h.advance(2.99);
    EXPECT_EQ(loads, 0) << "the match starts 3 s after the table is complete";
    h.advance(0.02);
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(sent->events.size(), 1u);
    EXPECT_EQ(sent->events[0], (std::pair<std::string, std::string>{"174", ""}));
    manager().OnEvent("174", "");
    h.advance(1);
    EXPECT_EQ(loads, 1);
}

// The seats are counted again at the moment of the load, since a player can leave after the start
// was scheduled. A random table needs every seat, while a private room starts with 2 of 4. The
// event differs too: "171" for a private room, "174" otherwise.
TEST_F(PlayFabSceneStart, ShortTableStartsOnlyInAPrivateRoom) {
    struct Case {
        MyGameType type;
        int players, required;
        int loads;
        std::vector<std::pair<std::string, std::string>> sent;
    };
    const Case cases[] = {
        {MyGameType::FourPlayer, 3, 4, 0, {}},  // a member left during the 3 s
        {MyGameType::TwoPlayer, 1, 2, 0, {}},
        {MyGameType::Private, 2, 4, 1, {{"171", ""}}},
        {MyGameType::Private, 4, 4, 1, {{"171", ""}}},
        {MyGameType::TwoPlayer, 2, 2, 1, {{"174", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SCOPED_TRACE(c.players);
        gm().resetAllData();
        sent->events.clear();
        loads = 0;
        gm().type = c.type;
        gm().requiredPlayers = c.required;
        gm().currentPlayersCount = c.players;
        // Called directly, so the 3 s delay of StartGame plays no part here.
        manager().startGameScene();
        h.advance(1);
        EXPECT_EQ(loads, c.loads);
        EXPECT_EQ(sent->events, c.sent);
    }
}

// The table is stored as soon as the event arrives, while the bots join over the next 2.9 s. Slot
// 1 is taken, so two bots bring the count from 2 to 4.
TEST_F(PlayFabSceneStart, StartWithBotsEventFillsEmptySlotsFromTheTable) {
    gm().opponentsIDs = {"", "300", ""};
    gm().currentPlayersCount = 2;
    manager().OnEvent("173", "4,1,6;2.1,2.25,2");
    EXPECT_EQ(gm().botDiceValues, (std::vector<int>{4, 1, 6}));
    EXPECT_EQ(gm().botDelays, (std::vector<float>{2.1f, 2.25f, 2.0f}));
    h.advance(3);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "300", "_BOT2"}));
    EXPECT_EQ(gm().currentPlayersCount, 4);
    EXPECT_EQ(loads, 0) << "a member waits for the owner's start";
}

TEST_F(PlayFabSceneStart, MalformedStartWithBotsAddsNoBot) {
    // No dice at all, two dice with one pause, a decimal comma that makes four pauses for three
    // dice, and a die of 9. Each is refused before any bot is scheduled.
    for (const char* table : {"", "4,1;2", "4,1,6;2.1,2,2,5", "4,9,6;2,2,2"}) {
        gm().resetAllData();
        gm().currentPlayersCount = 1;
        LogCapture log;
        manager().OnEvent("173", table);
        h.advance(5);
        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""})) << table;
        EXPECT_EQ(gm().currentPlayersCount, 1) << table;
        EXPECT_TRUE(gm().botDiceValues.empty() && gm().botDelays.empty()) << table;
        EXPECT_NE(log.text().find("[error]"), std::string::npos) << table;
    }
}

// Codes are compared whole, so neither the shorter "17" nor the longer "1740" may match. The data
// is a valid table, which leaves the code as the one reason nothing happens. State isn't reset
// between codes, so a change made by one would also fail those after it.
TEST_F(PlayFabSceneStart, OtherCodesDoNothing) {
    for (const char* code : {"", "50", "172", "175", "17", "1740"}) {
        manager().OnEvent(code, "4,1,6;2.1,2.25,2");
        h.advance(4);
        EXPECT_EQ(loads, 0) << code;
        EXPECT_TRUE(gm().botDiceValues.empty()) << code;
        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""})) << code;
    }
}

// ---- The offline start, end to end ----

class PlayFabOfflineStart : public PlayFab, public ::testing::WithParamInterface<int> {};

// Uses the regular match scene, not the load counter, so the seats and bots the scene builds can
// be checked as well.
TEST_P(PlayFabOfflineStart, BotsJoinThenTheMatchSceneLoadsThreeSecondsAfterTheLast) {
    const int seats = GetParam();
    startOfflineMatch(h.engine(), seats, MyGameMode::Classic);
    EXPECT_TRUE(gm().isOfflineMode);
    EXPECT_EQ(gm().botDiceValues.size(), 100u) << "the table is read before any bot joins";
    EXPECT_EQ(gm().botDelays.size(), 100u);

    const double full = secondsUntil([&] { return gm().currentPlayersCount == seats; });
    // seats - 2 is the last slot used, and the bot of slot i joins from i to i + 0.9 s: 0 to 0.9 s
    // for two seats, 2 to 2.9 s for four.
    EXPECT_GE(full, seats - 2.0);
    EXPECT_LE(full, seats - 2.0 + 0.9);
    const double loaded = secondsUntil([&] { return h.engine().sceneName() == "GameScene"; });
    // Timed from the last join, not from the start of the offline match.
    EXPECT_NEAR(loaded, 3.0, 1e-6);
    h.settle();
    h.settle();
    ASSERT_TRUE(gm().gameGUIController);
    EXPECT_EQ(gm().gameGUIController->ActivePlayersInRoom, seats);
    int bots = 0;
    for (const auto& seat : gm().playerObjects) bots += seat->isBot ? 1 : 0;
    EXPECT_EQ(bots, seats - 1);
    EXPECT_TRUE(sent->events.empty()) << "offline, nothing is sent";
}

INSTANTIATE_TEST_SUITE_P(PlayFab, PlayFabOfflineStart, ::testing::Values(2, 4));

}  // namespace

// ---- Online tables: the wait for players, bots, cancelling ----

class PlayFabOnline : public PlayFabSceneStart {
protected:
    void SetUp() override {
        PlayFabSceneStart::SetUp();
        gm().isOfflineMode = false;
        gm().roomID = "R1";
    }
    // Counts one code alone, so that other events sent meanwhile don't disturb a check.
    std::size_t count(const std::string& code) const {
        return static_cast<std::size_t>(
            std::count_if(sent->events.begin(), sent->events.end(), [&](const auto& e) { return e.first == code; }));
    }
};

// The wait is 15 s, bracketed by 14.9 and 15.1. The owner then asks for bots with an empty "173"
// and takes its moves from the table that comes back under the same code.
TEST_F(PlayFabOnline, TheOwnerCompletesATableStillShortAfterTheWaitWithBots) {
    manager().OnCreatedRoom();
    EXPECT_TRUE(gm().roomOwner);
    h.advance(14.9);
    EXPECT_EQ(count("173"), 0u);
    h.advance(0.2);
    ASSERT_EQ(count("173"), 1u);
    // The server draws the table: the owner sends none of its own and plays from none yet.
    EXPECT_EQ(sent->events[0].second, "");
    EXPECT_TRUE(gm().botMoves.empty());
    EXPECT_TRUE(gm().botDiceValues.empty());
    EXPECT_TRUE(gm().startedWithBots);
    // Stands for the server's answer; the manager's own generator is used here just to get a
    // well-formed text.
    const std::string servers = manager().generateBotMoves();
    manager().OnEvent("173", servers);
    EXPECT_EQ(gm().botMoves, servers);
    EXPECT_EQ(gm().botDiceValues.size(), 100u);
    h.advance(3);
    EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
    EXPECT_EQ(gm().currentPlayersCount, 4);
    // The last bot joins at most 2.9 s after the wait ends and the start follows 3 s later, so by
    // 20.9 s. The clock is now at 21.2 s.
    h.advance(3.1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(count("174"), 1u);
}

// No bot plays from a table the server did not send: the owner's start waits for it.
TEST_F(PlayFabOnline, TheOwnersStartWaitsForTheServersBotTable) {
    manager().OnCreatedRoom();
    h.advance(15.1 + 3 + 3.1);
    EXPECT_EQ(gm().currentPlayersCount, 4);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(count("174"), 0u);
    manager().OnEvent("173", "1,2,3;2,2.5,2");
    // The 3 s delay has already run out, so the table's arrival starts the match at once, with no
    // second delay.
    h.advance(0.1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(count("174"), 1u);
    EXPECT_EQ(gm().botDiceValues, (std::vector<int>{1, 2, 3}));
}

// The join at 10 s moves the end of the wait from 15 s to 25 s; the check at 24.9 s would find a
// "173" if the first wait were still running.
TEST_F(PlayFabOnline, AJoinStartsTheWaitAgainAndAFullTableNeedsNoBots) {
    manager().OnCreatedRoom();
    h.advance(10);
    gm().opponentsIDs[0] = "300";
    gm().currentPlayersCount = 2;
    manager().getOpponentData("Bea", 0, false, 1, "300");
    h.advance(14.9);
    EXPECT_EQ(count("173"), 0u) << "the wait counts from the last join";
    gm().opponentsIDs[1] = "301";
    gm().opponentsIDs[2] = "302";
    // Set before both calls below, so each of them sees a full table, and still one start may be
    // sent.
    gm().currentPlayersCount = 4;
    manager().getOpponentData("Cy", 1, false, 1, "301");
    manager().getOpponentData("Di", 2, false, 1, "302");
    h.advance(30);
    EXPECT_EQ(count("173"), 0u);
    EXPECT_EQ(count("174"), 1u);
    EXPECT_EQ(loads, 1);
}

// Each case breaks one condition: the room is private, the match is offline, or the device isn't
// the owner.
TEST_F(PlayFabOnline, OnlyARandomTableOfTheOwnerWaitsForBots) {
    struct Case {
        MyGameType type;
        bool offline, owner;
    };
    for (const Case& c : {Case{MyGameType::Private, false, true}, Case{MyGameType::FourPlayer, true, true},
                          Case{MyGameType::FourPlayer, false, false}}) {
        gm().resetAllData();
        sent->events.clear();
        gm().type = c.type;
        gm().isOfflineMode = c.offline;
        manager().OnCreatedRoom();
        // OnCreatedRoom makes this device the owner, so the flag is set after it. Ownership must
        // therefore be checked when the wait ends, not just when it begins.
        gm().roomOwner = c.owner;  // a "gameJoined" names the owner after this
        h.advance(20);
        EXPECT_EQ(count("173"), 0u) << static_cast<int>(c.type) << c.offline << c.owner;
        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""}));
    }
}

TEST_F(PlayFabOnline, CancellingTheSearchStopsEverythingPendingAndLeavesTheRoom) {
    // Each pending step: the wait for bots, bots joining, the scene start.
    const std::vector<std::function<void()>> pending{
        [] { manager().OnCreatedRoom(); },
        [] {
            manager().OnCreatedRoom();
            manager().StartGameWithBots();
        },
        [] {
            gm().currentPlayersCount = 4;
            manager().StartGame();
        },
    };
    for (std::size_t i = 0; i < pending.size(); ++i) {
        SCOPED_TRACE(i);
        gm().resetAllData();
        gm().roomID = "R1";
        sent->events.clear();
        sent->leaves = 0;
        pending[i]();
        // Stops partway through each step. The bot of slot 0 may already be seated by now, so
        // CancelSearch has to clear seats as well as stop timers.
        h.advance(0.5);
        // Taken after the half second, so events sent before the cancel aren't held against it.
        const auto before = sent->events.size();
        manager().CancelSearch();
        EXPECT_EQ(sent->leaves, 1) << "the server's room is left";
        EXPECT_FALSE(gm().roomOwner);
        EXPECT_TRUE(gm().roomID.empty());
        EXPECT_FALSE(gm().startedWithBots);
        // Longer than the longest chain: 15 s of waiting, 2.9 s of joins and 3 s to the start.
        h.advance(30);
        EXPECT_EQ(sent->events.size(), before) << "nothing more is sent";
        EXPECT_EQ(gm().opponentsIDs, (std::vector<std::string>{"", "", ""})) << "no bot joins";
        EXPECT_EQ(gm().currentPlayersCount, 0);
        EXPECT_EQ(loads, 0);
    }
    gm().isOfflineMode = true;
    gm().roomID = "R1";
    manager().CancelSearch();
    // Still the one leave from the last round of the loop; the offline cancel must not add
    // another.
    EXPECT_EQ(sent->leaves, 1) << "offline there is no room to leave";
}

// A refused table must leave the whole set as it was: the dice, the pauses, the text they were
// read from and the bots already seated.
TEST_F(PlayFabOnline, ARefusedBotTableLeavesTheTableHeldUntouched) {
    manager().OnEvent("173", "4,1,6;2.1,2.25,2");
    h.advance(3);
    const auto ids = gm().opponentsIDs;
    ASSERT_EQ(ids, (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
    const std::string held = gm().botMoves;
    for (const char* refused : {"", "4,1;2", "4,9,6;2,2,2"}) {
        manager().OnEvent("173", refused);
        h.advance(3);
        EXPECT_EQ(gm().botDiceValues, (std::vector<int>{4, 1, 6})) << refused;
        EXPECT_EQ(gm().botDelays, (std::vector<float>{2.1f, 2.25f, 2.0f})) << refused;
        EXPECT_EQ(gm().botMoves, held) << refused;
        EXPECT_EQ(gm().opponentsIDs, ids) << refused;
        // Three bots and no local player, since this test doesn't set the count before the event.
        EXPECT_EQ(gm().currentPlayersCount, 3) << refused;
    }
}

// The fortune wheel: its pure arithmetic, and whole turns against the real
// reference server, which draws the sector and credits the coins.
#include <gtest/gtest.h>

#include <cmath>

#include "account/LoginFixture.h"
#include "menu/FortuneWheelManager.h"

using namespace kestrova;

namespace {

// Seven sectors show how uneven divisions round: the step 360 / 7 is cut to 51 before it is
// multiplied, so the third angle is 3 * 51 = 153 (not 154) and the last is 357, short of a full
// turn.
TEST(FortuneWheel, SectorAnglesCountdownAndTicks) {
    const struct {
        int n;
        std::vector<int> angles;
    } wheels[] = {{8, {45, 90, 135, 180, 225, 270, 315, 360}}, {7, {51, 102, 153, 204, 255, 306, 357}}};
    for (const auto& w : wheels)
        for (int k = 0; k < w.n; ++k) EXPECT_EQ(FortuneWheelManager::sectorAngle(k, w.n), w.angles[k]) << w.n << " " << k;

    // A started second counts as a whole one, so 0.2 s left reads 00:00:01 and 59.5 s carries over
    // into the minutes as 00:01:00. Time already past reads as zero, never as a negative clock.
    const struct {
        double seconds;
        const char* text;
    } countdowns[] = {{0, "00:00:00"}, {0.2, "00:00:01"}, {10, "00:00:10"}, {59.5, "00:01:00"}, {3723, "01:02:03"}, {-4, "00:00:00"}};
    for (const auto& c : countdowns) EXPECT_EQ(FortuneWheelManager::countdownText(c.seconds), c.text) << c.seconds;

    // The two arguments, both in seconds, are added before scaling to ten million ticks a second:
    // 1 and 3600 give 3601 seconds on top of the base that (0, 0) returns.
    EXPECT_EQ(FortuneWheelManager::ticksOf(0, 0), 621355968000000000);
    EXPECT_EQ(FortuneWheelManager::ticksOf(1, 3600), 621355968000000000 + 3601LL * 10'000'000);

    EXPECT_DOUBLE_EQ(FortuneWheelManager::smootherstep(0), 0);
    EXPECT_DOUBLE_EQ(FortuneWheelManager::smootherstep(0.5), 0.5);
    EXPECT_DOUBLE_EQ(FortuneWheelManager::smootherstep(1), 1);
}

// Each test begins with a newly signed-up account whose wheel window is open and already filled by
// the server, so the first free turn is ready to take.
class WheelWithServer : public test::LoginFixture {
protected:
    // The token and the login type go into the preferences before start(), so the game comes up
    // with the session of the account just signed up and reaches the menu by itself.
    void SetUp() override {
        test::LoginFixture::SetUp();
        token_ = signUp(email(), "Wheely");
        prefs->setString(StaticStrings::TokenKey, token_);
        prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeEmail);
        start();
        ASSERT_TRUE(headless->runUntil([this] { return menuStarted(); }, 60));
        headless->advance(0.5);
        ASSERT_TRUE(tap("WheelButton"));
        // Sector_0 has no text until the server's wheel has arrived; a turn tapped before that
        // would have no sectors to land on.
        ASSERT_TRUE(headless->runUntil([this] { return !text("Sector_0").empty(); }, 30)) << "the server's wheel";
        headless->advance(0.5);
    }
    // The running test's name makes the account, so two tests of this suite do not sign up the
    // same one.
    static std::string email() {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "@wheel.example";
    }
    FortuneWheelManager& wheel() { return *find("FortuneWheelWindow")->get<FortuneWheelManager>(); }
    // Asks the server for the balance, independently of what the menu shows, so the tests can
    // compare the two.
    std::int64_t backendCoins() { return LoginFixture::backendCoins(token_); }
    // Taps the turn button and waits for the server's draw to start the spin.
    void turn(const std::string& button) {
        // On return the wheel is already turning, so the times a test advances afterwards count
        // from the start of the spin, give or take a frame.
        ASSERT_TRUE(shown(button));
        ASSERT_TRUE(tap(button));
        ASSERT_TRUE(headless->runUntil([this] { return wheel().spinning(); }, 30));
    }
    // Whole turns are dropped from the rotation and what remains must equal a sector's angle
    // exactly: 1935 leaves 135, which is sector 2. Sector 7 lies at 360 and therefore matches a
    // remainder of 0. A wheel resting between two sectors gives -1.
    int sectorUnderPointer() {
        const float r = std::fmod(wheel().rotation(), 360.0f);
        for (int k = 0; k < 8; ++k)
            if (std::fmod(static_cast<float>(FortuneWheelManager::sectorAngle(k, 8)), 360.0f) == r) return k;
        return -1;
    }

    std::string token_;
};

TEST_F(WheelWithServer, AFreeTurnSpinsToTheServersSectorAndCreditsItsReward) {
    // The server picks the reward, so the test cannot know it in advance; it is worked out later
    // as the difference between two server balances, and this one has to be read before the turn.
    const std::int64_t before = backendCoins();
    EXPECT_EQ(text("CurrentCoinsText"), std::to_string(before));
    EXPECT_EQ(text("NextFreeTurnTimerText"), "Ready!");
    EXPECT_TRUE(interactable("FreeTurnButton"));
    turn("FreeTurnButton");
    EXPECT_FALSE(interactable("FreeTurnButton")) << "no second turn while the wheel turns";
    EXPECT_FALSE(tap("FreeTurnButton"));

    // The spin lasts four seconds: 2.0 s in, the wheel is still under the five whole turns (1800
    // degrees) it must have made by the end, and at 4.1 s it has stopped.
    headless->advance(2.0);
    const float midway = wheel().rotation();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1800);
    headless->advance(2.1);
    ASSERT_FALSE(wheel().spinning());
    const int sector = sectorUnderPointer();
    ASSERT_GE(sector, 0) << "the wheel stands exactly on a sector: " << wheel().rotation();
    EXPECT_GE(wheel().rotation(), 1800);

    const std::int64_t after = backendCoins();
    const std::int64_t reward = after - before;
    EXPECT_GT(reward, 0);
    // Ties the picture to the money: the sector the wheel stopped on must carry the amount that
    // the server's balance rose by.
    EXPECT_EQ(std::to_string(wheel().Sectors[static_cast<std::size_t>(sector)].Reward), std::to_string(reward))
        << "the sector under the pointer is the one the server paid";
    EXPECT_TRUE(shown("DeltaCoinsText"));
    EXPECT_EQ(text("DeltaCoinsText"), "+" + std::to_string(reward));
    headless->advance(0.6);
    EXPECT_EQ(text("CurrentCoinsText"), std::to_string(after)) << "the counter ends on the balance";
    EXPECT_EQ(GameManager::Instance().coinsCount, after);
    headless->advance(0.5);
    EXPECT_FALSE(shown("DeltaCoinsText")) << "hidden a second after the spin";

    // The next free turn is the server's to give: the countdown runs and the paid turn is offered.
    EXPECT_FALSE(shown("FreeTurnButton"));
    EXPECT_TRUE(shown("PaidTurnButton"));
    EXPECT_TRUE(shown("TimeToFreeTurnIndicator"));
    // Only the hours and minutes are compared, since the seconds keep running while the test does.
    EXPECT_EQ(text("NextFreeTurnTimerText").substr(0, 6), "00:00:");
    EXPECT_FALSE(prefs->getString(StaticStrings::LastFreeTurnTimeTicksKey).empty());
    // And a reminder is due when the free turn is.
    ASSERT_FALSE(headless->notifications().scheduled.empty());
    const auto& reminder = headless->notifications().scheduled.back();
    EXPECT_EQ(reminder.id, 1);
    EXPECT_EQ(reminder.message, "Get your FREE fortune spin!");
    EXPECT_GT(reminder.secondsFromNow, 0);
    EXPECT_LE(reminder.secondsFromNow, 10);
}

TEST_F(WheelWithServer, NoReminderIsScheduledWithNotificationsSwitchedOff) {
    // A stored 1 means switched off. It is set before the turn because the turn is what schedules
    // the reminder.
    prefs->setInt(StaticStrings::NotificationsKey, 1);
    turn("FreeTurnButton");
    headless->advance(5);
    EXPECT_TRUE(headless->notifications().scheduled.empty());
}

// The free turn has to be used up first, as the paid button is offered only while the next free
// one is awaited.
TEST_F(WheelWithServer, APaidTurnTakesItsPriceAndTheCounterWalksInWholeNumbersToTheBalance) {
    const std::int64_t before = backendCoins();
    turn("FreeTurnButton");
    headless->advance(5);
    const std::int64_t afterFree = backendCoins();
    ASSERT_TRUE(headless->runUntil([this] { return shown("PaidTurnButton") && interactable("PaidTurnButton"); }, 5));
    turn("PaidTurnButton");
    EXPECT_EQ(text("DeltaCoinsText"), "-300");
    std::vector<std::string> shownCounts;
    // At most 60 steps of 1/30 s cover two seconds, half the spin, so the last count is read while
    // the wheel still turns and the reward is not yet part of it.
    for (int i = 0; i < 60 && wheel().spinning(); ++i) {
        headless->advance(1.0 / 30);
        shownCounts.push_back(text("CurrentCoinsText"));
    }
    // Digits alone are allowed, which rules out a fraction or a minus sign in any frame of the
    // walk.
    for (const auto& s : shownCounts) EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos) << s;
    EXPECT_EQ(shownCounts.back(), std::to_string(afterFree - 300)) << "the price is shown taken while the wheel turns";
    headless->advance(5);
    const std::int64_t after = backendCoins();
    EXPECT_GT(after, afterFree - 300);
    EXPECT_EQ(text("CurrentCoinsText"), std::to_string(after));
    EXPECT_GT(before, 0);
}

// The server's draw cannot be made to repeat, so the test builds the answer itself and hands it to
// takeTurn(). On the second round the wheel already stands on its target, and must still make a
// full-length spin instead of finishing at once.
TEST_F(WheelWithServer, TheSameSectorTwiceInARowStillTurnsTheWheelFourSeconds) {
    apiresponse::WheelData granted;
    // The answer repeats the sectors already on the wheel, so only the drawn sector and the
    // balance are made up.
    for (const auto& s : wheel().Sectors) granted.wheel.sectors.push_back({s.RewardValue, s.Reward});
    granted.spin = {3, wheel().Sectors[3].Reward};
    for (int turn = 0; turn < 2; ++turn) {
        // The answer carries the balance after the reward, so it is computed anew each round from
        // the coins the session holds by then.
        granted.user.coins = GameManager::Instance().coinsCount + granted.spin.reward;
        wheel().takeTurn(false, granted);
        headless->advance(2.0);
        EXPECT_TRUE(wheel().spinning()) << "turn " << turn;
        headless->advance(2.5);
        EXPECT_FALSE(wheel().spinning()) << "turn " << turn;
        EXPECT_EQ(sectorUnderPointer(), 3) << "turn " << turn;
    }
}

TEST_F(WheelWithServer, TheSpinEndsExactlyOnItsSectorWhateverTheLastFrameWas) {
    turn("FreeTurnButton");
    // The end angle must be set, not reached by adding steps: sectorUnderPointer() compares
    // exactly and would return -1 for any overshoot.
    engine().frame(7.5);  // one frame far past the four seconds
    EXPECT_FALSE(wheel().spinning());
    EXPECT_GE(sectorUnderPointer(), 0) << wheel().rotation();
}

TEST_F(WheelWithServer, ATurnTheServerRefusesShowsItsReasonAndCostsNothing) {
    turn("FreeTurnButton");
    headless->advance(5);
    const std::int64_t coins = backendCoins();
    // Called directly because the free button is hidden while the countdown runs, so a tap could
    // not send this request.
    wheel().TurnWheelForFree();  // the free turn is not due yet (another device, say)
    ASSERT_TRUE(headless->runUntil([this] { return shown("WheelMessage"); }, 30));
    EXPECT_EQ(text("WheelMessage"), "Your free turn is not ready yet");
    EXPECT_FALSE(wheel().spinning());
    EXPECT_EQ(backendCoins(), coins);
}

}  // namespace

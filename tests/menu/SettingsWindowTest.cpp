/*
 * Checks that the switches of the settings window, the stored preferences and the device agree. A
 * stored 1 means off; a missing key, 0 or another number reads as on. One suite runs the same two
 * checks on each of the five switches, and the other covers what some of them do beyond storing:
 * the volume, the cancelled reminder and the vibration. Those effects are read from the records of
 * the headless engine, which a test may touch after openMenu().
 */
#include <gtest/gtest.h>

#include "TestNames.h"
#include "app/HeadlessPlayer.h"
#include "menu/MenuFixture.h"
#include "session/StaticStrings.h"

using namespace kestrova;
using kestrova::testing::MenuFixture;

namespace {

struct Switch {
    const char* what;
    const char* toggle;  // the toggle's node in the settings window
    // A pointer, so that the table holds addresses alone and does not depend on whether the key
    // strings were already constructed during static initialisation. The text is read when a test
    // runs.
    const std::string* key;
};

const Switch kSwitches[] = {
    {"sounds", "SoundsToggle", &StaticStrings::SoundsKey},
    {"vibrations", "VibrationsToggle", &StaticStrings::VibrationsKey},
    {"notifications", "NotificationsToggle", &StaticStrings::NotificationsKey},
    {"friend requests", "FriendsRequestsToggle", &StaticStrings::FriendsRequestesKey},
    {"room invitations", "PrivateRoomRequestsToggle", &StaticStrings::PrivateRoomKey},
};

// MenuFixture already is a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class SettingsSwitch : public MenuFixture, public ::testing::WithParamInterface<Switch> {
protected:
    Toggle& toggle() { return *node("SettingsWindow", GetParam().toggle).get<Toggle>(); }
    void openSettings() {
        openMenu();
        tap("SettingsButton");
        ASSERT_TRUE(shown("SettingsWindow"));
    }
};

TEST_P(SettingsSwitch, IsOnAfterInstallationAndStoresOneForOffZeroForOn) {
    openSettings();
    const std::string& key = *GetParam().key;
    EXPECT_TRUE(toggle().isOn);
    EXPECT_FALSE(prefs->hasKey(key));
    tap(toggle().node());
    EXPECT_FALSE(toggle().isOn);
    // The default of -1 keeps a missing key apart from a stored 0.
    EXPECT_EQ(prefs->getInt(key, -1), 1);
    tap(toggle().node());
    EXPECT_TRUE(toggle().isOn);
    EXPECT_EQ(prefs->getInt(key, -1), 0);
}

TEST_P(SettingsSwitch, OnlyAStoredOneShowsItOffAndOpeningRunsNoHandler) {
    const std::string& key = *GetParam().key;
    // The numbers 2 and -1 are never written by the switch, and they must read as on.
    for (int stored : {1, 0, 2, -1}) {
        prefs->setInt(key, stored);
        openSettings();
        EXPECT_EQ(toggle().isOn, stored != 1) << "stored " << stored;
        // A handler run by filling the window would turn a stored 2 or -1 into 0, which this check
        // sees. For a stored 1 it would write 1 again, so there the list of cancelled
        // notifications has to tell.
        EXPECT_EQ(prefs->getInt(key, -9), stored) << "opening the window writes nothing";
        EXPECT_TRUE(headless->notifications().cancelled.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EachOfTheFive, SettingsSwitch, ::testing::ValuesIn(kSwitches), caseName<::testing::TestParamInfo<Switch>>);

class Settings : public MenuFixture {
protected:
    Toggle& toggle(const char* name) { return *node("SettingsWindow", name).get<Toggle>(); }
};

TEST_F(Settings, SoundSwitchSetsTheVolumeAtOnceAndTheNextMenuStartKeepsIt) {
    openMenu();
    EXPECT_EQ(headless->audio().volume, 1.0f);
    tap("SettingsButton");
    tap(toggle("SoundsToggle").node());
    EXPECT_EQ(headless->audio().volume, 0.0f);
    headless->audio().volume = 1;  // the device as a new start finds it
    // The settings window stays closed here, so the start of the menu itself has to read the
    // stored 1 and turn the volume from 1 to 0.
    openMenu();
    EXPECT_EQ(headless->audio().volume, 0.0f);
    tap("SettingsButton");
    EXPECT_FALSE(toggle("SoundsToggle").isOn);
    tap(toggle("SoundsToggle").node());
    EXPECT_EQ(headless->audio().volume, 1.0f);
}

// Whatever is stored (a hand-edited file, say), the menu is heard exactly
// when the sound switch reads on.
TEST_F(Settings, TheMenuIsHeardExactlyWhenTheSoundSwitchReadsOn) {
    // The numbers 2, -1 and 7 catch two readers of one key that disagree: code taking any nonzero
    // value as off would mute the menu while the switch reads on.
    for (int stored : {1, 0, 2, -1, 7}) {
        prefs->setInt(StaticStrings::SoundsKey, stored);
        // On the first pass no menu has been opened yet, so headless can still be null.
        if (headless) headless->audio().volume = 0.5f;  // neither of the two the menu sets
        openMenu();
        tap("SettingsButton");
        EXPECT_EQ(toggle("SoundsToggle").isOn, stored != 1) << "stored " << stored;
        EXPECT_EQ(headless->audio().volume, toggle("SoundsToggle").isOn ? 1.0f : 0.0f) << "stored " << stored;
    }
}

TEST_F(Settings, NotificationsOffCancelsTheReminderEachTimeOnCancelsNothing) {
    openMenu();
    tap("SettingsButton");
    Toggle& notifications = toggle("NotificationsToggle");
    tap(notifications.node());
    // The list records calls, not distinct ids: off, on, off ends as {1, 1}.
    EXPECT_EQ(headless->notifications().cancelled, std::vector<int>{1});
    tap(notifications.node());
    EXPECT_EQ(headless->notifications().cancelled, std::vector<int>{1}) << "switching on cancels nothing";
    tap(notifications.node());
    EXPECT_EQ(headless->notifications().cancelled, (std::vector<int>{1, 1}));
}

TEST_F(Settings, OtherSwitchesLeaveVolumeAndNotificationsAlone) {
    openMenu();
    tap("SettingsButton");
    for (const char* name : {"VibrationsToggle", "FriendsRequestsToggle", "PrivateRoomRequestsToggle"})
        tap(toggle(name).node());
    EXPECT_EQ(headless->audio().volume, 1.0f);
    EXPECT_TRUE(headless->notifications().cancelled.empty());
}

TEST_F(Settings, TheDieVibratesAtTheLocalTurnOnlyWhileVibrationsAreOn) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        // Each pass starts with a fresh session, so the first match leaves nothing in the second.
        GameManager::recreate();
        openMenu();
        tap("SettingsButton");
        Toggle& vibrations = toggle("VibrationsToggle");
        // The switch is tapped only if it differs, so the pass does not rely on what an earlier
        // one stored.
        if (vibrations.isOn != on) tap(vibrations.node());
        ASSERT_EQ(vibrations.isOn, on);
        // Cleared after the taps in the menu, so that the match alone is counted.
        headless->vibration().count = 0;
        HeadlessPlayer player(3);
        ASSERT_TRUE(playOfflineMatch(*headless, player, 2, MyGameMode::Quick));
        if (on)
            EXPECT_GT(headless->vibration().count, 0);
        else
            EXPECT_EQ(headless->vibration().count, 0);
    }
}

}  // namespace

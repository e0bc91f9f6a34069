/*
 * Checks the win-rate text, the choice of an avatar sprite, the profile editor and the player info
 * window. The first two are value tables fed straight to static functions. The other two open a
 * menu through MenuFixture, tap nodes by name and compare the widgets with the session, whose
 * fields are filled before the window under test is opened. In the editor a tap on Save leaves the
 * session as it was; the tests call afterUpdateProfile() themselves to play the backend's
 * confirmation, and the new values show up after that.
 */
#include <gtest/gtest.h>

#include "TestNames.h"
#include "account/EditProfileController.h"
#include "account/PlayerInfoController.h"
#include "menu/MenuFixture.h"
#include "session/Avatars.h"

using namespace kestrova;
using kestrova::testing::MenuFixture;

namespace {

struct Rate {
    const char* what;
    // The last row of the table holds 3'000'000'000 and 6'000'000'000, which no 32-bit integer can
    // carry together.
    std::int64_t wins, games;
    const char* shown;
};

class WinRate : public ::testing::TestWithParam<Rate> {};

// The eighths give exact halves, so they tell rounding rules apart. Rounding halves up would turn
// 12.5 and 62.5 into 13% and 63%, and cutting the fraction off would turn 37.5 into 37%. With zero
// games the answer is 0% whatever the wins, so the division must not be reached.
TEST_P(WinRate, IsRoundedToTheNearestWithHalvesToTheEvenNeighbour) {
    const Rate& r = GetParam();
    EXPECT_EQ(PlayerInfoController::winRate(r.wins, r.games), r.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinRate,
    ::testing::Values(Rate{"three of eight 37.5 goes up to even", 3, 8, "38%"},
                      Rate{"one of eight 12.5 goes down to even", 1, 8, "12%"},
                      Rate{"five of eight 62.5 goes down to even", 5, 8, "62%"},
                      Rate{"seven of eight 87.5 goes up to even", 7, 8, "88%"},
                      Rate{"one of three", 1, 3, "33%"}, Rate{"two of three", 2, 3, "67%"},
                      Rate{"every game won", 8, 8, "100%"}, Rate{"no win", 0, 8, "0%"},
                      Rate{"no game", 0, 0, "0%"}, Rate{"wins without games", 5, 0, "0%"},
                      Rate{"past 32 bits", 3'000'000'000LL, 6'000'000'000LL, "50%"}),
    caseName<::testing::TestParamInfo<Rate>>);

struct AvatarCase {
    const char* what;
    // Text and not a number, because "fb" is a legal value beside the table indexes.
    const char* value;
    const char* sprite;
};

class AvatarValue : public ::testing::TestWithParam<AvatarCase> {
protected:
    // The level is global and outlives the test, so TearDown sets it to Info again for the tests
    // that follow.
    void SetUp() override { Log::setLevel(LogLevel::Error); }
    void TearDown() override { Log::setLevel(LogLevel::Info); }
};

TEST_P(AvatarValue, NamesATableEntryTheFacebookPictureOrTheFirstEntry) {
    std::vector<std::string> table;
    // The rows for 15 and 16 sit on the two sides of the table's end, so they hold while
    // kAvatarCount is 16. A longer table needs both rows changed.
    for (int i = 0; i < kAvatarCount; ++i) table.push_back(avatarSprite(i));
    // The whole text has to be a number: a parser that stops at the first bad character would read
    // "3x" as 3 and give avatar_3.
    EXPECT_EQ(EditProfileController::avatarSpriteFor(GetParam().value, table, "fb_picture"), GetParam().sprite);
}

INSTANTIATE_TEST_SUITE_P(Table, AvatarValue,
                         ::testing::Values(AvatarCase{"first entry", "0", "avatar_0"},
                                           AvatarCase{"an entry", "3", "avatar_3"},
                                           AvatarCase{"last entry", "15", "avatar_15"},
                                           AvatarCase{"the Facebook picture", "fb", "fb_picture"},
                                           AvatarCase{"past the table", "16", "avatar_0"},
                                           AvatarCase{"negative", "-1", "avatar_0"},
                                           AvatarCase{"not a number", "cat", "avatar_0"},
                                           AvatarCase{"a number and more", "3x", "avatar_0"},
                                           AvatarCase{"empty", "", "avatar_0"}),
                         caseName<::testing::TestParamInfo<AvatarCase>>);

// The two-entry table shows that the fallback is the first entry of the table passed in, not a
// fixed "avatar_0". There is no fixture here, so the log level is switched by hand; EXPECT_EQ does
// not leave the function, so Info is set again even when the check fails.
TEST(AvatarValueWithoutFacebookPicture, FallsBackToTheFirstEntry) {
    Log::setLevel(LogLevel::Error);
    EXPECT_EQ(EditProfileController::avatarSpriteFor("fb", {"a", "b"}, ""), "a");
    Log::setLevel(LogLevel::Info);
}

class ProfileEditor : public MenuFixture {
protected:
    // Dereferences the session's pointer, so call it after openEditor(), as the tests below do.
    EditProfileController& editor() { return *session().profileController; }
    void openEditor() {
        openMenu();
        showEditor();
    }
    // The way to the editor leads through the player info window, which has to be gone once the
    // editor shows. It needs an open menu but does not start one, so a test can use it to reopen
    // the editor in the same menu. A failed ASSERT ends this helper, not the test that called it.
    void showEditor() {
        tap("PlayerAvatarButton");
        tap("EditProfileButton");
        ASSERT_TRUE(shown("EditProfileWindow"));
        ASSERT_FALSE(shown("PlayerInfoWindow"));
    }
    // The avatar value of each green frame.
    std::vector<std::size_t> greenCells() {
        // Collects positions in the grid. With a Facebook picture in front they run one ahead of
        // the avatar table: cell 4 is entry 3. A list, not a single index, lets a test notice two
        // green frames or none.
        std::vector<std::size_t> green;
        for (std::size_t i = 0; i < editor().buttons.size(); ++i)
            if (editor().buttons[i]->color == EditProfileController::kSelected) green.push_back(i);
        return green;
    }
    Node& cell(std::size_t i) { return node("GridView", "AvatarButton_" + std::to_string(i)); }
};

TEST_F(ProfileEditor, GridHoldsTheAvatarTableWithTheSavedOneFramedGreen) {
    session().nameMy = "Ada";
    // No Facebook picture is set in this test, so cell number and table index agree: 5 gives cell
    // 5, avatar_5 and the value "5".
    session().playerAvatarIndex = 5;
    openEditor();
    ASSERT_TRUE(session().profileController);
    ASSERT_EQ(editor().buttons.size(), static_cast<std::size_t>(kAvatarCount));
    EXPECT_EQ(greenCells(), std::vector<std::size_t>{5});
    EXPECT_EQ(cell(5).find("Picture")->get<Image>()->sprite, "avatar_5");
    EXPECT_EQ(editor().avatarIndex, "5");
    EXPECT_EQ(node("ChangeName").get<InputField>()->text, "Ada");
}

TEST_F(ProfileEditor, AFacebookPictureIsTheFirstCellAndAClickSelectsOnlyThatCell) {
    session().facebookAvatar = "fb_picture";
    session().avatarMy = "fb_picture";
    // Index 0 alone would mean table entry 0, which is cell 1 in this grid. Cell 0 being green
    // shows that the picture in avatarMy decides, not the saved index.
    session().playerAvatarIndex = 0;
    openEditor();
    ASSERT_EQ(editor().buttons.size(), static_cast<std::size_t>(kAvatarCount + 1));
    EXPECT_EQ(cell(0).find("Picture")->get<Image>()->sprite, "fb_picture");
    EXPECT_EQ(greenCells(), std::vector<std::size_t>{0}) << "the Facebook picture is the one shown";
    EXPECT_EQ(editor().avatarIndex, "fb");
    tap(cell(4));  // avatar-table entry 3
    EXPECT_EQ(editor().avatarIndex, "3");
    EXPECT_EQ(greenCells(), std::vector<std::size_t>{4});
    tap(cell(0));
    EXPECT_EQ(editor().avatarIndex, "fb");
    EXPECT_EQ(greenCells(), std::vector<std::size_t>{0});
}

TEST_F(ProfileEditor, ReopeningKeepsTheGridAndTheLastSelection) {
    openEditor();
    tap(cell(9));
    tap(node("EditProfileWindow", "CloseButton"));
    EXPECT_FALSE(shown("EditProfileWindow"));
    // Not openEditor(), which would open a new menu. The same grid is shown a second time, so its
    // size would double if the cells were added again. Nothing was saved before the close, yet the
    // tapped cell stays chosen.
    showEditor();
    EXPECT_EQ(editor().buttons.size(), static_cast<std::size_t>(kAvatarCount));
    EXPECT_EQ(editor().avatarIndex, "9");
    EXPECT_EQ(greenCells(), std::vector<std::size_t>{9});
}

TEST_F(ProfileEditor, AConfirmedSaveWithAnEmptyNameKeepsTheNameAndTakesThePicture) {
    session().nameMy = "Ada";
    openEditor();
    // An emptied field stands for "keep the name", so the confirmation may write the picture but
    // not the empty text.
    node("ChangeName").get<InputField>()->setText("");
    tap(cell(2));
    tap("SaveButton");  // no backend here: nothing changes until one confirms
    EXPECT_EQ(session().nameMy, "Ada");
    EXPECT_TRUE(shown("EditProfileWindow"));
    editor().afterUpdateProfile();  // the backend's confirmation
    // The window counts as closed only after some engine time, so half a second passes before the
    // last check.
    headless->advance(0.5);
    EXPECT_EQ(session().nameMy, "Ada");
    EXPECT_EQ(text("PlayerName").text, "Ada");
    EXPECT_EQ(session().avatarMy, "avatar_2");
    EXPECT_EQ(node("PlayerAvatar").get<Image>()->sprite, "avatar_2");
    EXPECT_FALSE(shown("EditProfileWindow"));
}

TEST_F(ProfileEditor, AConfirmedSaveWritesTheNewNameInTheSessionAndTheMenu) {
    session().nameMy = "Ada";
    openEditor();
    node("ChangeName").get<InputField>()->setText("Grace");
    tap("SaveButton");
    // No time is advanced after this call: the session and the menu label must both have the name
    // by the time it returns.
    editor().afterUpdateProfile();
    EXPECT_EQ(session().nameMy, "Grace");
    EXPECT_EQ(text("PlayerName").text, "Grace");
}

class PlayerInfo : public MenuFixture {
protected:
    PlayerInfoController& info() { return *node("PlayerInfoWindow").get<PlayerInfoController>(); }
    // Seats are appended, so the index that ShowPlayerInfo() takes is the order of the seat()
    // calls.
    void seat(const std::string& name, const std::string& avatar) {
        session().playerObjects.push_back(std::make_shared<PlayerObject>(name, "id-" + name, avatar));
    }
};

TEST_F(PlayerInfo, ShowsAPlayersPictureAndNameWithTheLocalStatistics) {
    auto& gm = session();
    gm.nameMy = "Ada";
    gm.avatarMy = "avatar_4";
    gm.totalEarning = 3'000'000'000LL;
    gm.gamePlayed = 8;
    gm.coinsCount = 1200;
    // Games won is the sum of the two counters, 2 + 1 = 3. With 8 games played that is 37.5
    // percent, shown as "38%".
    gm.twoPlayerWinValue = 2;
    gm.fourPlayerWinValue = 1;
    seat("Ada", "avatar_4");
    seat("Bot Bert", "avatar_9");
    seat("Cleo", "");
    openMenu();

    struct Case {
        int index;
        const char* name;
        const char* avatar;
        bool other;
    };
    const Case cases[] = {{0, "Ada", "avatar_4", false},  {1, "Bot Bert", "avatar_9", true},
                          {2, "Cleo", "avatar_0", true},  // no picture: the window's own
                          {3, "Ada", "avatar_4", false},  // past the seats: the local player
                          {-1, "Ada", "avatar_4", false}, {99, "Ada", "avatar_4", false}};
    for (const Case& c : cases) {
        // The window is not closed between the rows, so each call must replace what the row before
        // left. The index is kept as passed, even -1 or 99, while name and picture fall back to
        // the local player. The statistics stay the local player's in every row, also for Bot Bert
        // and Cleo.
        info().ShowPlayerInfo(c.index);
        headless->advance(0.5);
        SCOPED_TRACE("index " + std::to_string(c.index));
        EXPECT_TRUE(shown("PlayerInfoWindow"));
        EXPECT_EQ(info().index, c.index);
        EXPECT_EQ(info().playername->text, c.name);
        EXPECT_EQ(info().avatar->sprite, c.avatar);
        EXPECT_EQ(shown("AddFriendButton"), c.other);
        EXPECT_EQ(shown("EditProfileButton"), !c.other);
        EXPECT_EQ(text("TotalEarningsValue").text, "3000000000");
        EXPECT_EQ(text("GamesPlayedValue").text, "8");
        EXPECT_EQ(text("CurrentMoneyValue").text, "1200");
        EXPECT_EQ(text("GamesWonValue").text, "3");
        EXPECT_EQ(text("TwoPlayerWinsValue").text, "2");
        EXPECT_EQ(text("FourPlayerWinsValue").text, "1");
        EXPECT_EQ(text("WinRateValue").text, "38%");
    }
}

}  // namespace

/*
 * Drives the menu scene on the headless engine and checks what its windows, buttons, texts and
 * counters do. Values the menu should pick up at its start, such as a player name or a stored
 * sign-in, go into the session or the preferences before openMenu(). After that the tests tap
 * nodes found by name and read the outcome from nodes, session, preferences and device. The
 * fixture's tap() lets 0.5 s pass for an animation, while headless->tap() leaves out that wait.
 * GoogleTest builds a new fixture for each test and SetUp renews the GameManager, so tests don't
 * share a session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/HeadlessPlayer.h"
#include "match/GameGUIController.h"
#include "menu/InitMenuScript.h"
#include "menu/MenuFixture.h"
#include "session/StaticStrings.h"

using namespace kestrova;
using kestrova::testing::MenuFixture;

namespace {

class MenuScene : public MenuFixture {};

// Every window and dialog of the menu and the login screen: its title's box
// keeps clear of its close button (a title as wide as the panel ran into it).
TEST_F(MenuScene, NoWindowTitleReachesItsCloseButton) {
    openMenu();
    int panels = 0;
    for (const char* scene : {"MenuScene", "LoginSplash"}) {
        SCOPED_TRACE(scene);
        engine().loadScene(scene);
        headless->settle();
        // A std::function with a name, since the lambda calls itself through the captured
        // reference to walk the whole tree.
        std::function<void(Node&)> visit = [&](Node& n) {
            Node* title = nullptr;
            Node* close = nullptr;
            for (const auto& c : n.children()) {
                // Title and close button are paired only as direct children of one node, so both
                // positions are measured in the same parent's space and can be compared.
                if (c->name() == "Title" && c->get<Text>()) title = c.get();
                if (const Image* i = c->get<Image>(); i && i->sprite == "icon_close") close = c.get();
            }
            if (title && close) {
                ++panels;
                // Positions are taken as centres, so half the width gives the edge. A title at x 0
                // and 400 wide ends at 200; a close button at 250 and 60 wide starts at 220, and
                // 200 + 10 <= 220 passes. A button 90 wide would start at 205 and fail.
                const float titleRight = title->position.x + title->size.x / 2;
                const float closeLeft = close->position.x - close->size.x / 2;
                // Boxes at different heights can't collide, whatever their widths. Edges that just
                // touch count as apart.
                const bool apartVertically = title->position.y + title->size.y / 2 <= close->position.y - close->size.y / 2 ||
                                             close->position.y + close->size.y / 2 <= title->position.y - title->size.y / 2;
                EXPECT_TRUE(apartVertically || titleRight + 10 <= closeLeft) << n.name() << ": the title ends at "
                                                                             << titleRight << ", the close button starts at "
                                                                             << closeLeft;
            }
            for (const auto& c : n.children()) visit(*c);
        };
        visit(engine().sceneRoot());
    }
    // Without a lower bound the test would also pass when no pair was found, for example after a
    // rename of "Title" or of the close sprite.
    EXPECT_GE(panels, 8) << "the windows of both scenes were looked at";
}

TEST_F(MenuScene, StartShowsThePlayerTheRewardTextsAndRegistersItsScreens) {
    // Set before openMenu(), because the menu copies name and picture into its nodes while it
    // starts.
    session().nameMy = "Ada";
    session().avatarMy = "avatar_7";
    openMenu();
    EXPECT_EQ(text("PlayerName").text, "Ada");
    EXPECT_EQ(node("PlayerAvatar").get<Image>()->sprite, "avatar_7");
    EXPECT_EQ(text("FacebookLinkReward").text, "+ 0");
    EXPECT_EQ(text("videoRewardText").text, "+0");
    EXPECT_EQ(text("rewardDialogText").text, "1 Video = 0 Coins");
    EXPECT_TRUE(shown("FacebookLinkButton"));
    EXPECT_TRUE(shown("FourPlayerMenuButton"));

    auto& gm = session();
    ASSERT_TRUE(gm.initMenuScript);
    // Addresses are compared, not just non-null references: the session has to point at the nodes
    // of the menu that is loaded now.
    EXPECT_EQ(gm.playerName.get(), node("PlayerName").get<Text>());
    EXPECT_EQ(gm.coinsTextMenu.get(), node("CoinsText").get<Text>());
    EXPECT_EQ(gm.tablesCanvas.get(), &node("TablesCanvas"));
    const InitMenuScript& menu = *gm.initMenuScript;
    // The list holds pointers to the script's own references, and each is asserted before it is
    // followed, so an unset one ends the test with a failure.
    for (const Ref<Node>* dialog : {&menu.dialog, &menu.disDialog, &menu.noUserDialog, &menu.noRoomFoundDialog,
                                    &menu.oppoDisDialog, &menu.changeDialog, &menu.GameConfigurationScreen}) {
        ASSERT_TRUE(*dialog);
        EXPECT_FALSE((*dialog)->active()) << (*dialog)->name() << " is hidden until needed";
    }
}

TEST_F(MenuScene, InviteRewardTextIsWrittenWhenTheFriendsMenuFirstOpens) {
    openMenu();
    // The node is switched on directly, without a button, and settle() lets the engine run what
    // that activation sets off before the text is read.
    node("FacebookFriendsMenu").setActive(true);
    headless->settle();
    EXPECT_EQ(text("InviteRewardText").text, "Earn 0 coins");
}

TEST_F(MenuScene, SparklesComeOnWithinASecondEachAtItsOwnPace) {
    openMenu();
    std::vector<Node*> sparkles;
    for (int i = 0; i < 4; ++i) sparkles.push_back(&node("Sparkle_" + std::to_string(i)));
    for (Node* s : sparkles) EXPECT_FALSE(s->active()) << s->name() << " waits for its moment";
    headless->advance(1.0);
    std::vector<float> speeds;
    for (Node* s : sparkles) {
        ASSERT_TRUE(s->active()) << s->name();
        const Animator& animator = *s->get<Animator>();
        EXPECT_EQ(animator.state(), "Menu_Effect");
        EXPECT_TRUE(animator.playing());
        EXPECT_GE(animator.speed, 0.1f);
        EXPECT_LE(animator.speed, 0.3f);
        speeds.push_back(animator.speed);
    }
    std::sort(speeds.begin(), speeds.end());
    // After sorting, different ends mean that at least one speed differs. Speeds of 0.15, 0.15,
    // 0.15 and 0.2 would pass; equal pairs are allowed.
    EXPECT_NE(speeds.front(), speeds.back()) << "the sparkles do not shine in step";
}

TEST_F(MenuScene, WindowsShowAndHideThroughTheirAnimations) {
    openMenu();
    Node& settings = node("SettingsWindow");
    // headless->tap() instead of the fixture's tap(), whose 0.5 s would play the animation out
    // before its state could be read.
    headless->tap(node("SettingsButton"));
    EXPECT_TRUE(settings.active());
    EXPECT_EQ(settings.get<Animator>()->state(), "ShowScreen");
    headless->advance(0.5);
    // Looked up below its window, since other windows have a "CloseButton" too.
    headless->tap(node("SettingsWindow", "CloseButton"));
    EXPECT_EQ(settings.get<Animator>()->state(), "HideScreen");
    EXPECT_TRUE(settings.active()) << "the window stays while it goes";
    headless->advance(0.5);
    EXPECT_FALSE(settings.active());
}

TEST_F(MenuScene, AFacebookPlayerSeesNoLinkButton) {
    prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeFacebook);
    openMenu();
    EXPECT_FALSE(shown("FacebookLinkButton"));
}

TEST_F(MenuScene, CoinCounterWritesOnItsFirstCheckAndFollowsTheBalanceWithinAFifthOfASecond) {
    session().coinsCount = 0;
    openMenu();
    Text& coins = text("CoinsText");
    coins.text = "design";  // whatever the counter was drawn with
    // 0.19 s and then 0.02 s make 0.21 s, so the two reads lie just before and just after the
    // first check at 0.2 s.
    headless->advance(0.19);
    EXPECT_EQ(coins.text, "design") << "the first check comes after 0.2 s";
    headless->advance(0.02);
    EXPECT_EQ(coins.text, "0") << "a balance of 0 is written, not left as designed";

    struct Step {
        std::int64_t balance;
        const char* shown;
    };
    // The steps cover a rise, a return to 0 and a balance above 2147483647, the largest 32-bit
    // signed value, which would come out wrong if the counter narrowed it.
    for (const Step& step : {Step{1500, "1500"}, Step{0, "0"}, Step{3'000'000'000LL, "3000000000"}}) {
        // The loop starts at 0.21 s. The first change falls at 0.28 s and is read at 0.48 s, past
        // the check due at 0.4 s; the second falls at 0.55 s and is read at 0.75 s, past the one
        // at 0.6 s. A wait of 0.2 s therefore spans a check wherever the change lands.
        headless->advance(0.07);  // changes fall anywhere between two checks
        session().coinsCount = step.balance;
        headless->advance(0.2);
        EXPECT_EQ(coins.text, step.shown);
    }
}

TEST_F(MenuScene, MatchTypeButtonsSetTheTypeAndShowTheTableScreen) {
    openMenu();
    EXPECT_FALSE(shown("GameConfigurationScreen"));
    // Starts from another type, so that FourPlayer can only come from the tap.
    session().type = MyGameType::TwoPlayer;
    tap("FourPlayerMenuButton");
    EXPECT_EQ(session().type, MyGameType::FourPlayer);
    EXPECT_TRUE(shown("GameConfigurationScreen"));
    session().initMenuScript->ShowGameConfiguration(5);
    EXPECT_EQ(session().type, MyGameType::FourPlayer) << "an unknown index keeps the type";
    tap("PrivateRoomMenuButton");
    EXPECT_EQ(session().type, MyGameType::Private);
}

TEST_F(MenuScene, OfflineTablesHideTheMillAndGoingBackEndsOfflineMode) {
    openMenu();
    tap("PlayOfflineButton");
    EXPECT_TRUE(session().offlineMode);
    EXPECT_TRUE(session().roomOwner);
    EXPECT_TRUE(shown("TablesCanvas"));
    EXPECT_FALSE(shown("MenuCanvas"));
    EXPECT_FALSE(shown("GameTitle"));
    EXPECT_FALSE(shown("TheMillButton"));
    // Going back has to undo both halves of the tap above: the offline flag in the session and the
    // swap of the canvases.
    tap(node("TablesCanvas", "BackButton"));
    EXPECT_FALSE(session().offlineMode);
    EXPECT_FALSE(shown("TablesCanvas"));
    EXPECT_TRUE(shown("MenuCanvas"));
    EXPECT_TRUE(shown("GameTitle"));
}

TEST_F(MenuScene, AnOfflineTableStartsTheMatchWithItsSeats) {
    openMenu();
    ensureSessionObjects(engine());  // left by the start-up scene
    tap("PlayOfflineButton");
    tap("Table_4");
    EXPECT_EQ(session().tableNumber, 4);
    // The scene change isn't immediate, so the engine runs until the match scene is up, for at
    // most 30 s. The assertion stops the test before seats are counted in the wrong scene.
    ASSERT_TRUE(headless->runUntil([&] { return engine().sceneName() == "GameScene"; }, 30));
    headless->settle();
    EXPECT_EQ(session().playerObjects.size(), 4u);
}

TEST_F(MenuScene, ChangeNameRefusesANameWithoutCharactersAndSaysSo) {
    session().nameMy = "Ada";
    openMenu();
    tap("PlayerNameButton");
    ASSERT_TRUE(shown("ChangeNameDialog"));
    auto& input = *node("InputNewName").get<InputField>();
    EXPECT_EQ(input.text, "Ada") << "the dialog starts from the current name";
    EXPECT_FALSE(shown("TooShortText"));
    // Nothing, spaces and a tab: a name made only of whitespace counts as empty, so a check of the
    // raw length wouldn't do.
    for (const char* name : {"", "   ", "\t"}) {
        input.setText(name);
        tap(node("ChangeNameDialog", "ConfirmButton"));
        EXPECT_TRUE(shown("TooShortText")) << '"' << name << '"';
        EXPECT_TRUE(shown("ChangeNameDialog"));
        EXPECT_EQ(session().nameMy, "Ada");
    }
    input.setText("B");
    tap(node("ChangeNameDialog", "ConfirmButton"));
    EXPECT_FALSE(shown("TooShortText")) << "one character is long enough";
    // shown() is also false for a node whose parent is hidden, so the warning is looked at once
    // more with the dialog asked for again.
    tap("PlayerNameButton");
    EXPECT_FALSE(shown("TooShortText")) << "the dialog opens again without the old warning";
}

TEST_F(MenuScene, ScreenshotGoesIntoTheGameFolderAndQuitAsksTheDevice) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "kestrova-menu-shot";
    // Clears what an interrupted run may have left, so the test starts without old preferences or
    // pictures.
    std::filesystem::remove_all(folder);
    // Has to come before openMenu(), which hands the preferences to the engine when it builds it;
    // a later swap wouldn't reach the engine.
    prefs = std::make_shared<Preferences>(folder.string());
    openMenu();
    tap("ScreenshotButton");
    ASSERT_EQ(headless->screenshots().paths.size(), 1u);
    EXPECT_EQ(std::filesystem::path(headless->screenshots().paths[0]), folder / "TestScreenshot.png");
    EXPECT_FALSE(headless->device().quitRequested);
    tap("QuitButton");
    tap("ConfirmYesButton");
    EXPECT_TRUE(headless->device().quitRequested);
    std::filesystem::remove_all(folder);
}

// Leaving the account or the game asks first; no (or the close button)
// changes nothing, yes acts.
TEST_F(MenuScene, SwitchUserAndQuitAskFirst) {
    struct Case {
        const char* button;
        const std::string& question;
        const char* refuse;
    };
    const Case cases[] = {{"SwitchUserButton", InitMenuScript::kSwitchUserQuestion, "ConfirmNoButton"},
                          {"SwitchUserButton", InitMenuScript::kSwitchUserQuestion, "CloseButton"},
                          {"QuitButton", InitMenuScript::kQuitQuestion, "ConfirmNoButton"},
                          {"QuitButton", InitMenuScript::kQuitQuestion, "CloseButton"}};
    // A stored token gives the refusals something to lose: it must still be there after each of
    // them.
    prefs->setString(StaticStrings::TokenKey, "secret");
    openMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " then " + c.refuse);
        tap(c.button);
        ASSERT_TRUE(shown("ConfirmDialog"));
        EXPECT_EQ(node("ConfirmDialog", "Message").get<Text>()->text, c.question);
        tap(node("ConfirmDialog", c.refuse));
        // If a refusal had started a scene change, it would show in the scene name after this.
        headless->settle();
        EXPECT_FALSE(shown("ConfirmDialog"));
        EXPECT_EQ(engine().sceneName(), "MenuScene");
        EXPECT_TRUE(prefs->hasKey(StaticStrings::TokenKey));
        EXPECT_FALSE(headless->device().quitRequested);
    }
}

TEST_F(MenuScene, TheScreenshotButtonSaysWhereThePictureWentOrThatItFailed) {
    openMenu();
    // The failure comes second, so its text has to replace the success message of the first round.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "not written" : "written");
        headless->screenshots().fails = fails;
        tap("ScreenshotButton");
        ASSERT_TRUE(shown("ScreenshotMessage"));
        // The last path is read only in the round that wrote a picture; the failure text names no
        // path.
        const std::string expected = fails ? InitMenuScript::kScreenshotFailed
                                           : InitMenuScript::kScreenshotSaved + headless->screenshots().paths.back();
        EXPECT_EQ(text("ScreenshotMessage").text, expected);
        // tap() has already let 0.5 s pass, so the message is looked for at its full time plus 0.5
        // s.
        headless->advance(InitMenuScript::kScreenshotMessageSeconds);
        EXPECT_FALSE(shown("ScreenshotMessage")) << "the message goes after a few seconds";
    }
}

TEST_F(MenuScene, SwitchUserClearsTheStoredSignInAndOpensTheStartUpScene) {
    prefs->setString(StaticStrings::TokenKey, "secret");
    prefs->setString(StaticStrings::LoggedTypeKey, StaticStrings::LoggedTypeEmail);
    // Not part of the sign-in, yet it is expected to go as well: switching the user also drops the
    // sound setting.
    prefs->setInt(StaticStrings::SoundsKey, 1);
    session().avatarMy = "avatar_3";
    openMenu();
    tap("SwitchUserButton");
    tap("ConfirmYesButton");
    headless->settle();
    EXPECT_EQ(engine().sceneName(), "LoginSplash");
    EXPECT_FALSE(prefs->hasKey(StaticStrings::TokenKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::LoggedTypeKey));
    EXPECT_FALSE(prefs->hasKey(StaticStrings::SoundsKey));
    EXPECT_TRUE(session().avatarMy.empty());
}

TEST_F(MenuScene, TheDialogHolderIsKeptOnceAcrossMenuLoads) {
    openMenu();
    Node* holder = &node("DialogGUI");
    openMenu();
    headless->settle();
    int holders = 0;
    // Both roots are counted because find() returns a single node and couldn't reveal a second
    // holder, be it kept across loads or brought by the new scene.
    for (Node* root : {&engine().sceneRoot(), &engine().persistentRoot()})
        for (const auto& c : root->children()) holders += c->name() == "DialogGUI";
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(&node("DialogGUI"), holder) << "the first holder survives";
    // The new menu script has to use the dialogs of the surviving holder; a reference into a
    // discarded second one would leave it without a dialog to show.
    EXPECT_EQ(session().initMenuScript->disDialog.get(), holder->find("NoConnectionDialog"));
}

// The match's result window leads back to the menu with the match's data cleared.
TEST_F(MenuScene, ResultWindowLeaveButtonClearsTheMatchAndOpensTheMenu) {
    // Builds its own engine, since the test begins with a match and not in the menu. It therefore
    // adds the picture container itself, as openMenu() does only when it creates the engine.
    headless = std::make_unique<HeadlessEngine>(5, prefs);
    Node& container = engine().persistentRoot().addChild("StaticGameVariablesContainer");
    container.add<StaticGameVariablesController>();
    HeadlessPlayer player(6);
    ASSERT_TRUE(playOfflineMatch(*headless, player, 2, MyGameMode::Quick));
    // The flags are checked while still set, so that finding them false later proves that leaving
    // cleared them.
    ASSERT_TRUE(session().gameSceneStarted);
    ASSERT_TRUE(session().offlineMode);
    ASSERT_TRUE(headless->tap("LeaveButton"));
    headless->settle();
    EXPECT_EQ(engine().sceneName(), "MenuScene");
    EXPECT_FALSE(session().gameSceneStarted);
    EXPECT_FALSE(session().offlineMode);
    EXPECT_EQ(session().currentPlayersCount, 0);
    // Cleared means three empty strings, not an empty list: the three opponent slots stay.
    EXPECT_EQ(session().opponentsIDs, std::vector<std::string>(3));
}

}  // namespace

/*
 * Fills the menu scene when it starts, then turns button presses into session fields, window
 * changes and scene loads. GameManager is the shared state: start() puts the scene's widgets there
 * before it asks the backend for details, and the table and game-type handlers leave their choices
 * there. Leaving the account or the game goes through ask(), which parks the action in
 * confirmedAction_ until confirmed() runs it. Screen references are checked before use, so a scene
 * may leave some unset.
 */
#include "menu/InitMenuScript.h"

#include <charconv>
#include <filesystem>

#include "account/ApiController.h"
#include "account/EditProfileController.h"
#include "account/FacebookManager.h"
#include "menu/SettingsWindowController.h"
#include "menu/WindowTransitionController.h"
#include "online/PlayFabManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {
void show(const Ref<Node>& node, bool on) {
    if (node) node->setActive(on);
}

// Cuts blanks, tabs and line ends from both ends and keeps those inside: "  Bo b " has first = 2
// and last = 5, so four characters, "Bo b", remain. Text of blanks alone gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

void InitMenuScript::start() {
    Preferences& prefs = engine().prefs();
    auto& gm = GameManager::Instance();
    // Heard exactly when the settings window's switch reads on.
    engine().audio().setVolume(SettingsWindowController::switchOn(prefs, StaticStrings::SoundsKey) ? 1.0f : 0.0f);

    if (FacebookLinkReward) FacebookLinkReward->text = "+ " + std::to_string(StaticStrings::CoinsForLinkToFacebook);
    if (videoRewardText) videoRewardText->text = "+" + std::to_string(StaticStrings::rewardForVideoAd);
    if (rewardDialogText)
        rewardDialogText->text = "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins";
    if (!StaticStrings::isFourPlayerModeEnabled) show(FourPlayerMenuButton, false);

    // Has to come before the fetch at the end of start(), so that the session already holds this
    // scene's coin texts when the fetch begins.
    registerInSession();

    if (playerName) playerName->text = gm.nameMy;
    // An empty avatar leaves the picture the scene came with.
    if (playerAvatar && !gm.avatarMy.empty()) playerAvatar->sprite = gm.avatarMy;
    if (prefs.getString(StaticStrings::LoggedTypeKey) == StaticStrings::LoggedTypeFacebook)
        show(FacebookLinkButton, false);
    if (StaticStrings::hideCoinsTabInShop) show(coinsTab, false);

    // The balance may have changed on the backend (a match, another device);
    // the coin counter follows the fetched value, the name text stays.
    if (ApiController::instance) ApiController::instance->onFetchDetailsMenu();

    Log::info("Load ad menu");
}

void InitMenuScript::registerInSession() {
    auto& gm = GameManager::Instance();
    gm.FacebookLinkButton = FacebookLinkButton;
    gm.dialog = dialog;
    gm.tablesCanvas = tablesCanvas;
    gm.facebookFriendsMenu = fbFriendsMenu;
    gm.matchPlayerObject = matchPlayer;
    gm.backButtonMatchPlayers = backButtonMatchPlayers;
    gm.MatchPlayersCanvas = MatchPlayersCanvas;
    gm.playerAvatar = playerAvatar;
    gm.playerName = playerName;
    gm.coinsTextMenu = coinsText;
    gm.coinsTextShop = coinsTextShop;
    gm.initMenuScript = this;
}

// An index other than 0, 1 or 2 keeps the type chosen earlier, and the screen still opens with it.
void InitMenuScript::ShowGameConfiguration(int index) {
    auto& gm = GameManager::Instance();
    if (index == 0) gm.type = MyGameType::TwoPlayer;
    if (index == 1) gm.type = MyGameType::FourPlayer;
    if (index == 2) gm.type = MyGameType::Private;
    if (!GameConfigurationScreen) return;
    // A screen still on its way out is closed at once, so that it opens anew
    // for the chosen type (its controller sets itself up on every opening).
    if (GameConfigurationScreen->active()) GameConfigurationScreen->setActive(false);
    showWindow(*GameConfigurationScreen);
}

// Reads offlineMode for TheMillButton, so the mode must be set before the call, as playOffline()
// does. Only a call with challengeFriend false clears a friend invitation; with true the flag
// stays as it was.
void InitMenuScript::showSelectTableScene(bool challengeFriend) {
    auto& gm = GameManager::Instance();
    if (!challengeFriend) gm.inviteFriendActivated = false;
    show(TheMillButton, !gm.offlineMode);
    show(menuCanvas, false);
    show(gameTitle, false);
    show(tablesCanvas, true);
}

void InitMenuScript::playOffline() {
    auto& gm = GameManager::Instance();
    gm.offlineMode = true;
    gm.roomOwner = true;
    showSelectTableScene(false);
}

// Dropping offlineMode here keeps an offline choice from hiding TheMillButton the next time the
// tables are shown.
void InitMenuScript::backToMenuFromTableSelect() {
    GameManager::Instance().offlineMode = false;
    show(tablesCanvas, false);
    show(menuCanvas, true);
    show(gameTitle, true);
}

void InitMenuScript::backToMenu() { engine().loadScene("MenuScene"); }

void InitMenuScript::switchUser() {
    auto& gm = GameManager::Instance();
    // The start-up scene makes the kept managers anew for the next account.
    if (gm.playfabManager) engine().destroy(gm.playfabManager->node());
    if (gm.facebookManager) engine().destroy(gm.facebookManager->node());
    gm.avatarMy.clear();
    // The stored sign-in and switches go, and nothing of the old account
    // (token, id, name, counters, Facebook fields) stays in the session.
    if (ApiController::instance) {
        ApiController::instance->switchUser();
    } else {
        // Without an ApiController the stored preferences are wiped here; the save follows the
        // delete so that the emptied set is what gets written.
        engine().prefs().deleteAll();
        engine().prefs().save();
    }
    // The session is reset before the login scene is loaded, so that scene starts with no data of
    // the old account.
    gm.resetAllData();
    engine().loadScene("LoginSplash");
}

void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
    auto& gm = GameManager::Instance();
    gm.payoutCoins = fee;
    gm.tableNumber = tableNumer;
}

// Takes the number from the scene's "TextTableNumber" text; if the node or its Text is absent, the
// table number stays as it was.
void InitMenuScript::setTableNumber() {
    Node* source = engine().find("TextTableNumber");
    const Text* text = source ? source->get<Text>() : nullptr;
    if (!text) return;
    int value = 0;
    const char* begin = text->text.data();
    const char* end = begin + text->text.size();
    const auto [at, ec] = std::from_chars(begin, end, value);
    // The whole text must be a number: "12" gives 12, but "12a" stops at the a, so at != end.
    // Empty text, a leading blank and a value too big for an int set ec instead. In each of these
    // cases the old table number is kept.
    if (ec != std::errc() || at != end) {
        Log::warning("Table number \"", text->text, "\" is not a whole number");
        return;
    }
    GameManager::Instance().tableNumber = value;
}

void InitMenuScript::showChangeDialog() {
    if (!changeDialog) return;
    auto& gm = GameManager::Instance();
    if (inputNewName) inputNewName->setText(gm.nameMy);
    show(tooShortText, false);
    if (gm.profileController) gm.profileController->clearStatus();
    showWindow(*changeDialog);
}

void InitMenuScript::changeUserName() {
    Log::info("Change Nickname");
    if (!inputNewName) return;
    const std::string name = trimmed(inputNewName->text);
    // Checked after trimming, so three spaces count as length 0 and are refused. The dialog stays
    // open for another try.
    if (name.size() < kMinNameLength) {
        show(tooShortText, true);
        return;
    }
    show(tooShortText, false);
    // The editor's save does the renaming; the dialog closes when the backend confirms it.
    auto& gm = GameManager::Instance();
    if (gm.profileController) gm.profileController->rename(name);
}

void InitMenuScript::TakeScreenshot() {
    // Beside the preferences, in the game's own folder ($KESTROVA_HOME).
    const std::string& prefsFile = engine().prefs().path();
    const auto folder = prefsFile.empty() ? std::filesystem::path(Preferences::defaultFolder())
                                          : std::filesystem::path(prefsFile).parent_path();
    const auto path = folder / kScreenshotFile;
    const bool written = engine().screenshots().capture(path.string());
    if (!written) Log::warning("The screenshot could not be written to ", path.string());
    if (!screenshotMessage) return;
    screenshotMessage->text = written ? kScreenshotSaved + path.string() : kScreenshotFailed;
    screenshotMessage->node().setActive(true);
    // Stops the timer of an earlier shot. Otherwise a second shot taken 3 s after the first would
    // lose its message after 1 s instead of 4.
    cancel(screenshotMessageTimer_);
    screenshotMessageTimer_ = after(kScreenshotMessageSeconds, [this] {
        if (screenshotMessage) screenshotMessage->node().setActive(false);
    });
}

void InitMenuScript::QuitApp() { engine().device().quit(); }

void InitMenuScript::askSwitchUser() { ask(kSwitchUserTitle, kSwitchUserQuestion, [this] { switchUser(); }); }

void InitMenuScript::askQuit() { ask(kQuitTitle, kQuitQuestion, [this] { QuitApp(); }); }

// Holds one action at a time: a new question replaces an action still waiting. With no dialog in
// the scene the action runs at once, unasked.
void InitMenuScript::ask(const std::string& title, const std::string& question, std::function<void()> action) {
    if (!confirmDialog) {
        action();
        return;
    }
    if (confirmTitle) confirmTitle->text = title;
    if (confirmMessage) confirmMessage->text = question;
    confirmedAction_ = std::move(action);
    showWindow(*confirmDialog);
}

// The action is taken out of the member before it runs, so a second yes finds nothing to do, and
// an action that itself calls ask() does not have its new question wiped. The explicit nullptr is
// needed because a moved-from std::function is not guaranteed to be empty.
void InitMenuScript::confirmed() {
    auto action = std::move(confirmedAction_);
    confirmedAction_ = nullptr;
    // Hidden before the action runs, since the action may load another scene or quit.
    if (confirmDialog) hideWindow(*confirmDialog);
    if (action) action();
}

}  // namespace kestrova

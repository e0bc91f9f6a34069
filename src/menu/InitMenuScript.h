#pragma once
#include <functional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The main menu of "MenuScene": fills in the player's name, picture and the
// reward texts, refreshes the profile from the backend, registers the menu's
// screen objects in the session and handles the menu's buttons.
class InitMenuScript : public Behaviour {
public:
    static constexpr const char* kScreenshotFile = "TestScreenshot.png";
    static inline const std::string kScreenshotSaved = "Screenshot saved: ";
    static inline const std::string kScreenshotFailed = "The screenshot could not be saved";
    // How long the screenshot's message stays.
    static constexpr double kScreenshotMessageSeconds = 4;
    // A new nick name needs at least this many characters, spaces at its ends not counted.
    static constexpr std::size_t kMinNameLength = 1;

    // Screen objects supplied by the scene.
    Ref<Text> FacebookLinkReward;
    Ref<Text> rewardDialogText;
    Ref<Node> FacebookLinkButton;
    Ref<Text> playerName;
    Ref<Text> videoRewardText;
    Ref<Image> playerAvatar;
    Ref<Node> fbFriendsMenu;
    Ref<Node> matchPlayer;
    Ref<Node> backButtonMatchPlayers;
    Ref<Node> MatchPlayersCanvas;
    Ref<Node> menuCanvas;
    Ref<Node> tablesCanvas;
    Ref<Node> gameTitle;
    Ref<Node> changeDialog;
    Ref<InputField> inputNewName;
    Ref<Node> tooShortText;
    Ref<Text> coinsText;
    Ref<Text> coinsTextShop;
    Ref<Node> coinsTab;
    Ref<Node> TheMillButton;
    Ref<Node> dialog;
    Ref<Node> oppoDisDialog;
    Ref<Node> disDialog;
    Ref<Node> noUserDialog;
    Ref<Node> noRoomFoundDialog;
    Ref<Node> GameConfigurationScreen;
    Ref<Node> FourPlayerMenuButton;
    // Says where the screenshot went, or that it could not be written.
    Ref<Text> screenshotMessage;
    // The question asked before leaving the account or the game.
    Ref<Node> confirmDialog;
    Ref<Text> confirmTitle;
    Ref<Text> confirmMessage;

    static inline const std::string kSwitchUserTitle = "SWITCH USER";
    static inline const std::string kSwitchUserQuestion = "Leave this account and go back to the login screen?";
    static inline const std::string kQuitTitle = "QUIT";
    static inline const std::string kQuitQuestion = "Quit Kestrova?";

    void start() override;

    void ShowGameConfiguration(int index);
    void showSelectTableScene(bool challengeFriend);
    void playOffline();
    void backToMenuFromTableSelect();
    void backToMenu();
    void switchUser();
    // The switch-user and quit buttons: each asks first, and acts on a yes.
    void askSwitchUser();
    void askQuit();
    // The confirmation dialog's yes: the action asked about.
    void confirmed();
    void startQuickGameTableNumer(int tableNumer, int fee);
    void setTableNumber();
    void showChangeDialog();
    // Renames through the profile editor; a name that is too short shows tooShortText.
    void changeUserName();
    void TakeScreenshot();
    void QuitApp();

private:
    void registerInSession();

    TimerHandle screenshotMessageTimer_;
    void ask(const std::string& title, const std::string& question, std::function<void()> action);
    std::function<void()> confirmedAction_;
};

}  // namespace kestrova

/*
 * Builds the whole main menu in code: the menu itself, the table and lobby screens, the shop, the
 * fortune wheel, the profile windows and the message dialogs. buildMenuScene creates the
 * controllers and passes them by reference to the builders, which store nodes in the controllers'
 * fields and connect buttons to their methods. Nodes go into two layers, the menu screen and the
 * windows above it. The order of the build follows from what needs what: InitMenuScript comes
 * first because most builders write into it, and the top bar comes late because its buttons open
 * windows made before it. Shop items and avatar cells are described by template functions that
 * their controllers hold.
 */
#include "app/MenuScene.h"

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

#include "account/ApiController.h"
#include "account/EditProfileController.h"
#include "account/PlayerInfoController.h"
#include "account/ProfilePictureController.h"
#include "app/ConnectionWindows.h"
#include "app/SceneKit.h"
#include "menu/AddChatBubbles.h"
#include "menu/AddEmojiBubbles.h"
#include "menu/ChangeStoreTabsColor.h"
#include "menu/DialogGUIController.h"
#include "menu/FortuneWheelManager.h"
#include "menu/InitMenuScript.h"
#include "menu/InviteRewardTextScript.h"
#include "menu/MenuEffect.h"
#include "menu/SettingsWindowController.h"
#include "menu/ShopOwnership.h"
#include "menu/UpdateCoinsFrameValue.h"
#include "menu/WindowTransitionController.h"
#include "online/ControlAvatars.h"
#include "online/EnterPrivateCodeDialogController.h"
#include "online/GameConfigrationController.h"
#include "online/SelectedTabluButtonClicked.h"
#include "online/SetMyData.h"
#include "online/SocketController.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {

using namespace scene;

// A round icon button with its caption beneath.
Node& iconButton(Node& parent, const std::string& name, const std::string& icon, Vec2 position,
                 const std::string& caption, std::function<void()> onClick) {
    // The caption is a child of the button, so it moves and hides with it. Its centre lies 112
    // below the button's; half the button is 75 and half the caption 25, which leaves a gap of 12.
    Node& b = button(parent, name, icon, position, {150, 150}, "", 0, std::move(onClick));
    label(b, "Caption", caption, {0, 112}, {200, 50}, 30).color = kSoft;
    return b;
}

// An icon button of this version that does nothing: not interactable, with
// an empty reward text above it; the text.
Text& idleRewardButton(Node& b, const std::string& rewardName) {
    b.get<Button>()->interactable = false;
    return goldLabel(b, rewardName, "", {0, -92}, {160, 44}, 30);
}

// A window over the menu: a dimmed screen that takes the taps, the framed
// panel, a title and a close button. Hidden until shown.
Node& window(Node& parent, const std::string& name, Vec2 size, const std::string& title) {
    // The title that panel() makes is later found by the name "Title", by the table screen and by
    // the confirm dialog, so that name is part of what a window promises.
    Node& w = panel(parent, name, size, title);
    w.add<Animator>();
    w.add<WindowTransitionController>();
    closeButton(w, "CloseButton", size, [&w] { hideWindow(w); });
    // Set directly instead of through hideWindow, because the window has not been opened yet. Once
    // built, windows are opened and closed with showWindow and hideWindow.
    w.setActive(false);
    return w;
}

// A dialog: a window with a message and one confirming button that closes it.
Node& messageDialog(Node& parent, const std::string& name, const std::string& title, const std::string& message) {
    // Its OK button does nothing but close the dialog, so a question with a real choice needs its
    // own window, as ConfirmDialog has. The lobby looks up the "Message" child by name to change
    // the text later.
    Node& d = window(parent, name, {860, 620}, title);
    label(d, "Message", message, {0, -10}, {720, 240}, 40).color = kSoft;
    button(d, "OkButton", "button", {0, 200}, {320, 110}, "OK", 46, [&d] { hideWindow(d); });
    return d;
}

// Takes the player window's controller and the settings window as references, so both must be
// built before the bar. The bar still lies below them, because it is added to the screen layer and
// they are in the windows layer.
void buildTopBar(Node& root, InitMenuScript& menu, PlayerInfoController& info, Node& settings) {
    Node& bar = child(root, "TopBar", {0, -860}, {1060, 170});
    picture(bar, "Background", "top_bar", {0, 0}, {1060, 170});
    Node& avatarButton = child(bar, "PlayerAvatarButton", {-430, 0}, {130, 130});
    avatarButton.add<Button>().onClick.add([&info] { info.ShowPlayerInfo(0); });
    Image& avatar = picture(avatarButton, "PlayerAvatar", "avatar_0", {0, 0}, {124, 124});
    picture(avatarButton, "Frame", "avatar_frame", {0, 0}, {136, 136});
    menu.playerAvatar = avatar;

    // The name has the room between the picture and the coins; the pencil
    // stands right of it, so neither is ever drawn over the other.
    Node& nameButton = child(bar, "PlayerNameButton", {-165, 0}, {370, 100});
    nameButton.add<Button>().onClick.add([&menu] { menu.showChangeDialog(); });
    // In the button's own coordinates the text runs from -180 to 140 and the pencil from 141 to
    // 185. Widening either one makes them touch; the button itself ends at 20 in the bar, and the
    // coins begin at 40.
    Text& name = label(nameButton, "PlayerName", "", {-20, 0}, {320, 70}, 40);
    name.align = Align::Left;
    name.bold = true;
    // A name wider than its 320 units is cut short with dots rather than running on under the
    // pencil.
    name.ellipsis = true;
    picture(nameButton, "Edit", "icon_pencil", {163, 0}, {44, 44});
    menu.playerName = name;

    Node& coins = child(bar, "CoinsPanel", {190, 0}, {300, 90});
    picture(coins, "Background", "coin_pill", {0, 0}, {300, 90});
    picture(coins, "Coin", "coin", {-118, 0}, {76, 76});
    Text& coinsText = label(coins, "CoinsText", "0", {20, 0}, {200, 70}, 44);
    coinsText.bold = true;
    // The component sits on the text's own node. The shop's balance is built the same way, so both
    // places that show the coins are served by the same code.
    coinsText.node().add<UpdateCoinsFrameValue>();
    menu.coinsText = coinsText;

    button(bar, "SettingsButton", "icon_settings", {435, 0}, {120, 120}, "", 0, [&settings] { showWindow(settings); });
}

void buildTitle(Node& root, InitMenuScript& menu) {
    Node& title = child(root, "GameTitle", {0, -520}, {900, 560});
    picture(title, "Logo", "menu_logo", {0, -40}, {620, 420});
    goldLabel(title, "Name", "KESTROVA", {0, 215}, {900, 120}, 104);
    // Sparkles that come on one by one and shine at their own pace.
    const Vec2 sparkles[] = {{-300, -190}, {290, -150}, {-250, 130}, {315, 90}};
    // The sparkles are added after the logo and the name, so they shine in front of them. Each
    // gets its own Animator and MenuEffect, so they do not share one animation state.
    for (int i = 0; i < 4; ++i) {
        Image& sparkle = picture(title, "Sparkle_" + std::to_string(i), "menu_sparkle", sparkles[i], {90, 90});
        sparkle.node().add<Animator>();
        sparkle.node().add<MenuEffect>();
    }
    menu.gameTitle = title;
}

void buildMenuCanvas(Node& root, InitMenuScript& menu) {
    Node& canvas = child(root, "MenuCanvas", {0, 0}, {kScreenWidth, kScreenHeight});
    menu.menuCanvas = canvas;
    // One size for the four large buttons, which stand 175 apart from -40 to 485. With a height of
    // 150 the gap between them is 25.
    const Vec2 size{780, 150};
    // The number passed to ShowGameConfiguration chooses the type of table: 0 for two players, 1
    // for four, 2 for a private room. The offline button below skips that screen and calls
    // playOffline at once.
    button(canvas, "TwoPlayerMenuButton", "button_blue", {0, -40}, size, "2 PLAYERS", 58,
           [&menu] { menu.ShowGameConfiguration(0); });
    menu.FourPlayerMenuButton = button(canvas, "FourPlayerMenuButton", "button_orange", {0, 135}, size, "4 PLAYERS",
                                       58, [&menu] { menu.ShowGameConfiguration(1); });
    button(canvas, "PrivateRoomMenuButton", "button_purple", {0, 310}, size, "PRIVATE ROOM", 58,
           [&menu] { menu.ShowGameConfiguration(2); });
    button(canvas, "PlayOfflineButton", "button", {0, 485}, size, "PLAY OFFLINE", 58, [&menu] { menu.playOffline(); });

    // The row of small buttons. Linking Facebook and rewarded videos have no effect in this version.
    Node& facebook = iconButton(canvas, "FacebookLinkButton", "icon_facebook", {-400, 690}, "Link", [] {});
    menu.FacebookLinkButton = facebook;
    // Besides adding the reward text, this call is what turns the button off; without it the
    // button would take taps and run its empty handler.
    menu.FacebookLinkReward = idleRewardButton(facebook, "FacebookLinkReward");
    Node& video = iconButton(canvas, "VideoRewardButton", "icon_video", {-200, 690}, "Video", [] {});
    menu.videoRewardText = idleRewardButton(video, "videoRewardText");
    iconButton(canvas, "ScreenshotButton", "icon_camera", {0, 690}, "Screenshot", [&menu] { menu.TakeScreenshot(); });
    iconButton(canvas, "SwitchUserButton", "icon_switch_user", {200, 690}, "Switch user",
               [&menu] { menu.askSwitchUser(); });
    // Quitting and switching user only ask here. The action itself waits for the YES button of
    // ConfirmDialog, which calls confirmed().
    iconButton(canvas, "QuitButton", "icon_power", {400, 690}, "Quit", [&menu] { menu.askQuit(); });
    // Stands below the row of small buttons and stays hidden until the menu has something to say
    // about a screenshot.
    Text& shot = label(canvas, "ScreenshotMessage", "", {0, 860}, {1000, 60}, 32);
    shot.color = kSoft;
    shot.node().setActive(false);
    menu.screenshotMessage = shot;
}

void buildTablesCanvas(Node& root, InitMenuScript& menu) {
    Node& canvas = child(root, "TablesCanvas", {0, 0}, {kScreenWidth, kScreenHeight});
    menu.tablesCanvas = canvas;
    goldLabel(canvas, "Title", "CHOOSE A TABLE", {0, -640}, {1000, 110}, 80);
    struct TableDef {
        const char* name;
        const char* caption;
        const char* sprite;
        int seats;
        int fee;
        float y;
    };
    // Each row gives the node name, the caption, the card's picture, the seats, the fee and the
    // height on the screen. The cards are 300 high and 340 apart, so 40 is left between them.
    const TableDef tables[] = {{"Table_2", "2 PLAYERS", "table_card_2", 2, 500, -370},
                               {"Table_4", "4 PLAYERS", "table_card_4", 4, 2000, -30},
                               {"TheMillButton", "THE MILL", "table_card_mill", 4, 1000000, 310}};
    for (const auto& t : tables) {
        Node& card = button(canvas, t.name, t.sprite, {0, t.y}, {860, 300}, "", 0, [] {});
        Text& caption = label(card, "Caption", t.caption, {160, -50}, {520, 90}, 64);
        caption.bold = true;
        caption.align = Align::Left;
        Text& fee = label(card, "Fee", "", {160, 45}, {520, 60}, 40);
        fee.align = Align::Left;
        fee.color = kSoft;
        // What a card stands for is carried by this component, not by the button's handler, which
        // is empty.
        auto& table = card.add<SelectedTabluButtonClicked>();
        // The table number is the number of seats, so it does not identify a card: Table_4 and
        // TheMillButton both get 4. Only the fee tells them apart, 2000 against 1000000.
        table.tableNumber = t.seats;
        table.fee = t.fee;
        // The fee text is made empty and handed over together with the amount, so the number is
        // written down in one place only, the table above.
        table.feeText = fee;
    }
    // Found by the node name from the table above; if the name changes there, it has to change
    // here as well.
    menu.TheMillButton = canvas.find("TheMillButton");
    button(canvas, "BackButton", "button_purple", {0, 660}, {420, 120}, "BACK", 52,
           [&menu] { menu.backToMenuFromTableSelect(); });
    canvas.setActive(false);
}

// The table screen: the mode, the bid and the ways to a table. Its controls
// for two and four players (online and offline start) and for a private room
// (create, or join with a code) share the window; the controller shows the
// ones of the chosen type.
void buildTableScreen(Node& windows, InitMenuScript& menu) {
    const Vec2 size{940, 1400};
    Node& screen = window(windows, "GameConfigurationScreen", size, "TABLE");
    // The controller sits on the window's own node. It is captured by reference in the button
    // handlers below, which are children of that node and so go with it.
    auto& controller = screen.add<GameConfigrationController>();
    // The title made by window() is handed over so that the controller can change it, since this
    // one window serves several types of table.
    controller.TitleText = screen.child("Title")->get<Text>();
    menu.GameConfigurationScreen = screen;

    label(screen, "ModeCaption", "GAME MODE", {0, -492}, {760, 50}, 36).color = kSoft;
    struct ModeDef {
        const char* name;
        const char* caption;
        const char* hint;
        const char* sprite;
    };
    const ModeDef modes[] = {{"ClassicToggle", "CLASSIC", "The full race", "mode_classic"},
                             {"QuickToggle", "QUICK", "First pawn home wins", "mode_quick"},
                             {"MasterToggle", "MASTER", "Joints and captures", "mode_master"}};
    for (int i = 0; i < 3; ++i) {
        // The cards stand at -275, 0 and 275. Each is 255 wide, so 20 is left between neighbours.
        Image& card = picture(screen, modes[i].name, modes[i].sprite, {(i - 1) * 275.0f, -330}, {255, 220});
        auto& toggle = card.node().add<Toggle>();
        // A tap only turns the toggle on and does not flip it as in the settings, so tapping the
        // chosen mode again cannot leave the player without one.
        card.node().add<Button>().onClick.add([&toggle] { toggle.setIsOn(true); });
        label(card.node(), "Caption", modes[i].caption, {0, 62}, {240, 50}, 38).bold = true;
        label(card.node(), "Hint", modes[i].hint, {0, 142}, {260, 40}, 26).color = kSoft;
        // The place in the array follows the order of the rows above: 0 is classic, 1 quick, 2
        // master. Reordering the rows would change which toggle stands for which mode.
        controller.Toggles[static_cast<std::size_t>(i)] = toggle;
    }

    label(screen, "BidCaption", "ENTRY FEE", {0, -105}, {760, 50}, 36).color = kSoft;
    // The minus and plus buttons are children of the selector, so their positions of -300 and 300
    // count from its centre and all its parts move together.
    Node& bid = child(screen, "BidSelector", {0, -15}, {760, 130});
    picture(bid, "Background", "coin_pill", {0, 0}, {400, 120});
    picture(bid, "Coin", "coin", {-140, 0}, {84, 84});
    Text& bidText = goldLabel(bid, "BidText", "500", {25, 0}, {260, 90}, 64);
    controller.bidText = bidText;
    controller.MinusButton =
        button(bid, "MinusButton", "icon_minus", {-300, 0}, {120, 120}, "", 0, [&controller] { controller.DecreaseBid(); })
            .get<Button>();
    controller.PlusButton =
        button(bid, "PlusButton", "icon_plus", {300, 0}, {120, 120}, "", 0, [&controller] { controller.IncreaseBid(); })
            .get<Button>();

    // Two and four players.
    controller.startButton = button(screen, "PlayOnlineButton", "button", {0, 165}, {660, 150}, "PLAY ONLINE", 58,
                                    [&controller] { controller.startGame(); });
    Node& offline = button(screen, "ConfigPlayOfflineButton", "button_purple", {0, 340}, {660, 150}, "PLAY OFFLINE",
                           58, [&controller] { controller.startOfflineGame(); });
    // A child of the offline button, so the hint disappears with it when the controller shows the
    // controls for a private room.
    label(offline, "Hint", "Free, against bots", {0, 118}, {600, 44}, 30).color = kSoft;
    controller.offlineButton = offline;

    // A private room: made here, or a friend's joined by its code.
    controller.createRoomButton = button(screen, "CreateRoomButton", "button", {0, 150}, {660, 150}, "CREATE ROOM", 58,
                                         [&controller] {
                                             // The mark must be set before the start: startGame is
                                             // the same call that PLAY ONLINE makes, so this line
                                             // is all that sets creating a room apart from it.
                                             controller.setCreatedProvateRoom();
                                             controller.startGame();
                                         });
    // Overlaps the place of the offline button, which ends at 415 while this block begins at 235.
    // The two sets of controls therefore cannot be shown together.
    Node& join = child(screen, "PrivateRoomJoin", {0, 440}, {800, 420});
    picture(join, "Background", "panel", {0, 0}, {800, 410});
    label(join, "Caption", "JOIN A FRIEND'S ROOM", {0, -150}, {720, 50}, 36).bold = true;
    auto& code = child(join, "RoomCodeInput", {0, -60}, {620, 110}).add<InputField>();
    code.placeholder = "Room code";
    code.characterLimit = 32;
    Text& hint = label(join, "ConfirmationText", "Room codes have 8 characters or more.", {0, 25}, {740, 44}, 28);
    hint.color = kWarning;
    // Made with an empty handler because the component that handles the press does not exist yet.
    // The real handler is added further down, once the dialog has all its fields.
    Node& joinButton = button(join, "JoinRoomButton", "button_blue", {0, 115}, {440, 120}, "JOIN", 52, [] {});
    auto& dialog = join.add<EnterPrivateCodeDialogController>();
    dialog.inputField = code;
    dialog.confirmationText = hint.node();
    dialog.joinButton = joinButton.get<Button>();
    dialog.GameConfiguration = controller;
    // Added to the windows layer and not to the table screen. It is created after that screen, so
    // it lies above it when a join is refused for lack of coins.
    dialog.failedDialog = messageDialog(windows, "JoinNoCoinsDialog", "NO COINS",
                                        "You do not have enough coins for this bid. Choose a lower bid to join.");
    joinButton.get<Button>()->onClick.add([&dialog] { dialog.JoinByRoomID(); });
    controller.privateRoomJoin = join;
    // Hidden from the start; the controller gets the node so that it can show the block for a
    // private room.
    join.setActive(false);
}

// One opponent position of the lobby: the waiting spinner, the invitation
// placeholder and the frame with the player's picture and name.
void buildLobbySeat(Node& parent, ControlAvatars& lobby, int i, float x) {
    // The index i picks the element in each of the lobby's arrays and also ends the node names, so
    // slot and name always agree. The x given by the caller is independent of it, which lets slot
    // 0 stand in the middle.
    const auto slot = static_cast<std::size_t>(i);
    Node& seat = child(parent, "Seat_" + std::to_string(i), {x, 190}, {310, 400});
    picture(seat, "Background", "lobby_seat", {0, 0}, {310, 400});
    lobby.OppoProgressBar[slot] = picture(seat, "OppoProgressBar_" + std::to_string(i), "lobby_spinner", {0, -50},
                                          {200, 200})
                                      .node();
    // Inviting shares the room code, the same call as the share button beside the code. The button
    // lies where the player's name will stand, at 130 against 125.
    lobby.InviteToJoinButtons[slot] = button(seat, "InviteToJoinButton_" + std::to_string(i), "button_blue", {0, 130},
                                             {240, 90}, "INVITE", 40, [&lobby] { lobby.ShareCode(); });
    // Added after the spinner and the invite button, so it is drawn over them. Its picture frame
    // of 206 covers the spinner of 200 once a player has taken the seat.
    Node& frame = child(seat, "OppoAvatar_" + std::to_string(i), {0, 0}, {310, 400});
    lobby.OppoAvatarImage[slot] = picture(frame, "OppoAvatarImage_" + std::to_string(i), "avatar_0", {0, -50}, {190, 190});
    picture(frame, "Frame", "avatar_frame", {0, -50}, {206, 206});
    Text& name = label(frame, "OppoAvatarName_" + std::to_string(i), "", {0, 125}, {290, 60}, 38);
    name.bold = true;
    lobby.OppoAvatarName[slot] = name;
    lobby.OppoAvatar[slot] = frame;
    // A seat starts empty, with only the waiting parts in view. The frame is one node, so picture,
    // border and name appear together.
    frame.setActive(false);
}

// The lobby, over the whole menu: the header with the local player, the
// three opponent positions (slot 0 in the middle, so a two-seat table shows
// one), the room code with its share button, the start and cancel buttons.
void buildLobby(Node& windows, InitMenuScript& menu) {
    Node& canvas = child(windows, "MatchPlayersCanvas", {0, 0}, {kScreenWidth, kScreenHeight});
    // The background must catch taps: the lobby covers the menu without hiding it, and otherwise a
    // tap between the lobby's buttons could reach the menu beneath.
    picture(canvas, "Background", "background", {0, 0}, {kScreenWidth, kScreenHeight}).raycastTarget = true;
    auto& lobby = canvas.add<ControlAvatars>();
    lobby.matchPlayersCanvas = canvas;
    menu.MatchPlayersCanvas = canvas;

    Node& header = child(canvas, "MatchPlayer", {0, -860}, {1060, 170});
    // The component sits on the header, but it also fills the picture and name built further down,
    // so these are handed to it as soon as they exist.
    auto& me = header.add<SetMyData>();
    me.controlAvatars = lobby;
    menu.matchPlayer = header;
    picture(header, "Background", "top_bar", {0, 0}, {1060, 170});
    Node& back = button(header, "BackButtonMatchPlayers", "icon_back", {-440, 0}, {120, 120}, "", 0,
                        [&lobby] { lobby.cancelMatching(); });
    // Both the header's component and the menu keep this button. Its handler leaves through
    // cancelMatching, just as the two red buttons at the bottom do.
    me.backButton = back;
    menu.backButtonMatchPlayers = back;
    lobby.titleText = goldLabel(header, "Title", "LOBBY", {0, 0}, {640, 90}, 64);

    Image& avatar = picture(canvas, "MyAvatar", "avatar_0", {0, -530}, {250, 250});
    picture(canvas, "MyAvatarFrame", "avatar_frame", {0, -530}, {272, 272});
    me.avatar = avatar;
    Text& name = label(canvas, "MyName", "", {0, -360}, {700, 70}, 48);
    name.bold = true;
    me.name = name;
    picture(canvas, "Versus", "lobby_vs", {0, -235}, {170, 130});
    Text& status = label(canvas, "StatusText", "", {0, -115}, {980, 60}, 40);
    status.color = kSoft;
    lobby.statusText = status;

    // The seats are 310 wide and 345 apart, so 35 is left between them. The outer ones reach 500
    // from the centre, within the 540 of half the screen.
    buildLobbySeat(canvas, lobby, 0, 0);
    buildLobbySeat(canvas, lobby, 1, -345);
    buildLobbySeat(canvas, lobby, 2, 345);

    Node& room = child(canvas, "RoomIDObject", {0, 505}, {860, 190});
    picture(room, "Background", "room_code_panel", {0, 0}, {860, 190});
    label(room, "Caption", "ROOM CODE", {-70, -50}, {560, 44}, 32).color = kSoft;
    lobby.RoomIDText = goldLabel(room, "RoomIDText", "", {-70, 22}, {600, 90}, 72);
    button(room, "ShareCodeButton", "icon_share", {330, 0}, {130, 130}, "", 0, [&lobby] { lobby.ShareCode(); });
    lobby.RoomIDObject = room;
    // Has the same centre as the room code panel above, so the lobby may show only one of them at
    // a time.
    Node& stake = child(canvas, "StakePanel", {0, 505}, {520, 120});
    picture(stake, "Background", "coin_pill", {0, 0}, {520, 120});
    picture(stake, "Coin", "coin", {-195, 0}, {90, 90});
    lobby.stakeText = goldLabel(stake, "StakeText", "", {35, 0}, {380, 80}, 52);
    lobby.stakePanel = stake;

    lobby.startButtonPrivate = button(canvas, "StartPrivateButton", "button", {0, 690}, {560, 140}, "START", 60,
                                      [&lobby] { lobby.StartGamePrivate(); })
                                   .get<Button>();
    // This button and CancelPrivateButton have the same place, size and handler and differ only in
    // caption. They are kept in separate fields so that the lobby can show the one whose words
    // fit.
    lobby.cancelGameButton = button(canvas, "CancelGameButton", "button_red", {0, 850}, {460, 120}, "CANCEL", 52,
                                    [&lobby] { lobby.cancelMatching(); });
    lobby.CancelButton = button(canvas, "CancelPrivateButton", "button_red", {0, 850}, {460, 120}, "LEAVE ROOM", 52,
                                [&lobby] { lobby.cancelMatching(); });

    // Built without a message because the reason varies: the lobby gets the text itself and writes
    // the reason there. RoomClosedDialog always says the same, so only its window is kept.
    Node& failed = messageDialog(windows, "FailedToJoinRoomDialog", "CANNOT JOIN", "");
    lobby.FailedToJoinRoomWindow = failed;
    lobby.FailedToJoinRoomText = failed.child("Message")->get<Text>();
    lobby.RoomClosedWindow = messageDialog(windows, "RoomClosedDialog", "ROOM CLOSED", ControlAvatars::kRoomClosedText);
    canvas.setActive(false);
}

void buildSettings(Node& settings) {
    auto& controller = settings.add<SettingsWindowController>();
    struct Row {
        const char* name;
        const char* caption;
        const char* icon;
        // A pointer to a member of the controller. It lets the loop below store each toggle in its
        // own field, so a new setting needs only a new row here and a field in the controller.
        Ref<Toggle> SettingsWindowController::*field;
    };
    const Row rows[] = {{"SoundsToggle", "Sound", "icon_sound", &SettingsWindowController::Sounds},
                        {"VibrationsToggle", "Vibration", "icon_vibration", &SettingsWindowController::Vibrations},
                        {"NotificationsToggle", "Notifications", "icon_bell", &SettingsWindowController::Notifications},
                        {"FriendsRequestsToggle", "Friend requests", "icon_friends",
                         &SettingsWindowController::FriendsRequests},
                        {"PrivateRoomRequestsToggle", "Room invitations", "icon_door",
                         &SettingsWindowController::PrivateRoomRequests}};
    // The rows are 130 high and 150 apart, so the five run from -250 to 350. A sixth would be
    // centred at 500, on the lower edge of the window, which is 1000 high.
    float y = -250;
    for (const auto& r : rows) {
        Node& row = child(settings, std::string(r.name) + "Row", {0, y}, {760, 130});
        picture(row, "Background", "panel", {0, 0}, {760, 130});
        picture(row, "Icon", r.icon, {-310, 0}, {80, 80});
        Text& caption = label(row, "Caption", r.caption, {-40, 0}, {420, 70}, 42);
        caption.align = Align::Left;
        caption.bold = true;
        Node& toggleNode = child(row, r.name, {270, 0}, {150, 80});
        auto& toggle = toggleNode.add<Toggle>();
        // Each switch is built as on; the controller receives it below and can then set it to the
        // stored choice.
        toggle.isOn = true;
        // The toggle has no tap handling of its own here: a Button on the same node flips it.
        // Going through setIsOn keeps a tap on the same path as any other change.
        toggleNode.add<Button>().onClick.add([&toggle] { toggle.setIsOn(!toggle.isOn); });
        controller.*(r.field) = toggle;
        y += 150;
    }
}

// The editor: the nick-name field, the avatar grid (four cells a row, the
// Facebook picture first when there is one) and the save button.
void buildProfileEditor(Node& editorWindow, EditProfileController& editor) {
    label(editorWindow, "NameCaption", "Nick name", {-300, -590}, {300, 50}, 34).color = kSoft;
    auto& name = child(editorWindow, "ChangeName", {0, -520}, {760, 100}).add<InputField>();
    name.placeholder = "Your nick name";
    // The same limit as at sign-up and in the rename dialog, so none of the three lets the player
    // type a name that is too long for the others.
    name.characterLimit = ApiController::kNickNameLimit;
    editor.changeName = name;
    label(editorWindow, "AvatarCaption", "Choose your picture", {0, -430}, {760, 50}, 34).color = kSoft;
    Node& grid = child(editorWindow, "GridView", {0, 60}, {800, 960});
    editor.gridView = grid;
    // The editor holds this function and gets one new cell from each call. Only constants and its
    // parameter are used, so it captures nothing and does not depend on this builder having
    // returned.
    editor.buttonTemplate = [](Node& parent) -> ProfilePictureController& {
        constexpr int kColumns = 4;
        constexpr float kPitch = 196;
        // The number of children so far is the index of the new cell, so it must be read before
        // the cell is added, and the grid may hold nothing but cells. An emptied grid starts at 0
        // again.
        const int n = static_cast<int>(parent.children().size());
        // Columns are centred around 0 and rows go down from -380. Cell 5, for example, is in
        // column 1 and row 1: x is (1 - 1.5) * 196 = -98 and y is -380 + 196 = -184.
        const Vec2 at{(static_cast<float>(n % kColumns) - (kColumns - 1) / 2.0f) * kPitch,
                      -380 + static_cast<float>(n / kColumns) * kPitch};
        Node& cell = child(parent, "AvatarButton_" + std::to_string(n), at, {176, 176});
        cell.add<Button>();
        auto& controller = cell.add<ProfilePictureController>();
        controller.picture = picture(cell, "Picture", "avatar_0", {0, 0}, {150, 150});
        // Added after the picture so that the border is drawn over its edge.
        controller.frame = picture(cell, "Frame", "avatar_cell_frame", {0, 0}, {176, 176});
        return controller;
    };
    Text& status = label(editorWindow, "SaveStatusText", "", {0, 550}, {760, 60}, 34);
    status.node().setActive(false);
    editor.saveStatus = status;
    button(editorWindow, "SaveButton", "button", {0, 650}, {420, 120}, "SAVE", 52, [&editor] { editor.Save(); });
}

void buildPlayerInfo(Node& info, PlayerInfoController& controller) {
    // The controller gets the window it belongs to, and below it the nodes it fills in. All the
    // values built here are only starting texts.
    controller.window = info;
    Image& avatar = picture(info, "Avatar", "avatar_0", {0, -390}, {210, 210});
    picture(info, "AvatarFrame", "avatar_frame", {0, -390}, {226, 226});
    controller.avatar = avatar;
    Text& name = label(info, "PlayerInfoName", "", {0, -240}, {760, 80}, 54);
    name.bold = true;
    name.ellipsis = true;
    controller.playername = name;
    struct Stat {
        const char* caption;
        // Points to the controller's field for this value, so the loop below can fill seven
        // different fields with the same code.
        Ref<Text> PlayerInfoController::*value;
        const char* name;
    };
    const Stat stats[] = {{"Total earnings", &PlayerInfoController::TotalEarningsValue, "TotalEarningsValue"},
                          {"Coins", &PlayerInfoController::CurrentMoneyValue, "CurrentMoneyValue"},
                          {"Games played", &PlayerInfoController::GamesPlayedValue, "GamesPlayedValue"},
                          {"Games won", &PlayerInfoController::GamesWonValue, "GamesWonValue"},
                          {"Win rate", &PlayerInfoController::WinRateValue, "WinRateValue"},
                          {"Two-player wins", &PlayerInfoController::TwoPlayerWinsValue, "TwoPlayerWinsValue"},
                          {"Four-player wins", &PlayerInfoController::FourPlayerWinsValue, "FourPlayerWinsValue"}};
    // The rows are 86 high and 92 apart. The seventh is centred at 422 and ends at 465, just above
    // the buttons, which begin at 480; an eighth row would run into them.
    float y = -130;
    int i = 0;
    for (const auto& s : stats) {
        Node& row = child(info, std::string("Row_") + s.name, {0, y}, {780, 86});
        // Every other row gets a background, beginning with the first. The counter goes up in the
        // test itself, so it advances for the rows without a background too.
        if (i++ % 2 == 0) picture(row, "Background", "panel", {0, 0}, {780, 86});
        Text& caption = label(row, "Caption", s.caption, {-150, 0}, {440, 60}, 38);
        caption.align = Align::Left;
        caption.color = kSoft;
        Text& value = label(row, s.name, "0", {200, 0}, {320, 60}, 42);
        value.align = Align::Right;
        value.bold = true;
        controller.*(s.value) = value;
        // For this one row the controller also needs the caption and not only the value. The row
        // is recognised by its field, so the test still holds if the rows are reordered.
        if (s.value == &PlayerInfoController::FourPlayerWinsValue) controller.FourPlayerWinsText = caption;
        y += 92;
    }
}

// The fortune wheel's window: the balance and its change, the wheel under its
// pointer, the turn buttons and the free turn's countdown. The sectors'
// labels and prizes come from the server's wheel.
void buildFortuneWheel(Node& wheelWindow, FortuneWheelManager& wheel) {
    Node& coins = child(wheelWindow, "WheelCoins", {0, -560}, {360, 90});
    picture(coins, "Background", "coin_pill", {0, 0}, {360, 90});
    picture(coins, "Coin", "coin", {-140, 0}, {76, 76});
    Text& current = label(coins, "CurrentCoinsText", "0", {20, 0}, {260, 70}, 44);
    current.bold = true;
    wheel.CurrentCoinsText = current;
    wheel.DeltaCoinsText = goldLabel(wheelWindow, "DeltaCoinsText", "", {300, -560}, {220, 70}, 48);

    // Used both for the number of labels and for the angle of each, so they cannot disagree. The
    // wheel's picture is fixed, so its drawn sectors have to match this number.
    constexpr int kSectors = 8;
    constexpr float kLabelRadius = 250;
    Image& face = picture(wheelWindow, "WheelCircle", "fortune_wheel", {0, -50}, {760, 760});
    // The part that turns. The labels are children of it and go round with it, while the hub and
    // the pointer are added to the window and stay still.
    wheel.Circle = face.node();
    for (int k = 0; k < kSectors; ++k) {
        // Sector k lies clockwise of the pointer by its angle, so turning the
        // wheel by that angle brings it under the pointer.
        const float a = static_cast<float>(FortuneWheelManager::sectorAngle(k, kSectors));
        const float rad = a * 3.14159265f / 180;
        // With y pointing down, sine gives x and minus cosine gives y: an angle of 0 lies at the
        // top, at (0, -250), and 90 degrees lies at the right, at (250, 0).
        Text& t = goldLabel(face.node(), "Sector_" + std::to_string(k), "",
                            {kLabelRadius * std::sin(rad), -kLabelRadius * std::cos(rad)}, {200, 70}, 50);
        t.color = {255, 255, 255, 255};
        // Tilts the label by its own angle, so that it reads outward from the hub. When the wheel
        // has turned by that angle the two cancel out, and the label under the pointer stands
        // upright.
        t.node().rotation = -a;
        FortuneWheelSector sector;
        sector.ValueTextObject = t;
        sector.RewardValue = "";
        // Added in the order of k, so the index in Sectors is also the k used for the angle. Label
        // and reward stay empty here until the server's wheel supplies them.
        wheel.Sectors.push_back(sector);
    }
    picture(wheelWindow, "WheelHub", "wheel_hub", {0, -50}, {120, 120});
    picture(wheelWindow, "WheelPointer", "wheel_pointer", {0, -460}, {90, 110});

    wheel.MessageText = label(wheelWindow, "WheelMessage", "", {0, 360}, {800, 60}, 38);
    wheel.MessageText->color = kWarning;
    Node& free = button(wheelWindow, "FreeTurnButton", "button", {0, 470}, {560, 130}, "FREE SPIN", 54,
                        [&wheel] { wheel.TurnWheelButtonClick(); });
    wheel.FreeTurnButton = free.get<Button>();
    // Lies exactly over the free button and calls the same method, so only one of the two may be
    // shown. The price in the caption is read once, here; a later change of TurnCost does not
    // change this text.
    Node& paid = button(wheelWindow, "PaidTurnButton", "button_orange", {0, 470}, {560, 130},
                        "SPIN FOR " + std::to_string(wheel.TurnCost), 54, [&wheel] { wheel.TurnWheelButtonClick(); });
    wheel.PaidTurnButton = paid.get<Button>();

    // A caption that says which it is, over the one text both write: "Ready!" or the countdown.
    Node& timer = child(wheelWindow, "NextTurnTimerWrapper", {0, 605}, {800, 110});
    wheel.NextTurnTimerWrapper = timer;
    // Shares its place with the caption below. Only one of them may be active, depending on
    // whether the free turn is ready or still counting down.
    wheel.FreeTurnIndicator = goldLabel(timer, "FreeTurnIndicator", "FREE SPIN", {0, -24}, {700, 46}, 34).node();
    Text& caption = label(timer, "TimeToFreeTurnIndicator", "NEXT FREE SPIN IN", {0, -24}, {700, 46}, 32);
    caption.color = kSoft;
    wheel.TimeToFreeTurnIndicator = caption.node();
    Text& next = goldLabel(timer, "NextFreeTurnTimerText", "", {0, 26}, {700, 54}, 44);
    wheel.NextFreeTurnTimerText = next;
    wheel.timeToFreeText = next;
}

// The parts every shop item has: its panel, the price beside a coin, the buy button.
template <class Item>
Item& shopItem(Node& parent, const std::string& name, float y, ShopOwnership& ownership, Text& message) {
    // Item must be a component with the fields set here. The ownership and the message line are
    // shared by all items, so a failed purchase is reported in the same place whichever item it
    // came from.
    Node& n = child(parent, name, {0, y}, {860, 150});
    picture(n, "Background", "panel", {0, 0}, {860, 150});
    Item& item = n.add<Item>();
    item.ownership = ownership;
    item.message = message;
    picture(n, "Coin", "coin", {196, -36}, {44, 44});
    item.priceText = label(n, "PriceText", "", {318, -36}, {180, 50}, 34);
    item.priceText->bold = true;
    Node& buy = button(n, "BuyButton", "button", {300, 32}, {220, 74}, "BUY", 36, [&item] {
        // The two item classes name their purchase method differently. The choice has to be made
        // at compile time: with an ordinary if, both calls would be compiled for each class, and
        // one of them would not exist.
        if constexpr (std::is_same_v<Item, EmojiShopController>)
            item.buyEmoji();
        else
            item.buyChat();
    });
    item.button = buy.get<Button>();
    // The caption that button() made is found by its name, so that the item can replace "BUY" with
    // other words.
    item.buttonText = buy.find("Label")->get<Text>();
    return item;
}

// The shop: three tabs (coins, emoji, phrases) over their pages, the
// player's balance, and a line for a purchase that did not go through.
void buildShop(Node& shop, InitMenuScript& menu, ShopOwnership& ownership) {
    auto& tabs = shop.add<ChangeStoreTabsColor>();
    Text& message = label(shop, "ShopMessage", "", {0, 655}, {800, 50}, 34);
    message.color = kWarning;
    message.node().setActive(false);

    Node& balance = child(shop, "ShopCoins", {0, -420}, {360, 76});
    picture(balance, "Background", "coin_pill", {0, 0}, {360, 76});
    picture(balance, "Coin", "coin", {-140, 0}, {60, 60});
    Text& coins = label(balance, "CoinsTextShop", "0", {20, 0}, {260, 60}, 40);
    coins.bold = true;
    // The shop has its own coins text beside the one in the top bar, as the window covers the menu
    // while it is open.
    coins.node().add<UpdateCoinsFrameValue>();
    menu.coinsTextShop = coins;

    const char* names[] = {"CoinsTab", "EmojiTab", "PhrasesTab"};
    const char* captions[] = {"COINS", "EMOJI", "PHRASES"};
    // The tabs stand at -285, 0 and 285 and are 270 wide, so 15 is left between them.
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone by the time of a tap.
        // The tab component is captured by reference; it lives on the shop window, which also
        // holds this button.
        Node& tab = button(shop, names[i], "button_blue", {-285.0f + 285.0f * static_cast<float>(i), -525}, {270, 90},
                           captions[i], 38, [&tabs, i] { tabs.SetSelectectedTab(i); });
        tabs.tabs.push_back(tab.get<Image>());
        // Tabs and pages are filled in the same pass, so one index selects both. The pages all lie
        // at the same place, one over another, and the right one has to be shown for the chosen
        // tab.
        tabs.pages.push_back(child(shop, std::string(names[i]) + "Page", {0, 0}, {900, 1400}));
    }
    menu.coinsTab = *shop.find("CoinsTab");

    // Coins are won at the tables and on the wheel; none are sold for money.
    label(*tabs.pages[0], "CoinsNote", "Win coins at the tables and on the fortune wheel.", {0, 0}, {760, 200}, 40)
        .color = kSoft;

    auto& emoji = tabs.pages[1]->add<AddEmojiBubbles>();
    emoji.parent = *tabs.pages[1];
    // Called for each pack after this builder may have returned. The captured ownership and
    // message are objects of the scene and not locals of the builder, so they are still there.
    emoji.itemTemplate = [&ownership, &message](Node& page, int i) -> EmojiShopController& {
        // The names count from 1 while the index counts from 0: pack 0 becomes EmojiPack_1 at
        // -260, pack 1 becomes EmojiPack_2 at -85. The phrase packs below use the index as it is.
        auto& item = shopItem<EmojiShopController>(page, "EmojiPack_" + std::to_string(i + 1),
                                                   -260.0f + 175.0f * static_cast<float>(i), ownership, message);
        item.parent = child(item.node(), "Emoji", {-130, 0}, {560, 140});
        item.emojiTemplate = [](Node& row, int j, const std::string& sprite) {
            // Six pictures a row in two rows: number 7 is in column 1 of the second, at x = -230 +
            // 92 = -138 and y = 34. A pack has room for twelve; number 12 would land on top of
            // number 6.
            picture(row, "Emoji_" + std::to_string(j), sprite, {-230.0f + 92.0f * static_cast<float>(j % 6), j < 6 ? -34.0f : 34.0f},
                    {62, 62});
        };
        return item;
    };

    auto& phrases = tabs.pages[2]->add<AddChatBubbles>();
    phrases.parent = *tabs.pages[2];
    phrases.itemTemplate = [&ownership, &message](Node& page, int i) -> ChatShopController& {
        auto& item = shopItem<ChatShopController>(page, "ChatPack_" + std::to_string(i),
                                                  -290.0f + 160.0f * static_cast<float>(i), ownership, message);
        item.chatName = goldLabel(item.node(), "ChatName", "", {-300, -46}, {220, 46}, 34);
        // Six phrases in two rows of three: number 4 is in column 1 of the second row, at x = -304
        // + 200 = -104 and y = 50. The loop count must not exceed the size of the item's bubbles
        // array.
        for (int k = 0; k < 6; ++k) {
            Node& bubble = child(item.node(), "Bubble_" + std::to_string(k),
                                 {-304.0f + 200.0f * static_cast<float>(k % 3), k < 3 ? 2.0f : 50.0f}, {192, 42});
            picture(bubble, "Background", "ui_input", {0, 0}, {192, 42});
            Text& t = label(bubble, "Text", "", {0, 0}, {180, 36}, 21);
            // Dark letters, since the bubble uses the picture of an input field as its background.
            t.color = {60, 50, 90, 255};
            item.bubbles[static_cast<std::size_t>(k)] = t;
        }
        return item;
    };
}

}  // namespace

void buildMenuScene(Engine&, Node& root) {
    root.size = {kScreenWidth, kScreenHeight};
    picture(root, "Background", "background", {0, 0}, {kScreenWidth, kScreenHeight});
    // Made before everything else that follows, because the builders below write their nodes into
    // it and their buttons call it. Its node has no size: it only carries components.
    auto& menu = child(root, "MenuScript", {0, 0}, {0, 0}).add<InitMenuScript>();
    // Two layers, so that every window lies above the whole menu, its top bar too.
    Node& screen = child(root, "MenuScreen", {0, 0}, {kScreenWidth, kScreenHeight});
    // Added after the menu screen, which is what puts it in front. Within this layer the same
    // holds, so a window built later lies over one built earlier.
    Node& windows = child(root, "MenuWindows", {0, 0}, {kScreenWidth, kScreenHeight});

    buildTitle(screen, menu);
    buildMenuCanvas(screen, menu);
    buildTablesCanvas(screen, menu);

    // Screens of later parts of the menu, registered in the session from the start.
    Node& friends = child(screen, "FacebookFriendsMenu", {0, 0}, {kScreenWidth, kScreenHeight});
    // Only the component on the text is of use here; the text itself is empty and belongs to a
    // screen that starts hidden.
    label(friends, "InviteRewardText", "", {0, -600}, {800, 70}, 44).node().add<InviteRewardTextScript>();
    friends.setActive(false);
    menu.fbFriendsMenu = friends;
    // On the menu, not the hidden shop: the owned packs are fetched at each
    // menu start, for the match's chat window too, and again as the shop opens.
    auto& ownership = menu.node().add<ShopOwnership>();
    Node& shop = window(windows, "ShopWindow", {940, 1440}, "SHOP");
    buildShop(shop, menu, ownership);
    iconButton(screen, "ShopButton", "icon_shop", {-420, -690}, "Shop", [&shop, &ownership] {
        ownership.fetch();
        showWindow(shop);
    });

    // Comes before the table screen in the same layer, so the table window would cover the lobby
    // if both were shown.
    buildLobby(windows, menu);
    buildTableScreen(windows, menu);

    Node& wheelWindow = window(windows, "FortuneWheelWindow", {960, 1460}, "FORTUNE WHEEL");
    // The wheel's manager sits on the window's own node, and the reference returned by add goes
    // straight to the builder.
    buildFortuneWheel(wheelWindow, wheelWindow.add<FortuneWheelManager>());
    iconButton(screen, "WheelButton", "icon_wheel", {420, -690}, "Spin", [&wheelWindow] { showWindow(wheelWindow); });

    Node& settings = window(windows, "SettingsWindow", {900, 1000}, "SETTINGS");
    buildSettings(settings);

    Node& infoWindow = window(windows, "PlayerInfoWindow", {940, 1320}, "PLAYER");
    auto& info = infoWindow.add<PlayerInfoController>();
    buildPlayerInfo(infoWindow, info);
    Node& addFriend = button(infoWindow, "AddFriendButton", "button_blue", {0, 540}, {460, 120}, "ADD FRIEND", 46, [] {});
    addFriend.get<Button>()->interactable = false;  // friends come with the online lobby
    // This button and the edit button below share one place in the window. The controller holds
    // both, so it can show whichever suits the player on view.
    info.addFriendButton = addFriend;

    Node& editorWindow = window(windows, "EditProfileWindow", {960, 1560}, "EDIT PROFILE");
    auto& editor = editorWindow.add<EditProfileController>();
    buildProfileEditor(editorWindow, editor);
    // Built here and not in buildPlayerInfo because it needs the editor window, which is made
    // later. The player window is hidden first, so the two are not left open one over the other.
    info.editProfileButton = button(infoWindow, "EditProfileButton", "button", {0, 540}, {460, 120}, "EDIT PROFILE", 46,
                                    [&infoWindow, &editorWindow] {
                                        hideWindow(infoWindow);
                                        showWindow(editorWindow);
                                    });

    buildTopBar(screen, menu, info, settings);

    // Rewarded videos have no effect in this version; the dialog only tells the reward.
    Node& rewardDialog = messageDialog(windows, "RewardDialog", "FREE COINS", "Watch a video to earn coins.");
    menu.rewardDialogText = goldLabel(rewardDialog, "rewardDialogText", "", {0, 100}, {720, 60}, 46);

    // Asked before the switch-user and quit buttons act.
    Node& confirm = window(windows, "ConfirmDialog", {860, 620}, "");
    // One dialog serves both questions. It is built without words, and the menu fills in the title
    // and message before showing it.
    menu.confirmDialog = confirm;
    menu.confirmTitle = *confirm.find("Title")->get<Text>();
    menu.confirmMessage = label(confirm, "Message", "", {0, -20}, {720, 220}, 42);
    menu.confirmMessage->color = kSoft;
    button(confirm, "ConfirmNoButton", "button_purple", {-190, 190}, {330, 110}, "NO", 46,
           [&confirm] { hideWindow(confirm); });
    // The dialog does not know what was asked; the menu has to remember it until confirmed() is
    // called. NO and the close button only hide the window and tell the menu nothing.
    button(confirm, "ConfirmYesButton", "button", {190, 190}, {330, 110}, "YES", 46, [&menu] { menu.confirmed(); });

    Node& coinsDialog =
        messageDialog(windows, "NotEnoughCoinsDialog", "NO COINS", "You do not have enough coins for this table.");
    menu.dialog = coinsDialog;

    Node& change = window(windows, "ChangeNameDialog", {860, 700}, "CHANGE NAME");
    auto& input = child(change, "InputNewName", {0, -60}, {700, 110}).add<InputField>();
    input.placeholder = "Your name";
    input.characterLimit = ApiController::kNickNameLimit;
    // Shares its place with the rename status below, so a name that is too short and the progress
    // of a rename cannot be shown at the same time.
    Text& tooShort = label(change, "TooShortText", "Too short: a name needs at least 1 character.", {0, 50}, {700, 60}, 36);
    tooShort.color = kWarning;
    tooShort.node().setActive(false);
    // Where a rename says that it is under way, or why it failed.
    Text& renameStatus = label(change, "RenameStatusText", "", {0, 50}, {700, 60}, 36);
    renameStatus.node().setActive(false);
    // The status text stands in this dialog but belongs to the editor, since a rename is reported
    // through the same controller that saves the profile.
    editor.renameStatus = renameStatus;
    button(change, "ConfirmButton", "button", {0, 200}, {360, 110}, "SAVE", 48, [&menu] { menu.changeUserName(); });
    menu.changeDialog = change;
    menu.inputNewName = input;
    menu.tooShortText = tooShort.node();
    // The event belongs to the editor, which has a SAVE button in its own window. This dialog may
    // therefore be closed when it fires, and is hidden only if it is open.
    editor.onSaved.add([&change] {
        if (change.active()) hideWindow(change);
    });

    // The game server's notices live in the one dialog holder kept across
    // scenes: a holder made by a later menu removes itself, so the menu uses
    // the dialogs of the one that stays.
    Node& holder = child(root, "DialogGUI", {0, 0}, {kScreenWidth, kScreenHeight});
    // The component is added before the dialogs and before the lookup below, which relies on the
    // static instance to tell which holder stays.
    holder.add<DialogGUIController>();
    messageDialog(holder, "NoConnectionDialog", "NO CONNECTION",
                  "The game server cannot be reached. Check your connection and try again.");
    messageDialog(holder, "NoUserDialog", "SIGN IN AGAIN",
                  "The game server does not know this account. Please sign in again.");
    messageDialog(holder, "NoRoomFoundDialog", "NO ROOM", "No open room has this code. Check the code and try again.");
    messageDialog(holder, "OpponentLeftDialog", "OPPONENT LEFT", "Your opponent left the game.");
    messageDialog(holder, "PlayingElsewhereDialog", "PLAYING ELSEWHERE",
                  "This account is playing a match in another window. Finish it there first.");
    // Falls back to the new holder when no instance is set. The dialogs are then looked up by name
    // under whichever holder was chosen, so the names here must match those used when the first
    // one was built.
    Node& kept = DialogGUIController::instance ? DialogGUIController::instance->node() : holder;
    menu.disDialog = kept.find("NoConnectionDialog");
    menu.noUserDialog = kept.find("NoUserDialog");
    menu.noRoomFoundDialog = kept.find("NoRoomFoundDialog");
    menu.oppoDisDialog = kept.find("OpponentLeftDialog");
    buildConnectionWindows(root);

    // The game-server client: the first one is kept for the run, a later
    // menu's makes it connect again and goes.
    child(root, "SocketController", {0, 0}, {0, 0}).add<SocketController>();
}

}  // namespace kestrova

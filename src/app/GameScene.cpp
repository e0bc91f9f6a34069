/*
 * Builds the node tree of the match screen and connects its controllers. buildGameScene makes the
 * rules and GUI controllers first and passes them on in a Built record; the build steps then
 * create the pictures, buttons and behaviours and store pointers to them in those controllers,
 * mostly indexed by slot. Order matters: pawns need the squares, the chat window needs the bubble
 * of slot 0, and later siblings lie over earlier ones. gameSceneVariant writes down as text the
 * owned packs and the emoji table.
 */
#include "app/GameScene.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "account/StaticGameVariablesController.h"
#include "app/SceneKit.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "menu/ChatWindowController.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"
#include "rules/BoardData.h"
#include "rules/GameDiceController.h"
#include "rules/LudoGameController.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"

namespace kestrova {

namespace {

using scene::button;
using scene::child;
using scene::kScreenHeight;
using scene::kScreenWidth;
using scene::label;
using scene::picture;

constexpr float kBoardWidth = 1040;  // the scaler area: the board fills the screen's width
constexpr float kPawnSize = 44;

// Screen corner of each slot's avatar panel (clockwise from the bottom left).
constexpr Vec2 kPanelAt[4] = {{-300, 720}, {-300, -720}, {300, -720}, {300, 720}};

// What the board and panel steps share. Both controllers must be set before buildBoard or
// buildPanel runs. The squares are filled by buildBoard and read again there for the pawns' paths.
// The pointers own nothing: the components belong to the nodes they were added to.
struct Built {
    LudoGameController* rules = nullptr;
    GameGUIController* gui = nullptr;
    std::array<LudoPathObjectController*, board::kSquareCount> squares{};
};

void buildBoard(Node& root, Built& b) {
    Node& scaler = child(root, "GameBoardScaler", {0, 0}, {kBoardWidth, kBoardWidth});
    // Everything on the board is placed in the board's own units, while the scaler around it has
    // the size of the screen area. The rules controller gets both nodes.
    Node& boardNode = child(scaler, "GameBoard", {0, 0}, {board::kBoardSize, board::kBoardSize});
    Image& art = picture(boardNode, "LudoBoard", "board", {0, 0}, {board::kBoardSize, board::kBoardSize});
    b.gui->ludoBoard = &art.node();
    b.rules->gameBoard = &boardNode;
    b.rules->gameBoardScaler = &scaler;

    // Squares are invisible markers; the board picture shows them.
    Node& squares = child(boardNode, "Squares", {0, 0}, {board::kBoardSize, board::kBoardSize});
    for (const auto& square : board::squares()) {
        Node& marker = child(squares, "Square_" + std::to_string(square.id), board::squarePosition(square.id),
                             {board::kCell, board::kCell});
        // Stored by square id and not by list position, because the path tables name squares by
        // id. Each id must therefore be below kSquareCount.
        b.squares[static_cast<std::size_t>(square.id)] =
            &marker.add<LudoPathObjectController>(b.rules->board, square.id, square.isProtected);
    }
    // One lock for each slot, hidden at first and handed to the GUI controller. Counting back 6
    // from the path's length leaves six squares from the lock to the end, its own included.
    for (int slot = 0; slot < board::kSlots; ++slot) {
        // The lock sits on the first square of the slot's home column.
        const int entrance = board::path(slot)[board::kPathLength - 6];
        Image& lock = picture(boardNode, "HomeLock_" + std::to_string(slot), "home_lock",
                              board::squarePosition(entrance), {board::kCell, board::kCell});
        lock.node().setActive(false);
        b.gui->HomeLockObjects[static_cast<std::size_t>(slot)] = &lock.node();
    }
    // The pawns' own layer: a pawn drawn on top moves among 16 siblings only.
    Node& pawns = child(boardNode, "Pawns", {0, 0}, {board::kBoardSize, board::kBoardSize});
    for (int slot = 0; slot < board::kSlots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>(i);
            Node& n = child(pawns, "Pawn_" + std::to_string(slot) + "_" + std::to_string(i),
                            board::yardSpot(slot, i), {kPawnSize, kPawnSize});
            n.add<Button>();
            // The ring is 44 * 1.4 = 61.6 wide, so it shows 8.8 beyond the pawn on each side. Made
            // before the pawn's pictures, it lies beneath them.
            Image& ring = picture(n, "Highlight", "pawn_highlight", {0, 0}, {kPawnSize * 1.4f, kPawnSize * 1.4f});
            ring.node().setActive(false);
            // Every slot starts with the yellow sprites. The single and the joint picture share
            // one place, with only the single one active, and both images go to the GUI controller
            // below.
            Image& top = picture(n, "Top", "pawn_yellow", {0, 0}, {kPawnSize, kPawnSize});
            Image& joint = picture(n, "TopMultiple", "pawn_yellow_multiple", {0, 0}, {kPawnSize, kPawnSize});
            joint.node().setActive(false);
            auto& pawn = n.add<LudoPawnController>();
            pawn.index = i;
            pawn.ludoController = b.rules;
            pawn.highlight = &ring.node();
            pawn.pawnTop = &top.node();
            pawn.pawnTopMultiple = &joint.node();
            // Turns the slot's list of square ids into pointers to markers. Pawns of different
            // slots whose paths contain the same id point at the same marker, so what is recorded
            // on a square is common to them all.
            const auto& path = board::path(slot);
            for (int p = 0; p < board::kPathLength; ++p)
                pawn.path[static_cast<std::size_t>(p)] = b.squares[static_cast<std::size_t>(path[static_cast<std::size_t>(p)])];
            b.gui->PlayersPawns[s][k] = &pawn;
            b.gui->playersPawnsColors[s][k] = &top;
            b.gui->playersPawnsMultiple[s][k] = &joint;
        }
    }
}

// Makes the avatar panel, timer, die and chat bubble of one slot and stores them under that index
// in the GUI controller; the die goes to the rules controller as well. Slot 0 is the local seat,
// so its timer and die are marked as the player's own.
void buildPanel(Node& root, Built& b, int slot) {
    const auto s = static_cast<std::size_t>(slot);
    const std::string n = std::to_string(slot);
    // Has to agree with kPanelAt, where slots 0 and 1 have the negative x.
    const bool left = slot == 0 || slot == 1;
    Node& panelNode = child(root, "Player_" + n, kPanelAt[slot], {420, 300});
    auto& avatarPanel = panelNode.add<PlayerAvatarController>();
    Image& body = picture(panelNode, "MainObject", "panel", {0, 0}, {420, 300});
    avatarPanel.MainObject = &body.node();

    // The avatar takes the outer side of the panel and the die the inner one. For slot 0 the
    // avatar is at x -300 - 90 = -390 and the die at -300 + 100 = -200; slot 3 mirrors this with
    // 390 and 200.
    const Vec2 avatarAt{left ? -90.0f : 90.0f, -20};
    // Made before the avatar so that it lies beneath. At 196 against the frame's 172, the ring
    // shows 12 units all round.
    Image& clock = picture(panelNode, "Timer_" + n, "clock_ring", avatarAt, {196, 196});
    clock.node().setActive(false);
    auto& timer = clock.node().add<UpdatePlayerTimer>();
    timer.timer = &clock;
    timer.GUIController = b.gui;
    timer.myTimer = slot == 0;
    avatarPanel.Timer = &clock.node();

    Image& avatar = picture(panelNode, "Avatar", "avatar_0", avatarAt, {160, 160});
    avatarPanel.Avatar = &avatar;
    picture(panelNode, "AvatarFrame", "avatar_frame", avatarAt, {172, 172});
    // Has no picture of its own; it only lays a tap area of the avatar's size over the images made
    // so far.
    Node& avatarButton = child(panelNode, "AvatarButton_" + n, avatarAt, {160, 160});
    avatarButton.add<Button>();
    // Y grows downwards, so -100 lifts the crown above the avatar's centre, while 60, 60 puts the
    // place badge at its lower right.
    Image& crown = picture(panelNode, "Crown", "crown", avatarAt + Vec2{0, -100}, {96, 64});
    crown.node().setActive(false);
    avatarPanel.Crown = &crown.node();
    Image& place = picture(panelNode, "Place", "place_1", avatarAt + Vec2{60, 60}, {72, 72});
    place.node().setActive(false);
    avatarPanel.Position = &place;
    Image& leftRoom = picture(panelNode, "LeftRoom", "left_room", avatarAt, {160, 160});
    leftRoom.node().setActive(false);
    avatarPanel.leftRoomObject = &leftRoom.node();
    Image& reconnecting = picture(panelNode, "Reconnecting", "reconnecting", avatarAt, {160, 160});
    label(reconnecting.node(), "Label", "RECONNECTING", {0, 62}, {220, 30}, 22).color = scene::kGold;
    reconnecting.node().setActive(false);
    avatarPanel.reconnectingObject = &reconnecting.node();
    Text& name = label(panelNode, "Name", "", {0, 115}, {400, 50}, 34);
    name.ellipsis = true;
    avatarPanel.Name = &name;

    // The die beside the avatar, towards the screen's middle.
    Node& die = child(panelNode, "Dice_" + n, {left ? 100.0f : -100.0f, -20}, {130, 130});
    die.add<Button>().interactable = false;  // until its seat's turn makes it ready
    Image& background = picture(die, "Background", "dice_background", {0, 0}, {130, 130});
    // The face and the rolling picture have the same place and size, so showing one and hiding the
    // other does not make the die jump. The rolling one starts hidden.
    Image& face = picture(die, "Value", "dice_1", {0, 0}, {100, 100});
    Image& rolling = picture(die, "Rolling", "dice_rolling", {0, 0}, {100, 100});
    rolling.node().setActive(false);
    rolling.node().add<Animator>();
    // Stays active, unlike the arrow, which matches the die's button starting out not
    // interactable. It is made after the face and covers the whole die.
    Image& shadow = picture(die, "Shadow", "dice_shadow", {0, 0}, {130, 130});
    Image& arrow = picture(die, "Arrow", "dice_arrow", {0, -100}, {60, 60});
    arrow.node().setActive(false);
    auto& dice = die.add<GameDiceController>();
    dice.isMyDice = slot == 0;
    dice.diceValueObject = &face.node();
    dice.diceAnim = &rolling.node();
    dice.arrowObject = &arrow.node();
    dice.notInteractable = &shadow.node();
    dice.controller = b.rules;
    // On the die, not on the rolling animation's node: that node, shown and
    // hidden with every roll, then has no behaviour to tell.
    die.add<DiceController2>().mainDice = &dice;

    // The chat bubble over the panel.
    // Above the bottom panels, below the top ones, its tail towards the speaker.
    const bool below = slot == 1 || slot == 2;
    // The panel reaches 150 from its centre and the bubble 70 from its own, so an offset of 230
    // leaves a gap of 10. For slot 0 the bubble is at y 720 - 230 = 490, for slot 1 at -720 + 230
    // = -490.
    Image& bubble = picture(root, "ChatBubble_" + n, below ? "bubble_up" : "bubble",
                            kPanelAt[slot] + Vec2{0, below ? 230.0f : -230.0f}, {360, 140});
    bubble.node().setActive(false);
    auto& bubbleAnimation = bubble.node().add<Animator>();
    const Vec2 middle{0, below ? 12.0f : -12.0f};  // of the bubble without its tail
    Text& bubbleText = label(bubble.node(), "Text", "", middle, {330, 100}, 34);
    bubbleText.color = Color{40, 40, 40, 255};
    // Takes the same middle as the text and starts hidden, so the two do not cover each other at
    // first.
    Image& bubbleImage = picture(bubble.node(), "Image", "", middle, {96, 96});
    bubbleImage.node().setActive(false);

    // The slot's entries are stored only now, with each object complete. buildChat reads the three
    // bubble entries of slot 0.
    auto& gui = *b.gui;
    gui.Players[s] = &avatarPanel;
    gui.PlayersTimers[s] = &timer;
    gui.PlayersChatBubbles[s] = &bubbleAnimation;
    gui.PlayersChatBubblesText[s] = &bubbleText.node();
    gui.PlayersChatBubblesImage[s] = &bubbleImage.node();
    gui.PlayersAvatarsButton[s] = &avatarButton;
    gui.PlayersDices[s] = &dice;
    gui.diceBackgrounds[s] = &background;
    b.rules->dice[s] = &dice;
}

// Index 0 is the first prize on the left, index 1 the second on the right. Badges 240 wide at -130
// and 130 leave 20 between them. The amounts read "0" until they are changed through the stored
// text pointers.
void buildPrizes(Node& root, GameGUIController& gui) {
    for (int i = 0; i < 2; ++i) {
        Image& badge = picture(root, i == 0 ? "FirstPrize" : "SecondPrize", "badge_prize",
                               {i == 0 ? -130.0f : 130.0f, -912}, {240, 90});
        picture(badge.node(), "Coin", "coin", {-80, 0}, {56, 56});
        Text& amount = label(badge.node(), "Amount", "0", {30, 0}, {150, 60}, 38);
        amount.bold = true;
        (i == 0 ? gui.firstPrizeObject : gui.SecondPrizeObject) = &badge.node();
        (i == 0 ? gui.firstPrizeText : gui.secondPrizeText) = &amount;
    }
}

void buildTip(Node& root, GameGUIController& gui) {
    Image& tipButton = picture(root, "TIPButton", "button_round", {0, 880}, {120, 120});
    // This callback and those of the later steps hold the GUI controller by reference, so the
    // controller must live as long as the buttons. Both belong to the same scene tree.
    tipButton.node().add<Button>().onClick.add([&gui] { gui.TIPButton(); });
    label(tipButton.node(), "Label", "?", {0, 0}, {100, 100}, 60).bold = true;
    tipButton.node().setActive(false);
    Image& tip = picture(root, "TipPanel", "tip_panel", {0, 700}, {900, 200});
    label(tip.node(), "Text", "You have finished! Watch the others play on, or leave the match.", {0, 0}, {840, 160}, 34);
    tip.node().setActive(false);
    gui.TIPButtonObject = &tipButton.node();
    gui.TIPObject = &tip.node();
}

// Builds the result window and its controller. The controller sits on the holder, which stays
// active; only the window inside is hidden, so hiding the results does not deactivate the
// controller's own node.
void buildFinishWindow(Node& root, GameGUIController& gui) {
    Node& holder = child(root, "GameFinishWindow", {0, 0}, {kScreenWidth, kScreenHeight});
    Image& window = picture(holder, "Window", "window", {0, 0}, {940, 1240});
    window.node().setActive(false);
    window.raycastTarget = true;  // the board beneath takes no taps
    window.node().add<Animator>();
    auto& result = holder.add<GameFinishWindowController>();
    result.Window = &window.node();
    label(window.node(), "Title", "RESULTS", {0, -540}, {800, 90}, 64).bold = true;
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The rows are centred at y -340, -150, 40 and 230. A step of 190 with a height of 170
        // leaves 20 between two rows.
        Node& row = child(window.node(), "Row_" + std::to_string(i), {0, -340.0f + 190.0f * static_cast<float>(i)}, {860, 170});
        // First child of the row, so the badge, avatar and name lie over the tint. It starts
        // hidden, and the controller gets it as this row's background.
        Image& highlight = picture(row, "Background", "panel", {0, 0}, {860, 170});
        highlight.color = Color{255, 220, 120, 255};
        highlight.node().setActive(false);
        Image& badge = picture(row, "Place", "place_" + std::to_string(i + 1), {-350, 0}, {100, 100});
        Image& avatar = picture(row, "Avatar", "avatar_0", {-210, 0}, {130, 130});
        Text& name = label(row, "Name", "", {110, 0}, {480, 80}, 42);
        name.align = Align::Left;
        name.ellipsis = true;
        // The same index in all five arrays means the same row, and row k carries the badge of
        // place k + 1. Names and avatars therefore have to be filled in finishing order.
        result.AvatarsMain[k] = &row;
        result.AvatarsImage[k] = &avatar;
        result.Names[k] = &name;
        result.Backgrounds[k] = &highlight.node();
        result.placeIndicators[k] = &badge.node();
    }
    for (int i = 0; i < 2; ++i) {
        Image& prize = picture(window.node(), "Prize_" + std::to_string(i), "badge_prize",
                               {i == 0 ? -200.0f : 200.0f, 420}, {300, 120});
        picture(prize.node(), "Coin", "coin", {-100, 0}, {60, 60});
        Text& amount = label(prize.node(), "Amount", "0", {30, 0}, {200, 70}, 42);
        amount.bold = true;
        result.PrizeMainObjects[static_cast<std::size_t>(i)] = &prize.node();
        result.prizeText[static_cast<std::size_t>(i)] = &amount;
    }
    // Both lines start empty. The last row ends at 230 + 85 = 315, where this line begins; its 30
    // units end at 345, where the smaller details line begins.
    result.fairDice = &label(window.node(), "FairDice", "", {0, 330}, {860, 30}, 26);
    result.fairDiceDetails = &label(window.node(), "FairDiceDetails", "", {0, 353}, {900, 16}, 14);
    Image& share = picture(window.node(), "ShareButton", "button", {-200, 545}, {340, 100});
    share.node().add<Button>().onClick.add([&gui] { gui.ShareScreenShot(); });
    label(share.node(), "Label", "SHARE", {0, 0}, {300, 80}, 44).bold = true;
    Image& leave = picture(window.node(), "LeaveButton", "button_blue", {200, 545}, {340, 100});
    // Passes true, whereas the leave question passes false; this is how LeaveGame can tell the two
    // ways out apart.
    leave.node().add<Button>().onClick.add([&gui] { gui.LeaveGame(true); });
    label(leave.node(), "Label", "LEAVE", {0, 0}, {300, 80}, 44).bold = true;
    gui.GameFinishWindow = &result;
}

// The leave button (top left) with its question.
void buildLeaving(Node& root, GameGUIController& gui) {
    button(root, "LeaveMatchButton", "button_orange", {-430, -905}, {200, 84}, "LEAVE", 38, [&gui] { gui.AskToLeave(); });
    Node& ask = scene::messagePanel(root, "LeaveConfirmation", "LEAVE MATCH?", "Leave this match and go back to the menu?");
    button(ask, "LeaveYesButton", "button_orange", {-170, 190}, {300, 110}, "LEAVE", 46, [&gui] { gui.LeaveGame(false); });
    // Staying only hides the question and calls no controller. The captured node is the button's
    // own parent, so it exists whenever the button can be tapped.
    button(ask, "LeaveNoButton", "button", {170, 190}, {300, 110}, "STAY", 46, [&ask] { ask.setActive(false); });
    gui.leaveConfirmation = &ask;
}

// Over everything of the match, the result window included.
void buildDisconnectedPanel(Node& root, GameGUIController& gui) {
    Node& lost = scene::messagePanel(root, "DisconnectedPanel", "CONNECTION LOST",
                             "The connection to the game server was lost. The match cannot go on.");
    button(lost, "DisconnectedOkButton", "button", {0, 190}, {320, 110}, "OK", 46, [&gui] { gui.onDisconnectionOkay(); });
    gui.disconnectedPanel = &lost;
}

// A row of "<", "1 / n", ">" that turns the pages of a chat list.
Text& pager(Node& parent, const std::string& name, Vec2 at, std::function<void(int)> turn) {
    Node& row = child(parent, name, at, {400, 90});
    // Each button keeps its own copy of `turn`, since the parameter is gone once this function
    // returns.
    button(row, "Previous", "button_round", {-150, 0}, {84, 84}, "<", 44, [turn] { turn(-1); });
    button(row, "Next", "button_round", {150, 0}, {84, 84}, ">", 44, [turn] { turn(1); });
    return label(row, "Page", "", {0, 0}, {200, 70}, 36);
}

// The chat button (bottom right) and its window: every phrase, the free emoji
// pack and the emoji packs the account owns, a page at a time. A tap sends it
// and shows it in the local seat's bubble.
void buildChat(Node& root, GameGUIController& gui) {
    Node& chatButton = button(root, "ChatButton", "button", {420, 905}, {200, 84}, "CHAT", 38, [&gui] { gui.ShowHideChatWindow(); });
    // Depends on scene::button naming its text node "Label". The chat controller below is given
    // the same text, so both controllers change one object.
    gui.ChatButton = chatButton.find("Label")->get<Text>();

    const Vec2 size{1000, 1280};
    Node& window = scene::panel(root, "ChatWindow", size, "CHAT");
    scene::closeButton(window, "ChatCloseButton", size, [&gui] { gui.ShowHideChatWindow(); });
    auto& chat = window.add<ChatWindowController>();
    chat.chatWindow = window;
    chat.ChatButton = gui.ChatButton;
    // Slot 0's bubble must already be stored, so buildPanel has to run before this step; otherwise
    // these three would be copied as null.
    chat.myChatBubble = gui.PlayersChatBubbles[0];
    chat.myChatBubbleText = gui.PlayersChatBubblesText[0];
    chat.myChatBubbleImage = gui.PlayersChatBubblesImage[0];

    // The basic phrases, free for all, then the phrases of each pack bought in
    // the shop, in pack order; eighteen to a page.
    // The phrases are the fixed tables' own, pointed at, not copied.
    std::vector<const std::string*> phrases;
    // Room for every pack being owned, counting each pack at the size of the first. It only spares
    // reallocations; the list holds just the phrases added below.
    phrases.reserve(StaticStrings::chatMessages.size() +
                    StaticStrings::chatMessagesExtended.size() * StaticStrings::chatMessagesExtended[0].size());
    for (const auto& phrase : StaticStrings::chatMessages) phrases.push_back(&phrase);
    const auto& ownedPhrases = GameManager::Instance().ownedChatPacks;
    // Walks the table and not the owned list. That gives pack order, and it means an owned number
    // that occurs twice or has no pack adds nothing extra.
    for (std::size_t pack = 0; pack < StaticStrings::chatMessagesExtended.size(); ++pack)
        if (std::find(ownedPhrases.begin(), ownedPhrases.end(), static_cast<int>(pack)) != ownedPhrases.end())
            for (const auto& phrase : StaticStrings::chatMessagesExtended[pack]) phrases.push_back(&phrase);
    Node& grid = child(window, "GridView", {0, -170}, {940, 640});
    chat.gridView = grid;
    constexpr std::size_t kColumns = 3, kPerPage = 18;
    // A page is opened by its first phrase, so back() is the page of phrase i and no page is
    // empty. Phrase 22 opens nothing: it goes on page 1 as k = 4, column 1 and row 1, at x -310 +
    // 310 = 0 and y -265 + 106 = -159.
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (i % kPerPage == 0) chat.phrasePages.push_back(child(grid, "PhrasePage_" + std::to_string(i / kPerPage), {0, 0}, {940, 640}));
        const std::size_t k = i % kPerPage;
        const float x = -310.0f + 310.0f * static_cast<float>(k % kColumns);
        const float y = -265.0f + 106.0f * static_cast<float>(k / kColumns);
        const std::string* phrase = phrases[i];
        button(*chat.phrasePages.back(), "Phrase_" + std::to_string(i), "button_purple", {x, y}, {296, 92}, *phrase, 28,
               [&chat, phrase] { chat.SendMessageEvent(*phrase); });
    }
    chat.phrasePageText = pager(window, "PhrasePager", {0, 185}, [&chat](int step) { chat.turnPhrasePage(step); });

    // The free pack, then the packs bought in the shop; a pack to a page.
    Node& emoji = child(window, "HorizontalEmojiView", {0, 380}, {940, 240});
    chat.horizontalEmojiView = emoji;
    // Starting with pack 0 gives the free pack a page even when nothing is owned. The loop then
    // drops 0, repeats and numbers outside the table: with a packsCount of 6, owned packs 4, 2, 4
    // and 9 end up as 0, 2, 4 after sorting.
    std::vector<int> packs{0};
    for (int pack : GameManager::Instance().ownedEmojiPacks)
        if (pack > 0 && pack < chat.packsCount && std::find(packs.begin(), packs.end(), pack) == packs.end())
            packs.push_back(pack);
    std::sort(packs.begin(), packs.end());
    for (int pack : packs) {
        Node& page = child(emoji, "EmojiPage_" + std::to_string(pack), {0, 0}, {940, 240});
        chat.emojiPages.push_back(page);
        for (int j = 0; j < chat.emojiPerPack; ++j) {
            // The entry counts through the whole emoji table, while j counts within the page. With
            // 12 to a pack, j = 7 of pack 2 is entry 31, in column 1 and row 1, at x -400 + 160 =
            // -240 and y -65 + 130 = 65.
            const int entry = pack * chat.emojiPerPack + j;
            // A table shorter than the pack count promises leaves the page partly filled, and
            // nothing is read past its end.
            if (entry >= static_cast<int>(chat.emojiSprites.size())) break;
            const float x = -400.0f + 160.0f * static_cast<float>(j % 6);
            const float y = -65.0f + 130.0f * static_cast<float>(j / 6);
            button(page, "Emoji_" + std::to_string(entry), chat.emojiSprites[static_cast<std::size_t>(entry)], {x, y},
                   {110, 110}, "", 0, [&chat, entry] { chat.SendMessageEventEmoji(entry); });
        }
    }
    chat.emojiPageText = pager(window, "EmojiPager", {0, 565}, [&chat](int step) { chat.turnEmojiPage(step); });
    // Called only after the pages and both page texts are stored in the controller. A step of 0
    // asks for no move from the current page.
    chat.turnPhrasePage(0);
    chat.turnEmojiPage(0);
    window.setActive(false);
    gui.ChatWindow = &window;
}

}  // namespace

// Builds the whole match screen under `root`. The panels come before the chat window, which takes
// over slot 0's bubble, and the result window and the disconnected panel come last so that they
// lie over the rest. The Built record ends with this function; what has to last has been copied
// into the controllers by then.
void buildGameScene(Engine&, Node& root) {
    root.size = {kScreenWidth, kScreenHeight};
    picture(root, "Background", "background", {0, 0}, {kScreenWidth, kScreenHeight});

    Built b;
    // The rules controller comes first: everything else finds it at creation.
    b.rules = &child(root, "GameSpecific", {0, 0}, {0, 0}).add<LudoGameController>();
    Node& guiNode = child(root, "GameGUI", {0, 0}, {0, 0});
    b.gui = &guiNode.add<GameGUIController>();

    buildBoard(root, b);
    for (int slot = 0; slot < 4; ++slot) buildPanel(root, b, slot);
    buildPrizes(root, *b.gui);
    buildTip(root, *b.gui);
    buildChat(root, *b.gui);
    buildLeaving(root, *b.gui);
    buildFinishWindow(root, *b.gui);
    buildDisconnectedPanel(root, *b.gui);
    // This link is made only after all steps above, so nothing that runs while the scene is being
    // built should count on the rules controller reaching the GUI through it.
    b.rules->gUIController = b.gui;
}

// Equal texts mean equal owned packs and an equal emoji table, which is what the chat window's
// contents vary with. Packs are written in their stored order, so the same packs in another order
// give a different text. With chat packs 1 and 3 and emoji pack 2 it begins "chat 1 3 emoji 2
// table 12 6 emoji_0".
std::string gameSceneVariant() {
    const auto& gm = GameManager::Instance();
    std::string variant;
    // The default 72 emoji names with their spaces take 10 * 8 + 62 * 9 = 638 characters, which
    // leaves ample room for the pack numbers.
    variant.reserve(1024);  // the emoji table's names: one allocation
    // Appended in place (' ' + part would build a copy of each part first).
    const auto add = [&variant](std::string_view part) {
        variant += ' ';
        variant += part;
    };
    variant = "chat";
    for (int pack : gm.ownedChatPacks) add(std::to_string(pack));
    add("emoji");
    for (int pack : gm.ownedEmojiPacks) add(std::to_string(pack));
    // Without the container the text ends after the emoji packs. The word "table" keeps that case
    // distinct from a container whose table is empty.
    if (const auto* statics = StaticGameVariablesController::find()) {
        add("table");
        add(std::to_string(statics->emojiPerPack));
        add(std::to_string(statics->packsCount));
        for (const auto& sprite : statics->emoji) add(sprite);
    }
    return variant;
}

}  // namespace kestrova

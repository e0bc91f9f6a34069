/*
 * Builds mock scenes for the desktop preview, a match in progress and a results window, from fixed
 * names and numbers; only the board geometry comes from the rules code. The match builder lays out
 * the board, pawns and four seat panels, then adds a director that looks up seat 0's parts by node
 * name and moves them. The director's roll and hop steps call each other through timers and tween
 * callbacks, while its update drains the clock independently. Registration ties the builders to
 * scene names, so it has to run before one of those scenes is loaded.
 */
#include "PreviewScene.h"

#include <string>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "rules/BoardData.h"

namespace kestrova::sdl::preview {

namespace {
constexpr float kBoardShown = 1040;
// Screen units per board unit: a length of kBoardSize on the board comes out as 1040 on screen.
constexpr float kBoardScale = kBoardShown / board::kBoardSize;
// Indexed by seat slot, in the same order as kTints. The words become part of the pawn art names,
// so they must match the art.
const char* const kColours[4] = {"yellow", "green", "red", "blue"};
const Color kTints[4] = {{255, 163, 0, 255}, {8, 174, 30, 255}, {250, 12, 12, 255}, {0, 86, 255, 255}};

// Returns the new node so that callers can hang children, buttons or animators on it.
Node& sprite(Node& parent, const std::string& name, const std::string& art, Vec2 at, Vec2 size) {
    Node& n = parent.addChild(name);
    n.position = at;
    n.size = size;
    n.add<Image>().sprite = art;
    return n;
}

Node& label(Node& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size, float fontSize,
            Align align = Align::Center, Color color = kWhite) {
    Node& n = parent.addChild(name);
    n.position = at;
    n.size = size;
    auto& t = n.add<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.align = align;
    t.color = color;
    t.bold = true;
    return n;
}

// Scales without adding an offset, so the result only fits children of the Board node, as the
// pawns and home locks are.
Vec2 onBoard(Vec2 boardPoint) { return boardPoint * kBoardScale; }

// Runs the local seat's turns: the clock empties, the die rolls, a pawn hops
// along its path; over and over, so the moving parts can be watched and timed.
class PreviewDirector : public Behaviour {
public:
    // Timer_0 and Pawn_0_0 must exist by now, since both pointers are used later without a check.
    void start() override {
        wantsUpdate = true;
        ring_ = engine().find("Timer_0")->get<Image>();
        pawn_ = engine().find("Pawn_0_0");
        roll();
    }
    void update(float dt) override {
        // A full ring lasts 20 seconds. Seat 0 starts at 0.62, so its first round is over after
        // about 12.4 seconds.
        ring_->setFill(ring_->fillAmount - dt / 20);
        if (ring_->fillAmount <= 0) ring_->setFill(1);
    }
    // No wait between frames, because the clock ring moves on every update.
    double nextFrameIn() const override { return 0; }

private:
    // Shows the rolling die for 0.6 seconds, then swaps in the face and hands its value to hop(),
    // which calls back here when the pawn has arrived.
    void roll() {
        Node* die = engine().find("DiceRoll_0");
        die->setActive(true);
        engine().find("DiceValue_0")->setActive(false);
        die->get<Animator>()->play("RollDiceAnimation");
        engine().audio().play("dice_roll");
        after(0.6, [this] {
            // Not random: step_ counts the hops made so far, so from 0 the rolls are 1, 2, 4, 2, 4
            // and so on, the same in every run.
            const int value = 1 + (step_ % 6);
            engine().find("DiceRoll_0")->setActive(false);
            Node* face = engine().find("DiceValue_0");
            face->setActive(true);
            face->get<Image>()->sprite = "dice_" + std::to_string(value);
            hop(value);
        });
    }
    // Moves the pawn one square per call and calls itself from the tween's end with one less to
    // go. A roll of 4 takes four tweens of 0.13 seconds, then a 0.8 second pause before the next
    // roll.
    void hop(int remaining) {
        if (remaining == 0) {
            after(0.8, [this] { roll(); });
            return;
        }
        const auto& path = board::path(0);
        // The modulo keeps the pawn on path entries 0 to 50: after entry 50 it goes to 0 and
        // circles for as long as the scene runs.
        const Vec2 from = onBoard(board::squarePosition(path[square_ % 51]));
        ++square_;
        const Vec2 to = onBoard(board::squarePosition(path[square_ % 51]));
        pawn_->scale = {1.2f, 1.2f};
        engine().audio().play("step");
        engine().tween(*this, from, to, 0.13, [this](Vec2 p) { pawn_->position = p; },
                       [this, remaining] {
                           pawn_->scale = {1, 1};
                           hop(remaining - 1);
                       });
        ++step_;
    }
    Image* ring_ = nullptr;
    Node* pawn_ = nullptr;
    // Must match the path entry where buildMatch places Pawn_0_0, or the first hop would start
    // with a jump.
    int square_ = 4;
    int step_ = 0;
};

// Slots run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right, 3 bottom
// right. Positive y is down. The slot number in the node names is what the director searches for.
void seatPanel(Node& root, int slot, const std::string& name, int avatar, bool current) {
    const bool left = slot == 0 || slot == 1, bottom = slot == 0 || slot == 3;
    const Vec2 at{left ? -270.0f : 270.0f, bottom ? 720.0f : -720.0f};
    Node& panel = sprite(root, "Player_" + std::to_string(slot), "panel", at, {500, 230});
    // Mirrors the panel so the avatar sits on the outer side: in slot 0 it is at -130 and the name
    // and die at +70, in slot 2 the other way round.
    const float side = left ? -1.0f : 1.0f;
    Node& avatarNode = sprite(panel, "Avatar", "avatar_" + std::to_string(avatar), {side * 130, 0}, {150, 150});
    sprite(avatarNode, "Frame", "avatar_frame", {0, 0}, {172, 172});
    Node& timer = sprite(avatarNode, "Timer_" + std::to_string(slot), "clock_ring", {0, 0}, {196, 196});
    timer.setActive(current);
    if (current) timer.get<Image>()->setFill(0.62f);
    label(panel, "Name", name, {side * -70, -52}, {260, 60}, 40, Align::Center);
    // The seat's die.
    Node& die = sprite(panel, "Dice_" + std::to_string(slot), "dice_background", {side * -70, 34}, {130, 130});
    die.get<Image>()->color = kTints[slot];
    die.add<Button>().interactable = current;
    // Gives the seats differing faces without chance: slots 0 to 3 show 4, 6, 2 and 4.
    Node& face = sprite(die, "DiceValue_" + std::to_string(slot), "dice_" + std::to_string(1 + (slot * 2 + 3) % 6),
                        {0, -3}, {96, 96});
    (void)face;
    Node& rolling = sprite(die, "DiceRoll_" + std::to_string(slot), "dice_rolling", {0, -3}, {96, 96});
    rolling.add<Animator>();
    rolling.setActive(false);
    if (!current) sprite(die, "Shadow", "dice_shadow", {0, 0}, {130, 130});
    if (current) sprite(die, "Arrow", "dice_arrow", {0, -118}, {64, 64});
}

void buildMatch(Engine& engine, Node& root) {
    sprite(root, "Background", "background", {0, 0}, {1080, 1920});
    // Top bar: back button, prize banner.
    Node& back = sprite(root, "BackButton", "button_round", {-450, -880}, {100, 100});
    back.add<Button>();
    label(back, "Label", "\xE2\x9C\x95", {0, -4}, {80, 80}, 52);
    Node& prize = sprite(root, "Prize", "badge_prize", {0, -880}, {440, 110});
    sprite(prize, "Coin", "coin", {-130, -8}, {64, 64});
    label(prize, "Amount", "1st  9.5k", {30, -10}, {260, 70}, 44);

    Node& boardNode = sprite(root, "Board", "board", {0, 0}, {kBoardShown, kBoardShown});
    for (int slot = 0; slot < 4; ++slot) {
        sprite(boardNode, "HomeLock_" + std::to_string(slot), "home_lock",
               onBoard(board::yardCentre(slot)), {70, 70});
        for (int p = 0; p < 4; ++p) {
            Vec2 at = onBoard(board::yardSpot(slot, p));
            // Three pawns are taken out of their yards and put on their own seat's path, so the
            // board looks like a game under way.
            if (slot == 0 && p == 0) at = onBoard(board::squarePosition(board::path(0)[4]));
            if (slot == 2 && p == 1) at = onBoard(board::squarePosition(board::path(2)[20]));
            if (slot == 1 && p == 2) at = onBoard(board::squarePosition(board::path(1)[9]));
            // Slot 3's first two pawns share one square and use the "_multiple" art.
            const bool joint = slot == 3 && p < 2;
            if (joint) at = onBoard(board::squarePosition(board::path(3)[30]));
            Node& pawn = sprite(boardNode, "Pawn_" + std::to_string(slot) + "_" + std::to_string(p),
                                std::string("pawn_") + kColours[slot] + (joint ? "_multiple" : ""), at, {66, 66});
            pawn.add<Button>();
            Node& ring = sprite(pawn, "Highlight", "pawn_highlight", {0, 8}, {84, 84});
            ring.setActive(slot == 0 && p >= 2);
        }
    }
    seatPanel(root, 0, "You", 3, true);
    seatPanel(root, 1, "Mila", 0, false);
    seatPanel(root, 2, "Bot Ruby", 7, false);
    seatPanel(root, 3, "Arjun", 12, false);
    // A chat bubble over the top-right seat.
    Node& bubble = sprite(root, "ChatBubble_2", "bubble", {250, -560}, {380, 130});
    label(bubble, "Text", "Good luck! \xF0\x9F\x98\x80\xF0\x9F\x91\x8D", {0, -12}, {340, 80}, 40, Align::Center,
          {40, 30, 70, 255});
    // Added after the board and panels, whose nodes it looks up by name.
    root.addChild("Director").add<PreviewDirector>();
    (void)engine;
}

// With shimmer off, the only animation started here is the window's ShowScreen.
void buildResult(Engine& engine, Node& root, bool shimmer) {
    sprite(root, "Background", "background", {0, 0}, {1080, 1920});
    sprite(root, "Board", "board", {0, 0}, {kBoardShown, kBoardShown}).get<Image>()->color = {150, 150, 170, 255};
    Node& window = sprite(root, "ResultWindow", "window", {0, 0}, {920, 1180});
    window.add<Animator>().play("ShowScreen");
    label(window, "Title", "Results", {0, -500}, {700, 100}, 70);
    const char* names[4] = {"You", "Mila", "Arjun", "Bot Ruby"};
    const char* prizes[4] = {"9.5k", "2k", "", ""};
    const int avatars[4] = {3, 0, 12, 7};
    for (int i = 0; i < 4; ++i) {
        // Rows are 210 apart and 180 high, which leaves gaps of 30: their centres are at -330,
        // -120, 90 and 300.
        Node& row = sprite(window, "Row_" + std::to_string(i), "panel", {0, -330.0f + i * 210}, {780, 180});
        sprite(row, "Place", "place_" + std::to_string(i + 1), {-310, 0}, {96, 128});
        Node& av = sprite(row, "Avatar", "avatar_" + std::to_string(avatars[i]), {-170, 0}, {130, 130});
        sprite(av, "Frame", "avatar_frame", {0, 0}, {150, 150});
        if (i == 0) sprite(av, "Crown", "crown", {0, -88}, {110, 90});
        label(row, "Name", names[i], {40, 0}, {260, 70}, 44, Align::Left);
        // A prize text with no characters gets neither coin nor amount.
        if (prizes[i][0]) {
            sprite(row, "Coin", "coin", {230, 0}, {56, 56});
            label(row, "Prize", prizes[i], {320, 0}, {120, 60}, 40, Align::Left, {255, 220, 90, 255});
        }
    }
    Node& share = sprite(window, "ShareButton", "button", {-200, 490}, {340, 120});
    // The click handlers hold a reference to the engine, so it must outlive these buttons.
    share.add<Button>().onClick.add([&engine] { engine.share().share("Kestrova", "I won a match of Kestrova Ludo!"); });
    label(share, "Label", "Share", {0, -6}, {300, 90}, 46);
    Node& close = sprite(window, "CloseButton", "button", {200, 490}, {340, 120});
    close.add<Button>().onClick.add([&engine] { engine.device().quit(); });
    label(close, "Label", "Exit", {0, -6}, {300, 90}, 46);
    if (shimmer) close.add<Animator>().play("Menu_Effect");
    Node& name = sprite(root, "NameField", "", {0, 800}, {700, 100});
    name.get<Image>()->sprite.clear();
    auto& field = name.add<InputField>();
    field.placeholder = "Your name";
    field.characterLimit = 16;
}
}  // namespace

void registerPreviewScenes() {
    Engine::registerScene("SdlPreview", buildMatch);
    // Scene builders take only the engine and the root, so the lambdas supply the shimmer choice.
    Engine::registerScene("SdlPreviewResult", [](Engine& e, Node& root) { buildResult(e, root, true); });
    Engine::registerScene("SdlPreviewStill", [](Engine& e, Node& root) { buildResult(e, root, false); });
}

}  // namespace kestrova::sdl::preview

#include <gtest/gtest.h>

#include "app/HeadlessPlayer.h"

using namespace kestrova;

namespace {

// The local seat's die and pawns, as the player finds them by name, each
// counting its taps; a tap switches the button off, as the match does.
struct Seat {
    HeadlessEngine headless;
    Node* tray;
    Node* hidden;
    std::array<Button*, 5> buttons{};  // the die, then the pawns
    std::array<int, 5> taps{};

    Seat() {
        Node& root = headless.engine().sceneRoot();
        tray = &root.addChild("tray");
        hidden = &root.addChild("hidden");
        hidden->setActive(false);
        for (int i = 0; i < 5; ++i) {
            Node& n = (i == 0 ? root : *tray).addChild(i == 0 ? "Dice_0" : "Pawn_0_" + std::to_string(i - 1));
            Button& b = n.add<Button>();
            b.interactable = false;
            b.onClick.add([this, i, &b] {
                ++taps[static_cast<std::size_t>(i)];
                b.interactable = false;
            });
            buttons[static_cast<std::size_t>(i)] = &b;
        }
        headless.settle();
    }
    int pawnTaps() const { return taps[1] + taps[2] + taps[3] + taps[4]; }
};

}  // namespace

// The player sees every way a button becomes tappable, though it looks only
// when the engine says something did.
TEST(HeadlessPlayer, TapsWhatBecameTappableHoweverItDid) {
    Seat seat;
    HeadlessPlayer player(5);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(player.act(seat.headless));

    seat.buttons[0]->interactable = true;  // the die, made interactable
    EXPECT_TRUE(player.act(seat.headless));
    EXPECT_EQ(seat.taps[0], 1);
    EXPECT_FALSE(player.act(seat.headless));

    seat.tray->setActive(false);
    for (int i = 1; i < 5; ++i) seat.buttons[static_cast<std::size_t>(i)]->interactable = true;
    EXPECT_FALSE(player.act(seat.headless)) << "offered pawns out of sight";
    seat.tray->setActive(true);  // shown
    EXPECT_TRUE(player.act(seat.headless));
    EXPECT_EQ(seat.pawnTaps(), 1);
    for (int i = 1; i < 5; ++i) seat.buttons[static_cast<std::size_t>(i)]->interactable = false;
    EXPECT_FALSE(player.act(seat.headless));

    Node& pawn = seat.buttons[2]->node();
    const int before = seat.taps[2];
    pawn.setParent(*seat.hidden);
    seat.buttons[2]->interactable = true;
    EXPECT_FALSE(player.act(seat.headless));
    pawn.setParent(*seat.tray);  // moved into sight
    EXPECT_TRUE(player.act(seat.headless));
    EXPECT_EQ(seat.taps[2], before + 1);

    // A tap that leaves its button tappable is made again, untold.
    seat.buttons[0]->onClick.clear();
    seat.buttons[0]->interactable = true;
    EXPECT_TRUE(player.act(seat.headless));
    EXPECT_TRUE(player.act(seat.headless));
    EXPECT_EQ(player.taps(), 5u);
    EXPECT_EQ(seat.taps[0], 1) << "its count went with its handler";
}

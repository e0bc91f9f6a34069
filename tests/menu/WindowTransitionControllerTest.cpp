// The menu's animated objects on nodes that have no Animator of their own:
// each makes one on first use, from inside the engine's callbacks.
#include <gtest/gtest.h>

#include "menu/MenuEffect.h"
#include "menu/WindowTransitionController.h"
#include "platform/headless/HeadlessEngine.h"

using namespace kestrova;

TEST(WindowTransitionController, AWindowWithoutAnAnimatorMakesOneAsItShowsAndHides) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& window = e.sceneRoot().addChild("Window");
    window.setActive(false);
    // Drawn parts after the controller, as a window has them.
    window.add<WindowTransitionController>();
    window.add<Image>();
    window.add<Button>();
    window.add<Text>();
    window.addChild("Content").add<Text>();
    h.settle();
    for (int round = 0; round < 2; ++round) {
        showWindow(window);
        ASSERT_TRUE(window.active());
        ASSERT_NE(window.get<Animator>(), nullptr);
        EXPECT_EQ(window.get<Animator>()->state(), "ShowScreen");
        h.advance(0.5);
        hideWindow(window);
        EXPECT_EQ(window.get<Animator>()->state(), "HideScreen");
        h.advance(0.5);
        EXPECT_FALSE(window.active()) << "round " << round;
    }
    int animators = 0;
    for (const auto& c : window.components()) animators += dynamic_cast<Animator*>(c.get()) != nullptr;
    EXPECT_EQ(animators, 1) << "made once, then used again";
}

TEST(MenuEffect, ASparkleWithoutAnAnimatorMakesOneWhenItComesOn) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& sparkle = e.sceneRoot().addChild("Sparkle");
    sparkle.add<MenuEffect>();
    h.settle();
    h.advance(1.0);
    ASSERT_TRUE(sparkle.active());
    ASSERT_NE(sparkle.get<Animator>(), nullptr);
    EXPECT_EQ(sparkle.get<Animator>()->state(), "Menu_Effect");
    EXPECT_TRUE(sparkle.get<Animator>()->playing());
}

#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "platform/headless/HeadlessEngine.h"

using namespace kestrova;

namespace {

struct Probe : Behaviour {
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    void awake() override { log->push_back(node().name() + ".awake"); }
    void start() override { log->push_back(node().name() + ".start"); }
    void onEnable() override { log->push_back(node().name() + ".enable"); }
    void onDisable() override { log->push_back(node().name() + ".disable"); }
    void onDestroy() override { log->push_back(node().name() + ".destroy"); }
};

}  // namespace

TEST(Engine, TimersFireInOrderAndDieWithTheirOwner) {
    HeadlessEngine h;
    Engine& e = h.engine();
    std::vector<int> fired;
    Node& a = e.sceneRoot().addChild("a");
    Node& b = e.sceneRoot().addChild("b");
    e.after(a, 2.0, [&] { fired.push_back(2); });
    e.after(a, 1.0, [&] { fired.push_back(1); });
    e.after(b, 1.0, [&] { fired.push_back(11); });  // same due time: scheduling order
    TimerHandle cancelled = e.after(a, 1.5, [&] { fired.push_back(15); });
    e.after(b, 3.0, [&] { fired.push_back(3); });
    e.cancel(cancelled);
    EXPECT_FALSE(e.pending(cancelled));
    h.advance(2.5);
    EXPECT_EQ(fired, (std::vector<int>{1, 11, 2}));
    e.destroy(b);
    h.advance(5);
    EXPECT_EQ(fired, (std::vector<int>{1, 11, 2}));
    EXPECT_DOUBLE_EQ(e.time(), 7.5);
}

TEST(Engine, SceneLoadRunsLifecycleAndKeepsPersistentObjects) {
    std::vector<std::string> log;
    Engine::registerScene("One", [&](Engine&, Node& root) {
        root.addChild("first").add<Probe>(&log);
        root.addChild("second").add<Probe>(&log);
    });
    Engine::registerScene("Two", [&](Engine&, Node& root) { root.addChild("third").add<Probe>(&log); });
    HeadlessEngine h;
    Engine& e = h.engine();
    e.loadScene("One");
    h.settle();
    // Awake runs once the whole scene exists, start on the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"first.awake", "second.awake"}));
    h.settle();
    EXPECT_EQ(log.back(), "second.start");
    Node* keep = e.find("second");
    e.keepAcrossScenes(*keep);
    int fired = 0;
    e.after(*e.find("first"), 1.0, [&] { ++fired; });
    e.loadScene("Two");
    h.advance(2);
    EXPECT_EQ(fired, 0) << "a timer whose scene has gone does nothing";
    EXPECT_EQ(e.find("first"), nullptr);
    EXPECT_NE(e.find("second"), nullptr);
    EXPECT_NE(e.find("third"), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "first.destroy"), log.end());
}

TEST(Engine, WeakReferencesReadAbsentAfterDestroy) {
    std::vector<std::string> log;  // outlives the engine, which still reports destroys
    HeadlessEngine h;
    Node& n = h.engine().sceneRoot().addChild("n");
    Ref<Probe> probe = n.add<Probe>(&log);
    Ref<Node> node = n;
    EXPECT_TRUE(probe);
    h.engine().destroy(n);
    h.settle();
    EXPECT_FALSE(probe);
    EXPECT_FALSE(node);
}

TEST(Engine, ActivationReachesDescendantsAndTapsNeedLiveButtons) {
    std::vector<std::string> log;
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& panel = e.sceneRoot().addChild("panel");
    Node& button = panel.addChild("button");
    button.add<Probe>(&log);
    int clicks = 0;
    button.add<Button>().onClick.add([&] { ++clicks; });
    EXPECT_TRUE(h.tap("button"));
    panel.setActive(false);
    EXPECT_FALSE(button.activeInHierarchy());
    EXPECT_FALSE(h.tap("button"));
    panel.setActive(true);
    button.get<Button>()->interactable = false;
    EXPECT_FALSE(h.tap("button"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"button.awake", "button.start", "button.disable", "button.enable"}));
}

TEST(Engine, HitTestFindsTopMostButtonAndPanelsBlock) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& under = e.sceneRoot().addChild("under");
    under.position = {100, 100};
    under.size = {50, 50};
    int clicks = 0;
    under.add<Button>().onClick.add([&] { ++clicks; });
    EXPECT_EQ(e.hitTest({110, 90}), &under);
    EXPECT_EQ(e.hitTest({200, 200}), nullptr);
    Node& panel = e.sceneRoot().addChild("panel");
    panel.position = {100, 100};
    panel.size = {300, 300};
    panel.add<Image>().raycastTarget = true;
    EXPECT_EQ(e.hitTest({110, 90}), &panel);
    e.tapAt({110, 90});
    h.settle();
    EXPECT_EQ(clicks, 0);
}

TEST(Engine, TweensAndAnimatorsFinishExactlyOnceOnTheVirtualClock) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& n = e.sceneRoot().addChild("n");
    int completes = 0;
    Vec2 last;
    e.tween(n, {0, 0}, {10, 20}, 0.13, [&](Vec2 p) { last = p; }, [&] { ++completes; });
    auto& anim = n.add<Animator>();
    int ends = 0;
    anim.onEnd.add([&](const std::string&) { ++ends; });
    anim.play("RollDiceAnimation");
    h.advance(0.1);
    EXPECT_EQ(completes, 0);
    h.advance(1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(last, (Vec2{10, 20}));
    // Jumps straight to each due moment instead of stepping at 60 frames a second.
    EXPECT_LT(e.frameCount(), 10u);
}

TEST(Engine, TimeScaleZeroPausesTheGame) {
    HeadlessEngine h;
    Engine& e = h.engine();
    int fired = 0;
    e.after(e.sceneRoot(), 1.0, [&] { ++fired; });
    e.timeScale = 0;
    for (int i = 0; i < 10; ++i) e.frame(1.0f);
    EXPECT_EQ(fired, 0);
    e.timeScale = 2;
    e.frame(0.5f);
    EXPECT_EQ(fired, 1);
}

TEST(Engine, MovingANodeUnderAnotherParentShowsOrHidesIt) {
    std::vector<std::string> log;
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& hidden = e.sceneRoot().addChild("hidden");
    Node& shown = e.sceneRoot().addChild("shown");
    hidden.setActive(false);
    Node& item = hidden.addChild("item");
    item.add<Probe>(&log);
    Node& leaf = item.addChild("leaf");
    h.settle();
    EXPECT_FALSE(leaf.activeInHierarchy());
    log.clear();
    item.setParent(shown);
    EXPECT_TRUE(leaf.activeInHierarchy());
    EXPECT_EQ(log, (std::vector<std::string>{"item.enable"}));
    h.settle();  // and it starts, now that it is live
    EXPECT_EQ(log.back(), "item.start");
    item.setParent(hidden);
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_EQ(log.back(), "item.disable");
}

TEST(Engine, AStepTweenBeginsEveryStepInOrderHoweverLongTheFrame) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& owner = e.sceneRoot().addChild("walker");
    std::vector<int> begun;
    std::vector<std::pair<int, float>> updates;
    int completed = 0;
    e.stepTween(
        owner, 3, 0.1, [&](int i) { begun.push_back(i); }, [&](int i, float k) { updates.emplace_back(i, k); },
        [&] { ++completed; });
    EXPECT_EQ(begun, std::vector<int>{0});
    e.frame(0.25);  // one long frame crosses two step starts
    EXPECT_EQ(begun, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].first, 2);
    EXPECT_NEAR(updates[0].second, 0.5f, 1e-5);
    EXPECT_NEAR(e.nextWake(), 0.05, 1e-9);
    h.advance(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(updates.back(), (std::pair<int, float>{2, 1.0f}));
    EXPECT_EQ(begun.size(), 3u);
}

TEST(Engine, AnInputFieldLimitCountsCharactersAndNeverCutsOneInHalf) {
    HeadlessEngine h;
    InputField& field = h.engine().sceneRoot().addChild("name").add<InputField>();
    field.characterLimit = 4;
    field.setText("ab\xC3\xA9\xC3\xA9");  // "abéé": four characters in six bytes
    EXPECT_EQ(field.text, "ab\xC3\xA9\xC3\xA9");
    field.setText("\xC3\xA9\xF0\x9F\x98\x80" "abc");  // "é😀abc"
    EXPECT_EQ(field.text, "\xC3\xA9\xF0\x9F\x98\x80" "ab");
    field.setText("abcdef");
    EXPECT_EQ(field.text, "abcd");
}

namespace {
// Adds a component and a child to its own node from each callback, as a
// controller's fallback does (an Animator made when the node has none).
struct Adder : Behaviour {
    int added = 0;
    void grow() {
        for (int i = 0; i < 8; ++i) node().add<Text>();
        node().addChild("made in a callback " + std::to_string(++added));
    }
    void onEnable() override { grow(); }
    void onDisable() override { grow(); }
    void onDestroy() override { grow(); }
};
}  // namespace

// Components and children added while the engine walks a node's own lists
// (showing, hiding, destroying it) are allowed: each is attached, and every
// behaviour already there still hears the change exactly once.
TEST(Engine, ComponentsAddedFromInsideACallbackAreAllowed) {
    std::vector<std::string> log;
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& window = e.sceneRoot().addChild("window");
    Adder& adder = window.add<Adder>();
    window.add<Probe>(&log);
    window.addChild("inner").add<Probe>(&log);
    h.settle();
    log.clear();
    for (int i = 0; i < 3; ++i) {
        window.setActive(false);
        window.setActive(true);
    }
    EXPECT_EQ(adder.added, 6);
    EXPECT_EQ(window.components().size(), 2u + 6 * 8);
    EXPECT_EQ(std::count(log.begin(), log.end(), "window.disable"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "window.enable"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner.enable"), 3);
    EXPECT_TRUE(window.child("made in a callback 6") != nullptr);
    e.destroy(window);
    h.settle();
    EXPECT_EQ(std::count(log.begin(), log.end(), "window.destroy"), 1);
    EXPECT_EQ(e.find("window"), nullptr);
}

TEST(Engine, ARestartEndsTheSceneAndStartsClockAndRandomAfreshKeepingWhatIsKept) {
    HeadlessEngine h(3);
    Engine& e = h.engine();
    std::vector<std::string> log;
    std::vector<std::string> fired;
    Node& kept = e.sceneRoot().addChild("kept");
    e.keepAcrossScenes(kept);
    Node& scene = e.sceneRoot().addChild("scene");
    scene.add<Probe>(&log);
    h.settle();
    h.advance(10.25);
    e.after(kept, 2.0, [&] { fired.push_back("kept"); });
    e.after(scene, 1.0, [&] { fired.push_back("scene"); });
    e.after(kept, 0.5, [&] { fired.push_back("kept soon"); });
    // A tap made before the restart is not delivered after it.
    Node& button = kept.addChild("button");
    button.add<Button>().onClick.add([&] { fired.push_back("tap"); });
    e.tap(button);

    e.restart(42);
    EXPECT_EQ(log.back(), "scene.destroy");
    EXPECT_EQ(e.find("scene"), nullptr);
    EXPECT_NE(e.find("kept"), nullptr);
    EXPECT_EQ(e.sceneName(), "");
    EXPECT_EQ(e.time(), 0);
    EXPECT_EQ(e.frameCount(), 0u);
    Random fresh(42);
    EXPECT_EQ(e.random().range(0, 1000000), fresh.range(0, 1000000));
    // The kept object's timers come as long after the restart as they were due after it.
    h.advance(0.4);
    EXPECT_TRUE(fired.empty());
    h.advance(0.2);
    EXPECT_EQ(fired, (std::vector<std::string>{"kept soon"}));
    h.advance(1.5);
    EXPECT_EQ(fired, (std::vector<std::string>{"kept soon", "kept"}));
    EXPECT_DOUBLE_EQ(e.time(), 2.1);
}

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

// A name shared by several nodes finds the first in depth-first order: a
// node, then all below it, then its next sibling; the scene before what is
// kept across scenes.
TEST(Engine, FindByNameTakesTheFirstInDepthFirstOrder) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& a = e.sceneRoot().addChild("a");
    Node& deepInA = a.addChild("a1").addChild("a2").addChild("twin");
    Node& b = e.sceneRoot().addChild("b");
    Node& deepInB = b.addChild("b1").addChild("twin");
    Node& leafInB = b.addChild("twin");
    Node& kept = e.sceneRoot().addChild("kept");
    Node& keptLeaf = kept.addChild("onlyKept");
    e.keepAcrossScenes(kept);
    Node& sceneAlsoKept = b.addChild("kept");
    const struct {
        Node* from;
        std::string_view name;
        Node* found;
    } cases[] = {
        {&e.sceneRoot(), "twin", &deepInA},
        {&b, "twin", &deepInB},
        {leafInB.parent(), "b1", deepInB.parent()},
        {&leafInB, "twin", &leafInB},
        {&a, "a", &a},
        {&a, "b", nullptr},
        {&deepInA, "twin", &deepInA},
        {nullptr, "twin", &deepInA},
        {nullptr, "kept", &sceneAlsoKept},
        {nullptr, "onlyKept", &keptLeaf},
        {nullptr, "none", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from ? c.from->find(c.name) : e.find(c.name), c.found) << c.name;
    deepInA.parent()->setParent(b);  // a2 goes after b's own
    EXPECT_EQ(e.find("twin"), &deepInB);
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

// Handlers may start, end and cancel tweens, their own among them: those
// started move from the next frame on, after those already running, and a
// cancelled one is never called again.
TEST(Engine, TweenHandlersStartAndCancelTweensInTheOrderTheyWereMade) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& owner = e.sceneRoot().addChild("owner");
    std::vector<std::string> log;
    TweenHandle b, c;
    const std::string name = "a";  // a capture the handler still reads after cancelling itself
    TweenHandle a = e.tween(
        owner, {0, 0}, {1, 0}, 1.0,
        [&, name](Vec2 p) {
            log.push_back(name + "@" + std::to_string(p.x));
            if (p.x >= 0.5f) {
                e.cancelTween(a);
                log.push_back(name + " cancelled");
            }
        },
        [&] { log.push_back("a done"); });
    b = e.tween(
        owner, {0, 0}, {1, 0}, 0.25,
        [&](Vec2 p) {
            log.push_back("b@" + std::to_string(p.x));
            if (p.x >= 1) {
                c = e.tween(owner, {0, 0}, {1, 0}, 0.5, [&](Vec2 q) { log.push_back("c@" + std::to_string(q.x)); },
                            [&] { log.push_back("c done"); });
                e.stepTween(owner, 2, 0.25, [&](int i) { log.push_back("d step " + std::to_string(i)); }, nullptr,
                            [&] { log.push_back("d done"); });
            }
        },
        [&] { log.push_back("b done"); });
    e.frame(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.250000", "b@1.000000", "d step 0", "b done"}));
    log.clear();
    e.frame(0.25);  // c and d begin moving now, after a
    EXPECT_EQ(log, (std::vector<std::string>{"a@0.500000", "a cancelled", "c@0.500000", "d step 1"}));
    log.clear();
    e.cancelTween(b);  // already ended: nothing else changes
    h.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c@1.000000", "c done", "d done"}));
    EXPECT_EQ(e.nextWake(), std::numeric_limits<double>::infinity());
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

namespace {
// Asks for a frame every `period` seconds and writes each tick it gets
// (frames that come between, for others, it lets pass).
struct Ticker : Behaviour {
    std::vector<std::string>* log;
    double period, due;
    std::function<void(Ticker&)> onTick;
    Ticker(std::vector<std::string>* l, double p) : log(l), period(p), due(p) { wantsUpdate = true; }
    void start() override { write("start"); }
    void update(float) override {
        if (engine().time() < due - 1e-9) return;
        while (due <= engine().time() + 1e-9) due += period;
        write("tick");
        if (onTick) onTick(*this);
    }
    double nextFrameIn() const override { return due - engine().time(); }
    void write(const std::string& what) {
        log->push_back(node().name() + "." + what + "@" + std::to_string(engine().time()));
    }
};

// A small scene's run: what ran, when, and in how many frames. With `idle`
// it carries hundreds of things that wait (hidden behaviours that update,
// some started, some never; far timers; cancelled timers; animators and
// buttons standing still), which must change nothing of that.
struct IdleRun {
    std::vector<std::string> log;
    std::uint64_t frames = 0;
};

IdleRun runWithIdle(bool idle) {
    IdleRun run;
    std::vector<std::string> idleLog;
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& root = e.sceneRoot();
    Node& idleRoot = root.addChild("idle");
    Node& neverShown = root.addChild("neverShown");
    neverShown.setActive(false);
    if (idle)
        for (int i = 0; i < 150; ++i) {
            idleRoot.addChild("started" + std::to_string(i)).add<Ticker>(&idleLog, 0.01);
            neverShown.addChild("waiting" + std::to_string(i)).add<Ticker>(&idleLog, 0.01);
            neverShown.addChild("button" + std::to_string(i)).add<Button>();
            idleRoot.addChild("still" + std::to_string(i)).add<Animator>();
        }
    h.settle();  // the first ones start, then go out of sight
    idleRoot.setActive(false);
    if (idle)
        for (int i = 0; i < 300; ++i) {
            e.after(root, 1000 + i, [&] { idleLog.push_back("far"); });
            TimerHandle gone = e.after(root, 0.1 * (i % 10), [&] { idleLog.push_back("cancelled"); });
            e.cancel(gone);
        }
    idleLog.clear();

    // What moves: B made first and hidden until a timer shows it; A ticks
    // four times a second, shows C (made after A, started, then hidden) at
    // half a second, which then ticks in that same frame; A hides itself at
    // one second.
    Node& b = root.addChild("B");
    b.setActive(false);
    b.add<Ticker>(&run.log, 0.2);
    Node& a = root.addChild("A");
    a.add<Ticker>(&run.log, 0.25);
    Node& c = root.addChild("C");
    c.add<Ticker>(&run.log, 0.1);
    h.settle();
    c.setActive(false);
    a.get<Ticker>()->onTick = [&](Ticker& self) {
        if (e.time() >= 0.5 - 1e-9) c.setActive(true);
        if (e.time() >= 1.0 - 1e-9) self.node().setActive(false);
    };
    e.after(root, 0.3, [&] { run.log.push_back("timer@" + std::to_string(e.time())); });
    e.after(root, 0.7, [&] { b.setActive(true); });
    e.tween(root, {0, 0}, {1, 1}, 0.45, nullptr, [&] { run.log.push_back("tween@" + std::to_string(e.time())); });
    Animator& anim = root.addChild("anim").add<Animator>();
    anim.onEnd.add([&](const std::string& s) { run.log.push_back(s + "@" + std::to_string(e.time())); });
    anim.play("RollDiceAnimation");
    const std::uint64_t before = e.frameCount();
    h.advance(1.5);
    run.frames = e.frameCount() - before;
    EXPECT_EQ(idleLog, std::vector<std::string>{}) << "nothing hidden updates or starts, no cancelled timer fires";
    return run;
}
}  // namespace

// Work that waits costs nothing: not a frame more, no callback sooner or later
// or in another order, however much of it there is.
TEST(Engine, ManyIdleObjectsChangeNeitherTheOrderNorTheTimesOfWhatRuns) {
    const IdleRun plain = runWithIdle(false);
    const IdleRun crowded = runWithIdle(true);
    EXPECT_EQ(crowded.log, plain.log);
    EXPECT_EQ(crowded.frames, plain.frames);
    const auto at = [&](const std::string& entry) {
        return std::find(plain.log.begin(), plain.log.end(), entry) - plain.log.begin();
    };
    const long end = static_cast<long>(plain.log.size());
    // Shown by an earlier behaviour's update, a later one updates in that frame.
    EXPECT_EQ(at("C.tick@0.500000"), at("A.tick@0.500000") + 1);
    // Shown by a timer, a behaviour that never started starts in the next frame, with no time gone.
    EXPECT_EQ(at("B.tick@0.700000"), at("B.start@0.700000") + 1);
    EXPECT_LT(at("timer@0.300000"), at("tween@0.450000"));
    EXPECT_LT(at("tween@0.450000"), at("A.tick@0.500000"));
    EXPECT_LT(at("RollDiceAnimation@0.600000"), at("B.start@0.700000"));
    EXPECT_LT(at("C.tick@1.500000"), end);
    // Hidden at one second, A ticks no more; nor did C while it was hidden.
    EXPECT_LT(at("A.tick@1.000000"), end);
    EXPECT_EQ(at("A.tick@1.250000"), end);
    EXPECT_EQ(at("C.tick@0.400000"), end);
}

// Each time a button becomes tappable (interactable on a live object) the
// engine counts it once, whichever way it came about.
TEST(Engine, AButtonBecomingTappableIsCountedOnceEachTime) {
    HeadlessEngine h;
    Engine& e = h.engine();
    Node& panel = e.sceneRoot().addChild("panel");
    panel.setActive(false);
    Node& row = panel.addChild("row");
    Button& first = row.addChild("first").add<Button>();
    Button& second = row.addChild("second").add<Button>();
    second.interactable = false;
    Node& elsewhere = e.sceneRoot().addChild("elsewhere");
    elsewhere.setActive(false);
    struct Step {
        const char* what;
        std::function<void()> act;
        int counted;
    };
    const std::vector<Step> steps{
        {"shown with one interactable button", [&] { panel.setActive(true); }, 1},
        {"shown again", [&] { panel.setActive(true); }, 0},
        {"made interactable while live", [&] { second.interactable = true; }, 1},
        {"made interactable again", [&] { second.interactable = true; }, 0},
        {"switched off", [&] { first.interactable = false; }, 0},
        {"switched on", [&] { first.interactable = true; }, 1},
        {"hidden", [&] { panel.setActive(false); }, 0},
        {"made interactable while hidden", [&] { first.interactable = false, first.interactable = true; }, 0},
        {"moved under a hidden parent", [&] { row.setParent(elsewhere); }, 0},
        {"moved under a live one", [&] { row.setParent(e.sceneRoot()); }, 2},
        {"a button added to a live object", [&] { row.addChild("third").add<Button>(); }, 1},
        {"a button added to a hidden one", [&] { elsewhere.addChild("fourth").add<Button>(); }, 0},
        {"its parent shown", [&] { elsewhere.setActive(true); }, 1},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = e.tappableChanges();
        step.act();
        EXPECT_EQ(e.tappableChanges() - before, static_cast<std::uint64_t>(step.counted)) << step.what;
    }
    EXPECT_TRUE(first.tappable());
    EXPECT_TRUE(second.tappable());
}

// Taps reach their buttons in the order made, in the next frame; one made by
// a click waits for the frame after; one on an object gone by then does
// nothing; frame after frame, none is lost.
TEST(Engine, TapsArriveInOrderInTheNextFrame) {
    HeadlessEngine h;
    Engine& e = h.engine();
    std::vector<std::string> clicks;
    const auto button = [&](const char* name, Vec2 at) -> Node& {
        Node& n = e.sceneRoot().addChild(name);
        n.position = at;
        n.size = {10, 10};
        n.add<Button>().onClick.add([&clicks, name] { clicks.push_back(name); });
        return n;
    };
    Node& a = button("a", {0, 0});
    button("b", {100, 0});
    Node& c = button("c", {200, 0});
    Node& gone = button("gone", {300, 0});
    a.get<Button>()->onClick.add([&] { e.tap(c); });
    // Tapped after this frame's taps were delivered, and destroyed at its end.
    e.after(gone, 0, [&] {
        e.tap(gone);
        e.destroy(gone);
    });
    h.settle();
    for (int round = 0; round < 3; ++round) {
        clicks.clear();
        e.tap(a);
        e.tapAt({100, 0});
        e.tap(c);
        EXPECT_TRUE(clicks.empty());
        h.settle();
        EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b", "c"})) << "round " << round;
        h.settle();
        EXPECT_EQ(clicks, (std::vector<std::string>{"a", "b", "c", "c"})) << "round " << round;
    }
    EXPECT_EQ(e.find("gone"), nullptr);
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

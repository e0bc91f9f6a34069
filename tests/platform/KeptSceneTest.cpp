#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneDump.h"
#include "platform/Behaviour.h"
#include "platform/headless/HeadlessEngine.h"

using namespace kestrova;

namespace {

// A controller with a little of everything a match controller has: a field
// the play changes, a reference the build wires, a handler its awake adds to
// another object's event, a timer, a tween.
struct Keeper : Behaviour {
    std::vector<std::string>* log = nullptr;
    int clicks = 0;
    int bubbleEnds = 0;
    Ref<Node> peer;
    Ref<Animator> bubble;
    Ref<Node> earlier;  // an object of a scene before, wired by the build
    void awake() override {
        log->push_back(node().name() + ".awake peer=" + (peer ? peer->name() : "none"));
        if (bubble) bubble->onEnd.add([this](const std::string&) { ++bubbleEnds; });
    }
    void start() override { log->push_back(node().name() + ".start clicks=" + std::to_string(clicks)); }
    void onEnable() override { log->push_back(node().name() + ".enable"); }
    void onDisable() override { log->push_back(node().name() + ".disable"); }
    void onDestroy() override { log->push_back(node().name() + ".destroy"); }
};

// A part that cannot be copied: its scene is built every time.
struct Uncopyable : Component {
    std::unique_ptr<int> value = std::make_unique<int>(1);
};

// What a scene run leaves behind, to compare a run that reuses the scene with
// one that builds it each time.
struct SceneRun {
    std::vector<std::string> log;
    std::vector<std::string> asLoaded, asPlayed;
    int builds = 0;
    std::uint64_t reused = 0;
};

// Changes the play makes to the scene's tree (not only to its states).
enum class TreeChange {
    None,
    ChildAdded,
    ComponentAdded,
    NodeDestroyed,
    NodeMovedUnderAnother,
    NodeKeptAcrossScenes,
    OtherVariant,
    Uncopyable
};

void registerKept(SceneRun& run, const std::string& variant, TreeChange change) {
    Engine::registerScene(
        "Kept",
        [&run, change](Engine&, Node& root) {
            ++run.builds;
            Node& a = root.addChild("a");
            a.position = {1, 2};
            auto& keeper = a.add<Keeper>();
            keeper.log = &run.log;
            a.add<Text>().text = "built";
            a.add<Button>().onClick.add([&keeper] { ++keeper.clicks; });
            Node& b = root.addChild("b");
            b.add<Image>().sprite = "b";
            auto& hidden = b.add<Keeper>();
            hidden.log = &run.log;
            b.setActive(false);
            Node& c = root.addChild("c");
            keeper.bubble = c.add<Animator>();
            keeper.peer = b;
            if (change == TreeChange::Uncopyable) c.add<Uncopyable>();
        },
        [variant] { return variant; });
}

// Three loads of the scene in one engine, each played on and left by a restart.
SceneRun play(bool reuse, TreeChange change = TreeChange::None) {
    SceneRun run;
    std::string variant = "v1";
    registerKept(run, variant, change);
    {
        HeadlessEngine h;
        Engine& e = h.engine();
        e.setSceneReuse(reuse);
        for (int load = 0; load < 3; ++load) {
            if (change == TreeChange::OtherVariant) registerKept(run, "v" + std::to_string(load), change);
            e.loadScene("Kept");
            h.settle();
            h.settle();
            run.asLoaded.push_back(test::dumpScene(e.sceneRoot()));
            Node& a = *e.find("a");
            auto& keeper = *a.get<Keeper>();
            run.log.push_back("peer=" + (keeper.peer ? keeper.peer->name() : "none"));
            const Ref<Keeper> outside = keeper;

            // Every kind of state the play may change.
            EXPECT_TRUE(h.tap("a"));
            h.settle();
            if (!keeper.bubble || !keeper.peer) {
                ADD_FAILURE() << "the references the build wired hold";
                return run;
            }
            keeper.bubble->play("RollDiceAnimation");
            h.advance(1);
            run.log.push_back("clicks=" + std::to_string(keeper.clicks) + " bubbleEnds=" + std::to_string(keeper.bubbleEnds));
            keeper.bubble->play("Menu_Effect");  // runs for ever
            keeper.after(5, [&run] { run.log.push_back("late timer"); });
            e.tween(keeper, {0, 0}, {9, 9}, 5, [&a](Vec2 p) { a.position = p; }, [&run] { run.log.push_back("late tween"); });
            a.scale = {2, 3};
            a.rotation = 45;
            a.get<Text>()->text = "played";
            a.get<Button>()->interactable = false;
            a.setAsLastSibling();
            e.find("b")->setActive(true);
            e.find("b")->get<Image>()->sprite = "changed";
            switch (change) {
                case TreeChange::ChildAdded: a.addChild("extra"); break;
                case TreeChange::ComponentAdded: a.add<Image>(); break;
                case TreeChange::NodeDestroyed: e.destroy(*e.find("c")); break;
                case TreeChange::NodeMovedUnderAnother: e.find("c")->setParent(*e.find("b")); break;
                case TreeChange::NodeKeptAcrossScenes: e.keepAcrossScenes(*e.find("c")); break;
                default: break;
            }
            h.settle();
            run.asPlayed.push_back(test::dumpScene(e.sceneRoot()));

            e.restart(static_cast<std::uint64_t>(load) + 1);
            EXPECT_FALSE(outside) << "a reference to a scene object reads as absent once the scene has gone";
            EXPECT_EQ(e.find("a"), nullptr);
            h.advance(10);  // the timer and tween of the scene that went do nothing
            if (Node* kept = e.persistentRoot().child("c")) e.destroy(*kept);
            h.settle();
        }
        run.reused = e.scenesReused();
    }
    return run;
}

}  // namespace

TEST(KeptScene, AReusedSceneIsAsBuiltAndGoesThroughTheLifecycleOfAFreshBuild) {
    const SceneRun built = play(false);
    const SceneRun reused = play(true);
    EXPECT_EQ(built.builds, 3);
    EXPECT_EQ(built.reused, 0u);
    EXPECT_EQ(reused.builds, 1);
    EXPECT_EQ(reused.reused, 2u);
    // The same awake, start and destroy calls in the same order, the same
    // field values (a click counted once a load, the handler awake adds to
    // the animator added once), the same references, no late timer or tween.
    EXPECT_EQ(reused.log, built.log);
    EXPECT_EQ(reused.asLoaded, built.asLoaded);
    EXPECT_EQ(reused.asPlayed, built.asPlayed);
    ASSERT_EQ(reused.asLoaded.size(), 3u);
    for (const auto& loaded : reused.asLoaded) EXPECT_EQ(loaded, reused.asLoaded[0]);
    EXPECT_NE(reused.asPlayed[0], reused.asLoaded[0]) << "the play changes what the reset must undo";
    EXPECT_EQ(std::count(reused.log.begin(), reused.log.end(), "clicks=1 bubbleEnds=1"), 3);
}

TEST(KeptScene, ASceneWhoseTreeVariantOrPartsChangedIsBuiltAgain) {
    const struct {
        TreeChange change;
        const char* what;
    } cases[] = {
        {TreeChange::ChildAdded, "a child added"},
        {TreeChange::ComponentAdded, "a component added"},
        {TreeChange::NodeDestroyed, "a node destroyed"},
        {TreeChange::NodeMovedUnderAnother, "a node moved under another"},
        {TreeChange::NodeKeptAcrossScenes, "a node kept across scenes"},
        {TreeChange::OtherVariant, "another variant each load"},
        {TreeChange::Uncopyable, "a part that cannot be copied"},
    };
    for (const auto& c : cases) {
        const SceneRun built = play(false, c.change);
        const SceneRun reused = play(true, c.change);
        EXPECT_EQ(reused.builds, 3) << c.what;
        EXPECT_EQ(reused.reused, 0u) << c.what;
        EXPECT_EQ(reused.log, built.log) << c.what;
        EXPECT_EQ(reused.asLoaded, built.asLoaded) << c.what;
        EXPECT_EQ(reused.asPlayed, built.asPlayed) << c.what;
    }
}

TEST(KeptScene, AReferenceToAnObjectOfAnEarlierSceneStaysAbsentThroughAReset) {
    std::vector<std::string> log;
    Ref<Node> fromEarlier;
    Engine::registerScene(
        "Kept",
        [&](Engine&, Node& root) {
            auto& keeper = root.addChild("a").add<Keeper>();
            keeper.log = &log;
            keeper.peer = root.addChild("b");
            keeper.earlier = fromEarlier;
        },
        [] { return std::string("v"); });
    Engine::registerScene("Other", [](Engine&, Node& root) { root.addChild("other"); });
    HeadlessEngine h;
    Engine& e = h.engine();
    e.setSceneReuse(true);
    e.loadScene("Kept");
    h.settle();
    fromEarlier = e.find("a")->get<Keeper>()->peer;
    // That scene is put by, then goes for good when another loads.
    e.loadScene("Other");
    h.settle();
    EXPECT_FALSE(fromEarlier);
    // Built again with the reference, put by and reset: it still reads as absent.
    e.loadScene("Kept");
    h.settle();
    e.restart(2);
    e.loadScene("Kept");
    h.settle();
    EXPECT_EQ(e.scenesReused(), 1u);
    const auto& keeper = *e.find("a")->get<Keeper>();
    EXPECT_FALSE(keeper.earlier);
    ASSERT_TRUE(keeper.peer);
    EXPECT_EQ(keeper.peer->name(), "b");
}

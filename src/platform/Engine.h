#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Components.h"
#include "platform/Node.h"
#include "platform/Random.h"
#include "platform/Services.h"
#include "platform/Timers.h"

namespace kestrova {

class Behaviour;
class KeptScene;
class Preferences;

// Linear movement of a value, updated every frame (pawn steps, windows sliding).
struct TweenHandle {
    std::uint64_t id = 0;
};

using SceneBuilder = std::function<void(Engine&, Node& root)>;
// What a scene's build reads besides its name (the session's data it depends
// on), as text: a kept scene is reused only for a load that reads the same.
using SceneVariant = std::function<std::string()>;

// The game's engine: scene graph roots, frame loop, virtual time, timers,
// tweens, scene loading and the platform services. One per process (tests may
// make one per test); reached by controllers through Engine::current().
class Engine {
public:
    explicit Engine(Platform platform, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();

    // One frame: queue, input, updates, tweens and animators, timers, destroys, scene load.
    void frame(double realDeltaSeconds);

    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    // The same frame step in full precision (clocks that must meet a virtual time exactly).
    double deltaSeconds() const { return deltaSeconds_; }
    float timeScale = 1;
    std::uint64_t frameCount() const { return frames_; }

    // Scenes.
    // A scene registered with its variant may be kept for reuse (setSceneReuse):
    // its build then reads nothing but what the variant says and changes
    // nothing outside its own tree (no random draw, no session value), as a
    // reset does not run it again.
    static void registerScene(const std::string& name, SceneBuilder builder, SceneVariant variant = {});
    void loadScene(const std::string& name);
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    const std::string& sceneName() const { return sceneName_; }
    Node& sceneRoot() { return *sceneRoot_; }
    Node& persistentRoot() { return *persistentRoot_; }
    void keepAcrossScenes(Node& node);
    // Starts over for the next of many headless runs in one engine: the scene
    // goes as at a scene change (leaving none loaded), the clock and the frame
    // count start again from 0, taps not yet delivered are dropped and the
    // random generator starts from `seed`. What is kept across scenes stays,
    // with its timers due as long from now as they were.
    void restart(std::uint64_t seed);
    // Headless runs of many matches: a scene that is left is put by, as a
    // teardown leaves it, and the next load of the same scene (and variant)
    // resets it to its state as built instead of building it again, then
    // runs the lifecycle of a fresh build on it. Off by default.
    void setSceneReuse(bool on);
    // Loads that reused a kept scene.
    std::uint64_t scenesReused() const { return scenesReused_; }
    void destroy(Node& node);
    // Searches the scene, then the objects kept across scenes.
    Node* find(std::string_view name);
    // The other way round, for what is made once and kept across scenes: a
    // match scene of hundreds of nodes is not searched for it.
    Node* findKept(std::string_view name);

    // Timed callbacks: `owner` is a behaviour or node; the callback dies with it.
    TimerHandle after(const Object& owner, double seconds, std::function<void()>&& fn) {
        owner.ownsScheduledWork = true;
        return timers_.schedule(time_ + std::max(0.0, seconds), &owner, std::move(fn));
    }
    void cancel(TimerHandle& handle) { timers_.cancel(handle); }
    bool pending(TimerHandle handle) const { return timers_.pending(handle); }

    TweenHandle tween(const Object& owner, Vec2 from, Vec2 to, double seconds,
                      std::function<void(Vec2)>&& onUpdate, std::function<void()>&& onComplete);
    // `steps` equal steps of `secondsPerStep` each, one after another: `onStep(i)`
    // as step i begins (step 0 at once), `onUpdate(i, k)` each frame with k the
    // part of step i done. One tween for a whole walk: a virtual clock jumps
    // straight to its end, yet every step begins, in order.
    TweenHandle stepTween(const Object& owner, int steps, double secondsPerStep, std::function<void(int)>&& onStep,
                          std::function<void(int, float)>&& onUpdate, std::function<void()>&& onComplete);
    void cancelTween(TweenHandle handle);

    // Work handed over from other threads; runs at the start of the next frame.
    void post(std::function<void()> fn);
    // Work running on another thread that will post its result (an HTTP
    // exchange). While any is out, a virtual clock waits for the result in
    // real time instead of jumping ahead. Begin and end on the main thread;
    // end when the posted result has been handled.
    void beginBackgroundWork() { ++backgroundWork_; }
    void endBackgroundWork() {
        if (backgroundWork_ > 0) --backgroundWork_;
    }
    int backgroundWork() const { return backgroundWork_; }
    // Blocks until something is posted or `realSeconds` pass; true when work is queued.
    bool waitForPosted(double realSeconds);
    // Called on the posting thread after each post(): a desktop loop sleeping
    // on its event queue is woken by it. Set before any other thread posts.
    void setPostListener(std::function<void()> listener) { postListener_ = std::move(listener); }

    // Input, delivered in the next frame's input phase.
    void tap(Node& node);
    void tapAt(Vec2 designPoint);
    Node* hitTest(Vec2 designPoint);

    // How many times a button has become tappable (Button::interactable): a
    // player waiting for something to tap looks again only when this moves.
    std::uint64_t tappableChanges() const { return tappableChanges_; }

    // Seconds until anything is next due (0: the next frame has work at once).
    double nextWake();
    // Something live changes its picture every frame, so a screen keeps drawing.
    bool changingEveryFrame() const;
    // A frame of `seconds` would run no game code but the updates of
    // behaviours that need no frame yet: nothing posted, tapped, starting,
    // due or tweening, no scene to load. A screen may then draw only what
    // moves by itself.
    bool quietFor(double seconds);

    // Services.
    Random& random() { return random_; }
    Preferences& prefs();
    Audio& audio() { return *platform_.audio; }
    Vibration& vibration() { return *platform_.vibration; }
    ShareSheet& share() { return *platform_.share; }
    Notifications& notifications() { return *platform_.notifications; }
    Device& device() { return *platform_.device; }
    NumberLocale& locale() { return *platform_.locale; }
    Facebook& facebook() { return *platform_.facebook; }
    PictureLoader& pictures() { return *platform_.pictures; }
    Screenshots& screenshots() { return *platform_.screenshots; }
    SocketFactory& sockets() { return *platform_.sockets; }
    Platform& platform() { return platform_; }

    // Called by behaviours and animators; not for game code.
    void registerBehaviour(Behaviour& b);
    void unregisterBehaviour(Behaviour& b);
    void registerAnimator(Animator& a);
    void unregisterAnimator(Animator& a);
    void objectDestroyed(const Object& owner);
    void buttonBecameTappable() { ++tappableChanges_; }
    // A behaviour waiting for its first start is now live: it starts next frame.
    void startDue() { startsDue_ = true; }
    // An updating behaviour that has started became live (on) or hidden.
    void updating(Behaviour& b, bool on);
    bool building() const { return building_; }

private:
    // A plain tween is a stepped one of a single step that moves a point
    // (kept here, so the caller's handler is stored as it came, unwrapped).
    struct Tween {
        // Built where it is stored: each handler is moved once.
        Tween(std::uint64_t tweenId, const Object& by, double secondsPerStep, int stepCount, int begun,
              std::function<void(int, float)>&& update, std::function<void(int)>&& step,
              std::function<void()>&& complete, std::function<void(Vec2)>&& move, Vec2 start, Vec2 end)
            : id(tweenId), owner(&by), stepSeconds(secondsPerStep), elapsed(0), steps(stepCount), stepsBegun(begun),
              onUpdate(std::move(update)), onStep(std::move(step)), onComplete(std::move(complete)),
              onMove(std::move(move)), from(start), to(end) {}
        std::uint64_t id;
        const Object* owner;
        double stepSeconds, elapsed;
        int steps, stepsBegun;
        std::function<void(int, float)> onUpdate;
        std::function<void(int)> onStep;
        std::function<void()> onComplete;
        std::function<void(Vec2)> onMove;
        Vec2 from, to;
        double duration() const { return stepSeconds * steps; }
    };
    template <class... Args>
    TweenHandle addTween(const Object& owner, Args&&... args);
    void runPosted();
    void deliverInputs();
    void runStarts();
    void runTweens(double dt);
    void runAnimators(double dt);
    void switchScene();
    // The scene goes as at a scene change (kept, when it can be), leaving an empty one.
    void leaveScene();
    // The kept scene back as the loaded one, awoken as a fresh build is.
    void reviveScene();
    void dropBuiltSceneIfPart(const Node& node);
    void flushDestroys();
    void compact();
    Node* hitTest(Node& node, Vec2 point);

    Platform platform_;
    Random random_;
    std::unique_ptr<Node> sceneRoot_;
    std::unique_ptr<Node> persistentRoot_;
    std::string sceneName_;
    std::string pendingScene_;
    bool reuseScenes_ = false;
    std::uint64_t scenesReused_ = 0;
    // The loaded scene as built (while it may be kept), and a scene put by.
    std::unique_ptr<KeptScene> builtScene_;
    std::unique_ptr<KeptScene> keptScene_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> toStart_;
    // Those that asked for update() each frame, started and live, in the order made.
    std::vector<Behaviour*> updating_;
    std::uint64_t nextBehaviourOrder_ = 1;
    bool updatingChanged_ = false;
    bool startsDue_ = false;
    std::vector<Animator*> animators_;
    std::vector<Tween> tweens_;
    // Tweens started while the tween phase runs: they join the list after it,
    // so its handlers are called where they lie (the list does not move under them).
    std::vector<Tween> startedInPhase_;
    int tweenPhase_ = 0;  // depth of runTweens (a handler may run a frame of its own)
    bool tweensEnded_ = false;
    std::vector<Node*> toDestroy_;
    // A tap on a node (which may be gone by the time it is delivered), or at a point.
    struct Input {
        Ref<Node> node;
        Vec2 point;
        bool atPoint;
    };
    void deliver(const Input& input);
    std::vector<Input> inputs_;
    // The lists last delivered from, kept for their room: a steady frame allocates nothing.
    std::vector<Input> spareInputs_;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> spareQueue_;
    std::atomic<bool> queued_{false};
    std::condition_variable posted_;
    std::function<void()> postListener_;
    int backgroundWork_ = 0;
    TimerQueue timers_;
    double time_ = 0;
    float deltaTime_ = 0;
    double deltaSeconds_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t nextTweenId_ = 1;
    std::uint64_t tappableChanges_ = 0;
    bool building_ = false;
    bool dirtyLists_ = false;
    bool animatorsDirty_ = false;
};

inline Engine& engine() { return Engine::current(); }

}  // namespace kestrova

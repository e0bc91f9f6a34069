#include "platform/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Network.h"

namespace kestrova {

namespace {
Engine* gCurrent = nullptr;

std::map<std::string, SceneBuilder>& sceneRegistry() {
    static std::map<std::string, SceneBuilder> registry;
    return registry;
}
}  // namespace

Engine::Engine(Platform platform, std::uint64_t seed) : platform_(std::move(platform)), random_(seed) {
    if (!platform_.prefs) platform_.prefs = std::make_shared<Preferences>("");
    addPlatformServices(platform_);
    gCurrent = this;
    sceneRoot_ = std::make_unique<Node>(*this, "Scene");
    persistentRoot_ = std::make_unique<Node>(*this, "DontDestroyOnLoad");
}

Engine::~Engine() {
    sceneRoot_.reset();
    persistentRoot_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

Preferences& Engine::prefs() { return *platform_.prefs; }

void Engine::registerScene(const std::string& name, SceneBuilder builder) {
    sceneRegistry()[name] = std::move(builder);
}

void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

void Engine::keepAcrossScenes(Node& node) {
    if (node.parent() != persistentRoot_.get()) node.setParent(*persistentRoot_);
}

void Engine::restart(std::uint64_t seed) {
    flushDestroys();
    pendingScene_.clear();
    sceneRoot_.reset();
    compact();
    sceneRoot_ = std::make_unique<Node>(*this, "Scene");
    sceneName_.clear();
    inputs_.clear();
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    timers_.rebase(time_);
    time_ = 0;
    deltaTime_ = 0;
    deltaSeconds_ = 0;
    frames_ = 0;
    random_.reseed(seed);
}

void Engine::destroy(Node& node) { toDestroy_.push_back(&node); }

Node* Engine::find(std::string_view name) {
    if (Node* n = sceneRoot_->find(name)) return n;
    return persistentRoot_->find(name);
}

TimerHandle Engine::after(const Object& owner, double seconds, std::function<void()> fn) {
    owner.ownsScheduledWork = true;
    return timers_.schedule(time_ + std::max(0.0, seconds), &owner, std::move(fn));
}

TweenHandle Engine::tween(const Object& owner, Vec2 from, Vec2 to, double seconds,
                          std::function<void(Vec2)> onUpdate, std::function<void()> onComplete) {
    return stepTween(
        owner, 1, seconds, nullptr,
        [from, to, move = std::move(onUpdate)](int, float k) {
            if (move) move(lerp(from, to, k));
        },
        std::move(onComplete));
}

TweenHandle Engine::stepTween(const Object& owner, int steps, double secondsPerStep, std::function<void(int)> onStep,
                              std::function<void(int, float)> onUpdate, std::function<void()> onComplete) {
    owner.ownsScheduledWork = true;
    const std::uint64_t id = nextTweenId_++;
    if (onStep) onStep(0);
    tweens_.push_back({id, &owner, std::max(0.0, secondsPerStep), 0.0, std::max(1, steps), 1, std::move(onUpdate),
                       std::move(onStep), std::move(onComplete)});
    return {id};
}

void Engine::cancelTween(TweenHandle handle) {
    for (auto& t : tweens_)
        if (t.id == handle.id) t.id = 0;
}

void Engine::post(std::function<void()> fn) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(fn));
        queued_.store(true, std::memory_order_release);
    }
    posted_.notify_all();
    if (postListener_) postListener_();
}

bool Engine::waitForPosted(double realSeconds) {
    std::unique_lock lock(queueMutex_);
    return posted_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, realSeconds)),
                            [this] { return !queue_.empty(); });
}

void Engine::tap(Node& node) {
    inputs_.push_back([ref = Ref<Node>(node)] {
        Node* n = ref.get();
        if (!n || !n->activeInHierarchy()) return;
        if (auto* b = n->get<Button>()) b->click();
    });
}

void Engine::tapAt(Vec2 point) {
    inputs_.push_back([this, point] {
        if (Node* n = hitTest(point))
            if (auto* b = n->get<Button>()) b->click();
    });
}

Node* Engine::hitTest(Node& node, Vec2 point) {
    if (!node.active()) return nullptr;
    for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
        if (Node* hit = hitTest(**it, point)) return hit;
    auto* button = node.get<Button>();
    auto* image = node.get<Image>();
    if (!button && !(image && image->raycastTarget)) return nullptr;
    const Vec2 local = node.toLocal(point);
    if (std::abs(local.x) > node.size.x / 2 || std::abs(local.y) > node.size.y / 2) return nullptr;
    return &node;
}

Node* Engine::hitTest(Vec2 point) {
    // Objects kept across scenes (dialogs) lie above the scene.
    if (Node* hit = hitTest(*persistentRoot_, point)) return hit;
    return hitTest(*sceneRoot_, point);
}

void Engine::registerBehaviour(Behaviour& b) {
    b.slot_ = behaviours_.size();
    behaviours_.push_back(&b);
    if (b.wantsUpdate) updaters_.push_back(&b);
    startsDue_ = true;
    if (!building_) {
        b.awoken_ = true;
        b.awake();
    }
    toStart_.push_back(&b);
}

void Engine::unregisterBehaviour(Behaviour& b) {
    if (b.destroyed_) return;
    b.destroyed_ = true;
    if (b.awoken_) b.onDestroy();
    if (b.slot_ < behaviours_.size() && behaviours_[b.slot_] == &b) behaviours_[b.slot_] = nullptr;
    std::replace(toStart_.begin(), toStart_.end(), &b, static_cast<Behaviour*>(nullptr));
    if (b.wantsUpdate) std::replace(updaters_.begin(), updaters_.end(), &b, static_cast<Behaviour*>(nullptr));
    dirtyLists_ = true;
    objectDestroyed(b);
}

void Engine::registerAnimator(Animator& a) { animators_.push_back(&a); }

void Engine::unregisterAnimator(Animator& a) {
    std::replace(animators_.begin(), animators_.end(), &a, static_cast<Animator*>(nullptr));
    animatorsDirty_ = true;  // an animation ends with every roll: only this short list is tidied
}

void Engine::objectDestroyed(const Object& owner) {
    if (!owner.ownsScheduledWork) return;
    timers_.cancelOwnedBy(&owner);
    for (auto& t : tweens_)
        if (t.owner == &owner) t.id = 0;
}

void Engine::runStarts() {
    // Behaviours on hidden objects wait; they are looked at again only after
    // something new was registered or shown.
    if (!startsDue_) return;
    startsDue_ = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < toStart_.size(); ++i) {
        Behaviour* b = toStart_[i];
        if (!b) continue;
        if (!b->node().activeInHierarchy()) {
            toStart_[kept++] = b;  // starts when its object is first shown
            continue;
        }
        toStart_[i] = nullptr;
        b->started_ = true;
        b->start();  // may register, destroy or show behaviours; the list may grow
    }
    // Entries appended during the loop were either started or kept above.
    toStart_.resize(kept);
}

namespace {
// Calls a tween's handler moved out of the list (the list may grow inside the
// call) and puts it back unless the call ended or cancelled that tween.
template <class Tweens, class Member, class... Args>
void callKept(Tweens& tweens, std::size_t i, std::uint64_t id, Member member, Args... args) {
    auto handler = std::move(tweens[i].*member);
    if (!handler) return;
    handler(args...);
    if (tweens[i].id == id) tweens[i].*member = std::move(handler);
}
}  // namespace

void Engine::runTweens(double dt) {
    // Tweens started during this phase begin moving next frame.
    const std::size_t running = tweens_.size();
    for (std::size_t i = 0; i < running; ++i) {
        if (tweens_[i].id == 0) continue;
        const std::uint64_t id = tweens_[i].id;
        tweens_[i].elapsed += dt;
        // Steps whose time has come begin in order, however long the frame.
        while (tweens_[i].id == id && tweens_[i].stepsBegun < tweens_[i].steps &&
               tweens_[i].elapsed >= tweens_[i].stepsBegun * tweens_[i].stepSeconds - 1e-9) {
            const int step = tweens_[i].stepsBegun++;
            callKept(tweens_, i, id, &Tween::onStep, step);
        }
        if (tweens_[i].id != id) continue;
        Tween& t = tweens_[i];
        const bool done = t.elapsed >= t.duration() - 1e-9;
        if (t.onUpdate) {
            int step = t.steps - 1;
            float k = 1;
            if (!done && t.stepSeconds > 0) {
                step = std::min(t.steps - 1, static_cast<int>(t.elapsed / t.stepSeconds));
                k = static_cast<float>(std::clamp((t.elapsed - step * t.stepSeconds) / t.stepSeconds, 0.0, 1.0));
            }
            callKept(tweens_, i, id, &Tween::onUpdate, step, k);
        }
        if (done && tweens_[i].id == id) {
            auto complete = std::move(tweens_[i].onComplete);
            tweens_[i].id = 0;
            if (complete) complete();
        }
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
}

void Engine::runAnimators(double dt) {
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->advance(dt);
}

void Engine::flushDestroys() {
    while (!toDestroy_.empty()) {
        std::vector<Ref<Node>> doomed;
        for (Node* n : toDestroy_) doomed.emplace_back(n);
        toDestroy_.clear();
        for (auto& ref : doomed) {
            Node* n = ref.get();
            if (!n || !n->parent()) continue;
            Node* parent = n->parent();
            // Detach, then delete: the node's own teardown may look around the tree.
            auto& siblings = const_cast<std::vector<std::unique_ptr<Node>>&>(parent->children());
            auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == n; });
            std::unique_ptr<Node> owned = std::move(*it);
            siblings.erase(it);
            owned.reset();
        }
    }
}

void Engine::compact() {
    if (animatorsDirty_) {
        animatorsDirty_ = false;
        std::erase(animators_, nullptr);
    }
    if (!dirtyLists_) return;
    dirtyLists_ = false;
    std::erase(behaviours_, nullptr);
    for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
    std::erase(toStart_, nullptr);
    std::erase(updaters_, nullptr);
}

void Engine::switchScene() {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    auto it = sceneRegistry().find(name);
    if (it == sceneRegistry().end()) {
        Log::error("Scene \"", name, "\" does not exist");
        return;
    }
    sceneRoot_.reset();
    compact();
    sceneRoot_ = std::make_unique<Node>(*this, "Scene");
    sceneName_ = name;
    const std::size_t firstNew = behaviours_.size();
    building_ = true;
    it->second(*this, *sceneRoot_);
    building_ = false;
    // Awake runs once every object of the scene exists, so controllers can find each other.
    for (std::size_t i = firstNew; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (!b || b->awoken_) continue;
        b->awoken_ = true;
        b->awake();
    }
}

void Engine::frame(double realDelta) {
    // Game time advances in double precision so timers and tweens meet exactly.
    const double dt = std::max(0.0, realDelta) * timeScale;
    deltaSeconds_ = dt;
    deltaTime_ = static_cast<float>(dt);
    time_ += dt;
    ++frames_;

    if (queued_.load(std::memory_order_acquire)) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(queueMutex_);
            work.swap(queue_);
            queued_.store(false, std::memory_order_relaxed);
        }
        for (auto& fn : work) fn();
    }

    if (!inputs_.empty()) {
        std::vector<std::function<void()>> taps;
        taps.swap(inputs_);
        for (auto& fn : taps) fn();
    }

    runStarts();
    for (std::size_t i = 0, n = updaters_.size(); i < n; ++i) {
        Behaviour* b = updaters_[i];
        if (b && b->started_ && b->node().activeInHierarchy()) b->update(deltaTime_);
    }
    runTweens(dt);
    runAnimators(dt);
    timers_.fireDue(time_);
    flushDestroys();
    compact();
    if (!pendingScene_.empty()) switchScene();
}

bool Engine::changingEveryFrame() const {
    for (const Behaviour* b : updaters_)
        if (b && b->started_ && b->node().activeInHierarchy() && b->changesEveryFrame()) return true;
    return false;
}

double Engine::nextWake() {
    if (queued_.load(std::memory_order_acquire)) return 0;
    if (!inputs_.empty() || !pendingScene_.empty() || !toDestroy_.empty()) return 0;
    if (startsDue_)
        for (Behaviour* b : toStart_)
            if (b && b->node().activeInHierarchy()) return 0;
    double wake = timers_.nextDue() - time_;
    for (const auto& t : tweens_)
        if (t.id) wake = std::min(wake, t.duration() - t.elapsed);
    for (Animator* a : animators_)
        if (a) wake = std::min(wake, a->remaining());
    for (Behaviour* b : updaters_)
        if (b && b->started_ && b->node().activeInHierarchy())
            wake = std::min(wake, b->nextFrameIn());
    return std::max(0.0, wake);
}

}  // namespace kestrova

#include "platform/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/Behaviour.h"
#include "platform/KeptScene.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Network.h"

namespace kestrova {

namespace {
Engine* gCurrent = nullptr;

struct RegisteredScene {
    SceneBuilder build;
    SceneVariant variant;
};

std::map<std::string, RegisteredScene>& sceneRegistry() {
    static std::map<std::string, RegisteredScene> registry;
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
    builtScene_.reset();
    keptScene_.reset();
    persistentRoot_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

Preferences& Engine::prefs() { return *platform_.prefs; }

void Engine::registerScene(const std::string& name, SceneBuilder builder, SceneVariant variant) {
    sceneRegistry()[name] = {std::move(builder), std::move(variant)};
}

void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

void Engine::keepAcrossScenes(Node& node) {
    if (node.parent() != persistentRoot_.get()) node.setParent(*persistentRoot_);
}

void Engine::restart(std::uint64_t seed) {
    flushDestroys();
    pendingScene_.clear();
    leaveScene();
    compact();
    sceneName_.clear();
    inputs_.clear();
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    tweensEnded_ = false;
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

Node* Engine::findKept(std::string_view name) {
    if (Node* n = persistentRoot_->find(name)) return n;
    return sceneRoot_->find(name);
}

template <class... Args>
TweenHandle Engine::addTween(const Object& owner, Args&&... args) {
    owner.ownsScheduledWork = true;
    const TweenHandle handle{nextTweenId_++};
    (tweenPhase_ > 0 ? startedInPhase_ : tweens_).emplace_back(handle.id, owner, std::forward<Args>(args)...);
    return handle;
}

TweenHandle Engine::tween(const Object& owner, Vec2 from, Vec2 to, double seconds,
                          std::function<void(Vec2)>&& onUpdate, std::function<void()>&& onComplete) {
    return addTween(owner, std::max(0.0, seconds), 1, 1, std::function<void(int, float)>(), std::function<void(int)>(),
                    std::move(onComplete), std::move(onUpdate), from, to);
}

TweenHandle Engine::stepTween(const Object& owner, int steps, double secondsPerStep, std::function<void(int)>&& onStep,
                              std::function<void(int, float)>&& onUpdate, std::function<void()>&& onComplete) {
    if (onStep) onStep(0);
    return addTween(owner, std::max(0.0, secondsPerStep), std::max(1, steps), 1, std::move(onUpdate),
                    std::move(onStep), std::move(onComplete), std::function<void(Vec2)>(), Vec2{}, Vec2{});
}

void Engine::cancelTween(TweenHandle handle) {
    if (handle.id == 0) return;
    for (auto* list : {&tweens_, &startedInPhase_})
        for (auto& t : *list)
            if (t.id == handle.id) {
                t.id = 0;
                tweensEnded_ = true;
                return;
            }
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

void Engine::tap(Node& node) { inputs_.push_back({Ref<Node>(node), {}, false}); }

void Engine::tapAt(Vec2 point) { inputs_.push_back({nullptr, point, true}); }

void Engine::deliver(const Input& input) {
    Node* n = input.atPoint ? hitTest(input.point) : input.node.get();
    if (!n || !n->activeInHierarchy()) return;
    if (auto* b = n->get<Button>()) b->click();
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
    b.order_ = nextBehaviourOrder_++;
    behaviours_.push_back(&b);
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
    if (!b.started_) std::replace(toStart_.begin(), toStart_.end(), &b, static_cast<Behaviour*>(nullptr));
    if (b.wantsUpdate) updating(b, false);
    dirtyLists_ = true;
    objectDestroyed(b);
}

namespace {
// The updating behaviours, in the order they were made.
auto byOrder(std::vector<Behaviour*>& list, std::uint64_t order) {
    return std::lower_bound(list.begin(), list.end(), order,
                            [](const Behaviour* b, std::uint64_t o) { return b->order() < o; });
}
}  // namespace

void Engine::updating(Behaviour& b, bool on) {
    // Most often the list is empty or this one is (or would be) its last.
    auto it = updating_.end();
    if (!updating_.empty() && updating_.back()->order_ >= b.order_)
        it = updating_.back() == &b ? it - 1 : byOrder(updating_, b.order_);
    const bool listed = it != updating_.end() && *it == &b;
    if (on && !listed)
        updating_.insert(it, &b);
    else if (!on && listed)
        updating_.erase(it);
    else
        return;
    updatingChanged_ = true;
}

void Engine::registerAnimator(Animator& a) { animators_.push_back(&a); }

void Engine::unregisterAnimator(Animator& a) {
    std::replace(animators_.begin(), animators_.end(), &a, static_cast<Animator*>(nullptr));
    animatorsDirty_ = true;  // an animation ends with every roll: only this short list is tidied
}

void Engine::objectDestroyed(const Object& owner) {
    if (!owner.ownsScheduledWork) return;
    timers_.cancelOwnedBy(&owner);
    for (auto* list : {&tweens_, &startedInPhase_})
        for (auto& t : *list)
            if (t.owner == &owner && t.id != 0) {
                t.id = 0;
                tweensEnded_ = true;
            }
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
        if (b->wantsUpdate) updating(*b, true);
        b->start();  // may register, destroy or show behaviours; the list may grow
    }
    // Entries appended during the loop were either started or kept above.
    toStart_.resize(kept);
}

void Engine::runTweens(double dt) {
    // Handlers are called where they lie: nothing is added to or taken from
    // the list during the phase (a tween that ends is only marked), so they
    // stay put even when one ends or cancels its own tween. Tweens started
    // during this phase begin moving next frame.
    ++tweenPhase_;
    const std::size_t running = tweens_.size();
    for (std::size_t i = 0; i < running; ++i) {
        Tween& t = tweens_[i];
        const std::uint64_t id = t.id;
        if (id == 0) continue;
        t.elapsed += dt;
        // Steps whose time has come begin in order, however long the frame.
        while (t.id == id && t.stepsBegun < t.steps && t.elapsed >= t.stepsBegun * t.stepSeconds - 1e-9) {
            const int step = t.stepsBegun++;
            if (t.onStep) t.onStep(step);
        }
        if (t.id != id) continue;
        const bool done = t.elapsed >= t.duration() - 1e-9;
        if (t.onUpdate || t.onMove) {
            int step = t.steps - 1;
            float k = 1;
            if (!done && t.stepSeconds > 0) {
                step = std::min(t.steps - 1, static_cast<int>(t.elapsed / t.stepSeconds));
                k = static_cast<float>(std::clamp((t.elapsed - step * t.stepSeconds) / t.stepSeconds, 0.0, 1.0));
            }
            if (t.onUpdate)
                t.onUpdate(step, k);
            else
                t.onMove(lerp(t.from, t.to, k));
        }
        if (done && t.id == id) {
            t.id = 0;
            tweensEnded_ = true;
            if (t.onComplete) t.onComplete();
        }
    }
    if (--tweenPhase_ > 0) return;
    if (tweensEnded_) {
        tweensEnded_ = false;
        std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    }
    if (!startedInPhase_.empty()) {
        for (Tween& t : startedInPhase_)
            if (t.id != 0) tweens_.push_back(std::move(t));
        startedInPhase_.clear();
    }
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
            if (builtScene_) dropBuiltSceneIfPart(*n);
            // Detach, then delete: the node's own teardown may look around the tree.
            n->parent()->takeChild(*n).reset();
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
}

void Engine::switchScene() {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    auto it = sceneRegistry().find(name);
    if (it == sceneRegistry().end()) {
        Log::error("Scene \"", name, "\" does not exist");
        return;
    }
    leaveScene();
    compact();
    sceneName_ = name;
    const bool keepable = reuseScenes_ && it->second.variant;
    std::string variant = keepable ? it->second.variant() : std::string();
    if (keptScene_ && keepable && keptScene_->name() == name && keptScene_->variant() == variant) {
        reviveScene();
        return;
    }
    keptScene_.reset();
    const std::size_t firstNew = behaviours_.size();
    building_ = true;
    it->second.build(*this, *sceneRoot_);
    building_ = false;
    if (keepable)
        builtScene_ = KeptScene::capture(*sceneRoot_, std::span(behaviours_).subspan(firstNew), std::move(name),
                                         std::move(variant));
    // Awake runs once every object of the scene exists, so controllers can find each other.
    for (std::size_t i = firstNew; i < behaviours_.size(); ++i) {
        Behaviour* b = behaviours_[i];
        if (!b || b->awoken_) continue;
        b->awoken_ = true;
        b->awake();
    }
}

// Each list is run from a local one (work may post, tap or even run a frame
// of its own) that lends its room back afterwards.
void Engine::runPosted() {
    std::vector<std::function<void()>> work = std::move(spareQueue_);
    {
        std::lock_guard lock(queueMutex_);
        work.swap(queue_);
        queued_.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : work) fn();
    work.clear();
    spareQueue_ = std::move(work);
}

void Engine::deliverInputs() {
    std::vector<Input> taps = std::move(spareInputs_);
    taps.swap(inputs_);
    for (const Input& input : taps) deliver(input);
    taps.clear();
    spareInputs_ = std::move(taps);
}

void Engine::frame(double realDelta) {
    // Game time advances in double precision so timers and tweens meet exactly.
    const double dt = std::max(0.0, realDelta) * timeScale;
    deltaSeconds_ = dt;
    deltaTime_ = static_cast<float>(dt);
    time_ += dt;
    ++frames_;

    // Most frames have neither posted work nor taps: those run out of line.
    if (queued_.load(std::memory_order_acquire)) runPosted();
    if (!inputs_.empty()) deliverInputs();

    runStarts();
    // Each live updating behaviour in the order they were made. An update
    // may show, hide or destroy others: then the next is looked for again.
    for (std::size_t i = 0; i < updating_.size();) {
        Behaviour* b = updating_[i];
        const std::uint64_t order = b->order_;
        updatingChanged_ = false;
        b->update(deltaTime_);
        i = updatingChanged_ ? static_cast<std::size_t>(byOrder(updating_, order + 1) - updating_.begin()) : i + 1;
    }
    if (!tweens_.empty()) runTweens(dt);
    runAnimators(dt);
    timers_.fireDue(time_);
    // Most frames destroy nothing and leave the lists tidy.
    if (!toDestroy_.empty()) flushDestroys();
    if (animatorsDirty_ || dirtyLists_) compact();
    if (!pendingScene_.empty()) switchScene();
}

bool Engine::changingEveryFrame() const {
    for (const Behaviour* b : updating_)
        if (b->changesEveryFrame()) return true;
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
    for (const Behaviour* b : updating_) wake = std::min(wake, b->nextFrameIn());
    return std::max(0.0, wake);
}

void Engine::setSceneReuse(bool on) {
    reuseScenes_ = on;
    if (on) return;
    builtScene_.reset();
    keptScene_.reset();
}

void Engine::leaveScene() {
    if (reuseScenes_ && builtScene_) {
        keptScene_.reset();
        // Put by as a teardown leaves it; a tree no longer as built then just goes.
        if (builtScene_->putBy(*this, std::move(sceneRoot_))) keptScene_ = std::move(builtScene_);
        builtScene_.reset();
    } else {
        sceneRoot_.reset();
        builtScene_.reset();
    }
    sceneRoot_ = std::make_unique<Node>(*this, "Scene");
}

void Engine::reviveScene() {
    sceneRoot_ = keptScene_->reset();
    builtScene_ = std::move(keptScene_);
    ++scenesReused_;
    const auto& built = builtScene_->behaviours();
    for (Behaviour* b : built) {
        b->awoken_ = false;
        b->started_ = false;
        b->destroyed_ = false;
    }
    // Registered and awoken in the order first made, as the build does.
    building_ = true;
    for (Behaviour* b : built) registerBehaviour(*b);
    building_ = false;
    for (Behaviour* b : built) {
        if (b->destroyed_ || b->awoken_) continue;
        b->awoken_ = true;
        b->awake();
    }
    // Its buttons are back: a player waiting for a change looks again.
    buttonBecameTappable();
}

// A node built with the loaded scene is destroyed: the scene is no longer as built.
void Engine::dropBuiltSceneIfPart(const Node& node) {
    for (const Node* p = &node; p; p = p->parent())
        if (p == sceneRoot_.get() || builtScene_->contains(p)) {
            builtScene_.reset();
            return;
        }
}

bool Engine::quietFor(double seconds) {
    for (const auto& t : tweens_)
        if (t.id) return false;
    return nextWake() > seconds;
}

}  // namespace kestrova

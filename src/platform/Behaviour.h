#pragma once
#include <functional>
#include <limits>

#include "platform/Node.h"
#include "platform/Timers.h"

namespace kestrova {

// Base of every controller. The engine calls awake once when the scene is built
// (or when added at run time), start before the first frame, update each frame
// for behaviours that ask for it, and onDestroy when the node goes.
class Behaviour : public Component {
public:
    Behaviour() { behaviour_ = this; }
    ~Behaviour() override;
    // A copy (a kept scene's record as built) is never live; assigning one
    // takes its settings and keeps this behaviour's place in the engine.
    Behaviour(const Behaviour& other) : Component(other), wantsUpdate(other.wantsUpdate), destroyed_(true) {
        behaviour_ = this;
    }
    Behaviour& operator=(const Behaviour& other) {
        Component::operator=(other);
        wantsUpdate = other.wantsUpdate;
        return *this;
    }

    virtual void awake() {}
    virtual void start() {}
    virtual void update(float /*deltaTime*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Seconds until this behaviour next needs a frame; lets the headless engine
    // step straight to the next moment anything happens.
    virtual double nextFrameIn() const { return std::numeric_limits<double>::infinity(); }
    // True while what it shows changes with every frame (a running clock):
    // a screen keeps drawing it, a virtual clock needs only nextFrameIn().
    virtual bool changesEveryFrame() const { return false; }

    // Timed callback owned by this behaviour: it never fires after the behaviour is gone.
    TimerHandle after(double seconds, std::function<void()>&& fn);
    void cancel(TimerHandle& handle);

    Engine& engine() const { return node().engine(); }
    bool started() const { return started_; }
    // Made before every behaviour with a greater order.
    std::uint64_t order() const { return order_; }

protected:
    // Only behaviours that set this get update() calls; keeps frames cheap.
    bool wantsUpdate = false;

private:
    friend class Engine;
    friend class KeptScene;
    friend class Node;
    std::size_t slot_ = 0;  // position in the engine's list
    std::uint64_t order_ = 0;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

}  // namespace kestrova

/*
 * Passes timer calls on to the engine and, on destruction, unregisters the behaviour unless
 * destroyed_ is set, as in copies.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"

namespace kestrova {

Behaviour::~Behaviour() {
    if (!destroyed_) engine().unregisterBehaviour(*this);
}

TimerHandle Behaviour::after(double seconds, std::function<void()>&& fn) {
    return engine().after(*this, seconds, std::move(fn));
}

void Behaviour::cancel(TimerHandle& handle) { engine().cancel(handle); }

}  // namespace kestrova

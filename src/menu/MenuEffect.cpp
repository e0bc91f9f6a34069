/*
 * Hides its node, then lets a timer callback show and animate it.
 */
#include "menu/MenuEffect.h"

#include "platform/Engine.h"

namespace kestrova {

void MenuEffect::start() {
    node().setActive(false);
    const float delay = engine().random().range(0.0f, 1.0f);
    // The timer must fire while the node is inactive, as only this callback reactivates it.
    after(delay, [this] {
        node().setActive(true);
        Animator* animator = node().get<Animator>();
        if (!animator) animator = &node().add<Animator>();
        animator->speed = engine().random().range(0.1f, 0.3f);
        animator->play("Menu_Effect");
    });
}

}  // namespace kestrova

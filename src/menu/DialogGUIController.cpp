/*
 * Keeps the first dialog holder across scenes and destroys the node of a later one.
 */
#include "menu/DialogGUIController.h"

#include "platform/Engine.h"

namespace kestrova {

void DialogGUIController::awake() {
    if (instance && instance.get() != this) {
        engine().destroy(node());
        return;
    }
    instance = this;
    engine().keepAcrossScenes(node());
}

}  // namespace kestrova

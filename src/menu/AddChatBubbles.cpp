/*
 * Makes one shop item per entry of chatNames and fills it, or does nothing without a parent or
 * template.
 */
#include "menu/AddChatBubbles.h"

#include "session/StaticStrings.h"

namespace kestrova {

void AddChatBubbles::start() {
    Node* under = parent.get();
    if (!under || !itemTemplate) return;
    for (int i = 0; i < static_cast<int>(StaticStrings::chatNames.size()); ++i) itemTemplate(*under, i).fillData(i);
}

}  // namespace kestrova

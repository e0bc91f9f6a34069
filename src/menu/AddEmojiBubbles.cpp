/*
 * Makes the emoji shop's items; the loop stops one short because item i stands for pack i + 1.
 */
#include "menu/AddEmojiBubbles.h"

#include "session/StaticStrings.h"

namespace kestrova {

void AddEmojiBubbles::start() {
    Node* under = parent.get();
    if (!under || !itemTemplate) return;
    for (int i = 0; i < StaticStrings::emojiPacksCount - 1; ++i) itemTemplate(*under, i).fillData(i);
}

}  // namespace kestrova

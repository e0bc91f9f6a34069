#pragma once
#include <functional>

#include "menu/EmojiShopController.h"

namespace kestrova {

// The emoji shop's list: one item per emoji pack for sale (all but the free
// pack 0) under `parent`, at start.
class AddEmojiBubbles : public Behaviour {
public:
    Ref<Node> parent;
    std::function<EmojiShopController&(Node& parent, int i)> itemTemplate;

    void start() override;
};

}  // namespace kestrova

#pragma once
#include <functional>

#include "menu/ChatShopController.h"

namespace kestrova {

// The phrase shop's list: one item per phrase pack under `parent`, made by
// the item template and filled with its pack, at start.
class AddChatBubbles : public Behaviour {
public:
    Ref<Node> parent;
    std::function<ChatShopController&(Node& parent, int i)> itemTemplate;

    void start() override;
};

}  // namespace kestrova

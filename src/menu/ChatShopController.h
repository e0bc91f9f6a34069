#pragma once
#include <array>
#include <string>

#include "menu/ShopItem.h"

namespace kestrova {

// One phrase pack of the shop: its name, six sample bubbles and its price.
class ChatShopController : public ShopItem {
public:
    Ref<Text> chatName;
    std::array<Ref<Text>, 6> bubbles;

    void fillData(int i);
    void buyChat() { buy(); }
    // The same purchase, as the item's second button offers it.
    void buyEmoji() { buy(); }

protected:
    ShopOwnership::Kind kind() const override { return ShopOwnership::Kind::Chat; }
    int pack() const override { return index; }
};

}  // namespace kestrova

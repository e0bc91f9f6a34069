#pragma once
#include <cstdint>
#include <string>

#include "menu/ShopOwnership.h"
#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// What a phrase item and an emoji item of the shop share: the price with its
// thousands apart, the buy button that turns "Owned" once the backend has
// taken the price, and the purchase itself.
class ShopItem : public Behaviour {
public:
    Ref<Text> priceText;
    Ref<Button> button;
    Ref<Text> buttonText;
    // Where a failed purchase says why (the shop's message line).
    Ref<Text> message;
    Ref<ShopOwnership> ownership;
    std::int64_t price = 0;
    int index = 0;

    // "1 000", "250 000": thousands apart by a space.
    static std::string priceLabel(std::int64_t price);

    void start() override;
    // Shows whether the pack is owned; after every change of the owned packs.
    void refresh();

protected:
    // The pack's kind and number at the backend.
    virtual ShopOwnership::Kind kind() const = 0;
    virtual int pack() const = 0;
    // Not enough coins (equal is enough): the menu's dialog; else the purchase.
    void buy();
};

}  // namespace kestrova

#pragma once
#include <functional>
#include <string>
#include <vector>

#include "menu/ShopItem.h"

namespace kestrova {

// One emoji pack of the shop (packs 1 to 5: item i sells pack i + 1): its
// twelve pictures and its price.
class EmojiShopController : public ShopItem {
public:
    Ref<Node> parent;
    // Makes one emoji picture under `parent`, showing `sprite`.
    std::function<void(Node& parent, int j, const std::string& sprite)> emojiTemplate;
    std::vector<std::string> emojiSprites;
    int emojiPerPack = 12;
    int packsCount = 6;

    void fillData(int i);
    void buyEmoji() { buy(); }

protected:
    ShopOwnership::Kind kind() const override { return ShopOwnership::Kind::Emoji; }
    int pack() const override { return index + 1; }
};

}  // namespace kestrova

/*
 * Fills a shop item with its price and the pictures of the pack it sells.
 */
#include "menu/EmojiShopController.h"

#include "account/StaticGameVariablesController.h"
#include "session/StaticStrings.h"

namespace kestrova {

void EmojiShopController::fillData(int i) {
    if (const StaticGameVariablesController* c = StaticGameVariablesController::find()) {
        emojiSprites = c->emoji;
        emojiPerPack = c->emojiPerPack;
        packsCount = c->packsCount;
    }
    index = i;
    price = StaticStrings::emojisPrices[static_cast<std::size_t>(i)];
    if (Text* t = priceText.get()) t->text = priceLabel(price);
    Node* under = parent.get();
    if (!under || !emojiTemplate) return;
    for (int j = 0; j < emojiPerPack; ++j) {
        // Pack 0 is skipped: with 12 per pack, item 0 shows entries 12 to 23. Entries past the end
        // of emojiSprites are left out.
        const auto entry = static_cast<std::size_t>((i + 1) * emojiPerPack + j);
        if (entry < emojiSprites.size()) emojiTemplate(*under, j, emojiSprites[entry]);
    }
}

}  // namespace kestrova

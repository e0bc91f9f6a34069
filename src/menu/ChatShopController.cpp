#include "menu/ChatShopController.h"

#include "session/StaticStrings.h"

namespace kestrova {

void ChatShopController::fillData(int i) {
    index = i;
    const auto at = static_cast<std::size_t>(i);
    price = StaticStrings::chatPrices[at];
    if (Text* t = priceText.get()) t->text = priceLabel(price);
    if (Text* t = chatName.get()) t->text = StaticStrings::chatNames[at];
    const auto& phrases = StaticStrings::chatMessagesExtended[at];
    for (std::size_t k = 0; k < bubbles.size(); ++k) {
        Text* b = bubbles[k].get();
        if (!b) continue;
        const bool used = k < phrases.size();
        if (used) b->text = phrases[k];
        // The bubble is the text's parent: shown with a phrase, hidden past the group's end.
        Node* bubble = b->node().parent();
        (bubble ? *bubble : b->node()).setActive(used);
    }
}

}  // namespace kestrova

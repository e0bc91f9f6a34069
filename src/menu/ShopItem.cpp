/*
 * Draws one shop item from the pack ownership and the session's coins, and carries a press of its
 * button through to a purchase. start() hooks refresh() to every ownership change. buy() stops at
 * an owned pack, a running purchase or too few coins, and otherwise locks the button until the
 * answer restores it.
 */
#include "menu/ShopItem.h"

#include "menu/InitMenuScript.h"
#include "menu/WindowTransitionController.h"
#include "session/GameManager.h"

namespace kestrova {

std::string ShopItem::priceLabel(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right so that the places still to come do not shift: 1234567 gets spaces at 4
    // and then 1, giving "1 234 567". The index is signed, so "50" starts at -1 and stays whole.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), " ");
    return (value < 0 ? "-" : "") + digits;
}

void ShopItem::start() {
    if (ShopOwnership* o = ownership.get()) {
        const Ref<ShopItem> self = this;
        o->changed.push_back([self] {
            if (ShopItem* item = self.get()) item->refresh();
        });
    }
    refresh();
}

void ShopItem::refresh() {
    const ShopOwnership* o = ownership.get();
    const bool owned = o && o->owns(kind(), pack());
    if (Button* b = button.get()) b->interactable = !owned && !(o && o->buying());
    if (Text* t = buttonText.get()) t->text = owned ? "Owned" : "BUY";
}

void ShopItem::buy() {
    auto& gm = GameManager::Instance();
    ShopOwnership* o = ownership.get();
    if (!o || o->owns(kind(), pack()) || o->buying()) return;
    if (gm.coinsCount < price) {
        if (InitMenuScript* menu = gm.initMenuScript.get(); menu && menu->dialog) showWindow(*menu->dialog);
        return;
    }
    if (Text* m = message.get()) m->node().setActive(false);
    if (Button* b = button.get()) b->interactable = false;
    if (Text* t = buttonText.get()) t->text = "...";
    const Ref<ShopItem> self = this;
    o->buy(kind(), pack(), [self](bool ok, const std::string& reason) {
        ShopItem* item = self.get();
        if (!item) return;
        // Runs on success and failure alike, and replaces the "..." with the real state.
        item->refresh();
        if (Text* m = item->message.get(); m && !ok) {
            m->text = reason;
            m->node().setActive(true);
        }
    });
}

}  // namespace kestrova

/*
 * Polls the session's balance: each check arms the next, and an empty shown_ differs from every
 * number, which is what forces the first write.
 */
#include "menu/UpdateCoinsFrameValue.h"

#include <string>

#include "platform/Components.h"
#include "session/GameManager.h"

namespace kestrova {

void UpdateCoinsFrameValue::start() { after(kInterval, [this] { check(); }); }

void UpdateCoinsFrameValue::check() {
    const std::int64_t coins = GameManager::Instance().coinsCount;
    if (shown_ != coins) {
        shown_ = coins;
        if (auto* text = node().get<Text>()) text->text = std::to_string(coins);
    }
    after(kInterval, [this] { check(); });
}

}  // namespace kestrova

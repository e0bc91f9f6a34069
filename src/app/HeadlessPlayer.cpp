#include "app/HeadlessPlayer.h"

#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
bool ready(const Node& n) {
    const auto* button = n.get<Button>();
    return button && button->interactable && n.activeInHierarchy();
}
}  // namespace

bool HeadlessPlayer::act(HeadlessEngine& headless) {
    Engine& engine = headless.engine();
    if (!die_) {
        // A new match scene: find the local seat's die and pawns once.
        die_ = engine.find("Dice_0");
        if (!die_) return false;
        for (int i = 0; i < 4; ++i) pawns_[static_cast<std::size_t>(i)] = engine.find("Pawn_0_" + std::to_string(i));
    }
    if (ready(*die_)) {
        ++taps_;
        return headless.tap(*die_);
    }
    std::array<Node*, 4> offered{};
    int n = 0;
    for (auto& p : pawns_)
        if (p && ready(*p)) offered[static_cast<std::size_t>(n++)] = p.get();
    if (n == 0) return false;
    ++taps_;
    return headless.tap(*offered[static_cast<std::size_t>(random_.range(0, n))]);
}

bool playOfflineMatch(HeadlessEngine& headless, HeadlessPlayer& player, int seats, MyGameMode mode, double maxSeconds) {
    // The result window of the match before this one does not count.
    const GameGUIController* previous = GameManager::Instance().gameGUIController.get();
    startOfflineMatch(headless.engine(), seats, mode);
    const auto over = [&] {
        const auto& gui = GameManager::Instance().gameGUIController;
        return gui && gui.get() != previous && gui->FinishWindowActive;
    };
    return headless.runUntil(
        [&] {
            if (over()) return true;
            player.act(headless);
            return over();
        },
        maxSeconds);
}

}  // namespace kestrova

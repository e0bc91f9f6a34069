#include "app/HeadlessPlayer.h"

#include "app/OfflineMatch.h"
#include "match/GameGUIController.h"
#include "session/GameManager.h"

namespace kestrova {

namespace {
bool ready(const HeadlessPlayer::Tappable& t) { return t.node && t.button && t.button->tappable(); }
HeadlessPlayer::Tappable tappable(Node* n) { return {n, n ? n->get<Button>() : nullptr}; }
}  // namespace

bool HeadlessPlayer::look(HeadlessEngine& headless) {
    Engine& engine = headless.engine();
    if (!die_.node) {
        // A new match scene: find the local seat's die and pawns once.
        die_ = tappable(engine.find("Dice_0"));
        if (!die_.node) return false;
        for (int i = 0; i < 4; ++i) pawns_[static_cast<std::size_t>(i)] = tappable(engine.find("Pawn_0_" + std::to_string(i)));
    }
    // Something became tappable since the last look (act answers the rest).
    idle_ = false;
    if (ready(die_)) {
        ++taps_;
        return headless.tap(*die_.node);
    }
    std::array<Node*, 4> offered{};
    int n = 0;
    for (auto& p : pawns_)
        if (ready(p)) offered[static_cast<std::size_t>(n++)] = p.node.get();
    if (n == 0) {
        idle_ = true;
        lookedAt_ = engine.tappableChanges();
        return false;
    }
    ++taps_;
    return headless.tap(*offered[static_cast<std::size_t>(random_.range(0, n))]);
}

bool playOfflineMatch(HeadlessEngine& headless, HeadlessPlayer& player, int seats, MyGameMode mode, double maxSeconds) {
    // The result window of the match before this one does not count: its
    // controller reads as gone once its scene has (a match scene kept for
    // reuse is the same object again, yet read as gone in between).
    const Ref<GameGUIController> previous = GameManager::Instance().gameGUIController;
    startOfflineMatch(headless.engine(), seats, mode);
    const auto over = [&] {
        const auto& gui = GameManager::Instance().gameGUIController;
        return gui && gui->FinishWindowActive && !previous;
    };
    return headless.runUntil(
        [&] {
            // Only a tap (which runs a frame) can end the match between the two looks.
            return over() || (player.act(headless) && over());
        },
        maxSeconds);
}

}  // namespace kestrova

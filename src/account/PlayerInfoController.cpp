/*
 * Picks whose picture and name to show and writes them with the counters held by GameManager.
 * ShowPlayerInfo decides between a seat and the local player, then hands over to FillData, which
 * can also be called directly. awake has to run before either, because it keeps the sprite that
 * stands in for an empty avatar name. Widgets that are not set are skipped.
 */
#include "account/PlayerInfoController.h"

#include <cmath>

#include "menu/WindowTransitionController.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {
void write(const Ref<Text>& text, std::int64_t value) {
    if (text) text->text = std::to_string(value);
}
}  // namespace

void PlayerInfoController::awake() {
    if (!StaticStrings::isFourPlayerModeEnabled) {
        if (FourPlayerWinsValue) FourPlayerWinsValue->node().setActive(false);
        if (FourPlayerWinsText) FourPlayerWinsText->node().setActive(false);
    }
    if (avatar) defaultAvatar = avatar->sprite;
}

std::string PlayerInfoController::winRate(std::int64_t wins, std::int64_t games) {
    // Also keeps zero games away from the division below.
    if (wins == 0 || games == 0) return "0%";
    // 1 win in 8 games gives 12.5 and shows as "12%", since 12 is the even neighbour.
    const float rate = static_cast<float>(wins) / static_cast<float>(games) * 100.0f;
    // The default rounding mode takes halves to the even neighbour.
    return std::to_string(std::llrint(rate)) + "%";
}

void PlayerInfoController::ShowPlayerInfo(int seatIndex) {
    auto& gm = GameManager::Instance();
    index = seatIndex;
    if (window) showWindow(*window);
    // The range is tested before the element is read, and an empty entry counts as not seated.
    // Index 0 fails the first test.
    const bool seated = seatIndex > 0 && seatIndex < static_cast<int>(gm.playerObjects.size()) &&
                        gm.playerObjects[static_cast<std::size_t>(seatIndex)];
    if (addFriendButton) addFriendButton->setActive(seated);
    if (editProfileButton) editProfileButton->setActive(!seated);
    if (seated) {
        const auto& seat = *gm.playerObjects[static_cast<std::size_t>(seatIndex)];
        FillData(seat.avatar, seat.name);
    } else {
        FillData(gm.avatarMy, gm.nameMy);
    }
}

void PlayerInfoController::FillData(const std::string& avatarSprite, const std::string& name) {
    const auto& gm = GameManager::Instance();
    if (avatar) avatar->sprite = avatarSprite.empty() ? defaultAvatar : avatarSprite;
    if (playername) playername->text = name;
    write(TotalEarningsValue, gm.totalEarning);
    write(GamesPlayedValue, gm.gamePlayed);
    write(CurrentMoneyValue, gm.coinsCount);
    write(GamesWonValue, gm.twoPlayerWinValue + gm.fourPlayerWinValue);
    write(TwoPlayerWinsValue, gm.twoPlayerWinValue);
    write(FourPlayerWinsValue, gm.fourPlayerWinValue);
    if (WinRateValue) WinRateValue->text = winRate(gm.twoPlayerWinValue + gm.fourPlayerWinValue, gm.gamePlayed);
}

}  // namespace kestrova

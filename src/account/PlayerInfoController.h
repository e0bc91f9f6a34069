#pragma once
#include <cstdint>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The player information window: a player's picture and name with the local
// player's statistics from the session.
class PlayerInfoController : public Behaviour {
public:
    Ref<Node> window;
    Ref<Image> avatar;
    Ref<Text> playername;
    Ref<Text> TotalEarningsValue, CurrentMoneyValue, GamesWonValue, WinRateValue, TwoPlayerWinsValue,
        FourPlayerWinsValue, GamesPlayedValue;
    Ref<Text> FourPlayerWinsText;
    int index = 0;
    std::string defaultAvatar;
    Ref<Node> addFriendButton, editProfileButton;

    void awake() override;

    // 0, or an index outside the seat list, shows the local player.
    void ShowPlayerInfo(int seatIndex);
    void FillData(const std::string& avatarSprite, const std::string& name);

    // Wins over games in single precision, rounded half to even: "38%" for 3 of 8.
    static std::string winRate(std::int64_t wins, std::int64_t games);
};

}  // namespace kestrova

#pragma once

namespace kestrova {

// The turn interface between the match controller and the rules.
class IMiniGame {
public:
    virtual ~IMiniGame() = default;
    virtual void setMyTurn() = 0;
    virtual void setOpponentTurn() = 0;
    virtual void BotTurn(bool first) = 0;
};

}  // namespace kestrova
